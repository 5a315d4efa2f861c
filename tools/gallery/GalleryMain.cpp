// gallery.exe: every widget of the library in every state in one resizable window, for people,
// screen readers and tests (never shipped). Usage:
//   gallery.exe                  the window as it opens
//   gallery.exe --state NAME     opened in the fixed state NAME (for screenshots and pixel tests)
//   gallery.exe --list-states    prints the states, one "NAME<TAB>description" a line
// Exit code 0 when the window was closed, 2 for an unknown option or state, 3 when the
// state could not be applied.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

namespace {

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 0x80 ? char(*text) : '?');
    return out;
}

int usage(const char* problem)
{
    std::fprintf(stderr, "gallery: %s\nusage: gallery.exe [--state NAME | --list-states]\n", problem);
    return 2;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string stateName = "normal";
    bool list = false;
    for (int i = 1; argv && i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--state" && i + 1 < argc)
            stateName = narrow(argv[++i]);
        else if (argument == L"--list-states")
            list = true;
        else {
            LocalFree(argv);
            return usage(("unknown option " + narrow(argument.c_str())).c_str());
        }
    }
    LocalFree(argv);
    if (list) {
        for (const GalleryRegistry::State& state : GalleryRegistry::states())
            std::printf("%s\t%s\n", state.name, state.description);
        return 0;
    }
    const GalleryRegistry::State* state = GalleryRegistry::state(stateName.c_str());
    if (!state)
        return usage(("unknown state " + stateName).c_str());

    int result = 0;
    {
        KmApplication application;
        // The skins are drawn for "Microsoft YaHei" at 14 pixels, as in the uninstaller.
        const KmFont font(KmString("Microsoft YaHei"));
        if (KmFont::canCreate(font)) {
            KmFont::setDefaultFamily(KmString("Microsoft YaHei"));
            KmFont::setDefaultSize(14);
        }
        GalleryWindow* gallery = new GalleryWindow;
        // The window deletes itself once its native window is gone; the loop ends with it.
        gallery->setAttribute(KmFrameWindow::AttrDeleteOnClose);
        gallery->show();
        if (!state->apply(gallery)) {
            std::fprintf(stderr, "gallery: the state %s could not be applied\n", state->name);
            result = 3;
        }
        application.exec();
    }
    return result;
}
