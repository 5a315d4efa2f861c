#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "uninstall/QXFolderGuard.h"
#include "uninstall/QXUninstallControl.h"
#include "uninstall/SetupLog.h"

#include <windows.h>

#include <cstdlib>
#include <new>

// The standard library's default std::terminate handler prints the name of the uncaught
// exception's type before it aborts, and with it links the C++ name demangler and a printf
// (about 70 KB, a tenth of the executable). This program has no console for the message to
// go to and throws nothing itself, so the executable brings its own handler, which only
// aborts, as the default one does after its message; the static link then leaves the
// library's out.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

// The standard library's containers and strings report a misuse they cannot go on from (a
// size beyond max_size, an index out of range, a call through an empty std::function) by
// calling out-of-line helpers that throw. Nothing here catches, so each throw ends in
// std::terminate and the abort above; but linking the library's helpers brings the exception
// classes, their copy-on-write message strings and a formatter with them (about 50 KB). The
// executable brings its own helpers, which end the process at once as the throw would have.
// The tests link the library's own.
namespace std {
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
} // namespace std

namespace {
// The allocation loop every operator new runs: ask the heap, and while it refuses, give the
// installed new handler its chance to free memory. Without a handler the plain forms end the
// process (where the library's throw std::bad_alloc, which nothing catches, would end it
// too) and the nothrow forms return null.
void* allocateOrNull(std::size_t size)
{
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* block = std::malloc(size))
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            return nullptr;
        handler();
    }
}

void* allocateOrAbort(std::size_t size)
{
    void* block = allocateOrNull(size);
    if (!block)
        std::abort();
    return block;
}
} // namespace

// The library's own forms throw std::bad_alloc, and its nothrow forms catch it, which links
// the exception machinery and the unwinder. These allocate from the same heap (the library's
// operator delete frees with std::free) and fail as described above.
void* operator new(std::size_t size) { return allocateOrAbort(size); }
void* operator new[](std::size_t size) { return allocateOrAbort(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    logSetFileName(L"unistV2.log");
    logPrint(L"\r\n\r\nUninstall start, command line is %s", commandLine ? commandLine : L"");
    // Every mode checks a folder before it removes or relocates anything; the system and
    // user folders it is checked against are found meanwhile.
    QXFolderGuard::prepare();

    int result = 0;
    {
        KmApplication application;
        // The product's windows are designed for "Microsoft YaHei" at 14 pixels; where that
        // family is not installed the library's own default stays.
        const KmFont font(KmString("Microsoft YaHei"));
        if (KmFont::canCreate(font)) {
            KmFont::setDefaultFamily(KmString("Microsoft YaHei"));
            KmFont::setDefaultSize(14);
        }
        {
            QXUninstallControl control;
            control.uninstall();
            // Without a window (the silent modes) the loop does not run at all; with windows
            // it ends when the last one goes.
            application.exec();
            // The exit code tells what the run came to; the loop's own code is always 0.
            result = control.finish();
            // Leaving this scope destroys the control, which joins the worker threads; then the
            // font description goes, and last the application takes the library down.
        }
    }
    return result;
}
