#include "gui/core/KmPaths.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace {

// The path, once built; written once with a compare-and-exchange and never freed.
wchar_t* volatile g_modulePath = nullptr;

// A zero-terminated copy of the module path from the general heap, or null.
wchar_t* buildModulePath()
{
    // Paths may exceed MAX_PATH; grow until the result fits with room for the terminator.
    for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
        auto* buffer = static_cast<wchar_t*>(std::malloc(size * sizeof(wchar_t)));
        if (!buffer)
            return nullptr;
        const DWORD length = GetModuleFileNameW(nullptr, buffer, size);
        if (length == 0) {
            std::free(buffer);
            return nullptr;
        }
        if (length < size) {
            buffer[length] = 0;
            return buffer;
        }
        std::free(buffer);
    }
    return nullptr;
}

} // namespace

KmString kmModuleFilePath()
{
    wchar_t* path = g_modulePath;
    if (!path) {
        // Concurrent first callers each build a candidate; one wins, the others drop theirs.
        wchar_t* candidate = buildModulePath();
        if (!candidate)
            return KmString();
        void* previous = InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_modulePath), candidate, nullptr);
        if (previous) {
            std::free(candidate);
            path = static_cast<wchar_t*>(previous);
        } else {
            path = candidate;
        }
    }
    return KmString(path);
}

KmString kmPathFolder(const KmString& path)
{
    const int cut = path.lastIndexOf(L'\\') > path.lastIndexOf(L'/') ? path.lastIndexOf(L'\\') : path.lastIndexOf(L'/');
    if (cut < 0)
        return path;
    return path.left(cut);
}

KmString kmApplicationFolder()
{
    return kmPathFolder(kmModuleFilePath());
}
