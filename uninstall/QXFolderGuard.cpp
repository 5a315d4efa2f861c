/*
 * Refuses a folder by bringing it and a list of system and user folders to one spelling, then
 * testing whether it is a root, a listed folder or an ancestor of one. Folders below a listed one
 * pass: a product folder inside Program Files is accepted while Program Files itself is not. The
 * list is gathered anew for each candidate that is not a root, and no state is kept between calls.
 */
#include "uninstall/QXFolderGuard.h"

#include "uninstall/QXPaths.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

namespace {

// The absolute, long-name form without a trailing backslash, so that "C:\PROGRA~1\",
// "c:\program files" and "C:\Program Files\.\" all compare equal.
std::wstring canonical(const std::wstring& path)
{
    std::wstring result = fullPath(path);
    // Fails for a path that does not exist; the absolute form then stands, with any short names
    // still in it.
    const DWORD needed = GetLongPathNameW(result.c_str(), nullptr, 0);
    if (needed > 0) {
        std::vector<wchar_t> buffer(needed + 1);
        const DWORD length = GetLongPathNameW(result.c_str(), buffer.data(), needed + 1);
        if (length > 0 && length <= needed)
            result.assign(buffer.data(), length);
    }
    // A drive root loses its backslash as well: "C:\" becomes "C:", which isRootFolder catches by
    // its length.
    while (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return result;
}

bool sameText(const wchar_t* a, int aLength, const wchar_t* b, int bLength)
{
    return CompareStringOrdinal(a, aLength, b, bLength, TRUE) == CSTR_EQUAL;
}

// True when `folder` is `other` or one of its ancestors.
bool coversFolder(const std::wstring& folder, const std::wstring& other)
{
    if (folder.empty() || other.size() < folder.size())
        return false;
    if (!sameText(folder.data(), static_cast<int>(folder.size()), other.data(),
                  static_cast<int>(folder.size())))
        return false;
    // The prefix must end at a component boundary: "C:\Users" covers "C:\Users\me" because a
    // backslash follows at index 8, but "C:\Prog" does not cover "C:\Program Files", where an "r"
    // follows.
    return other.size() == folder.size() || other[folder.size()] == L'\\';
}

bool isRootFolder(const std::wstring& folder)
{
    if (folder.size() <= 2)
        return true; // "C:", "\" or empty
    if (folder.compare(0, 2, L"\\\\") == 0) {
        // "\\server" or "\\server\share": at most one backslash after the server name.
        size_t separators = 0;
        // "\\server\share" counts one backslash and is a root; "\\server\share\QX" counts two and
        // is not.
        for (size_t i = 2; i < folder.size(); ++i)
            if (folder[i] == L'\\')
                ++separators;
        return separators <= 1;
    }
    return PathIsRootW(withTrailingBackslash(folder).c_str()) != FALSE;
}

std::vector<std::wstring> protectedFolders()
{
    std::vector<std::wstring> folders;
    static const int kShellFolders[] = {
        CSIDL_WINDOWS,          CSIDL_SYSTEM,          CSIDL_SYSTEMX86,
        CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE,  CSIDL_DESKTOPDIRECTORY,
        CSIDL_PERSONAL,         CSIDL_APPDATA,         CSIDL_LOCAL_APPDATA,
        CSIDL_STARTMENU,        CSIDL_PROGRAMS,        CSIDL_STARTUP,
        CSIDL_MYMUSIC,          CSIDL_MYPICTURES,      CSIDL_MYVIDEO,
        CSIDL_FAVORITES,        CSIDL_COMMON_APPDATA,  CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
    };
    for (int csidl : kShellFolders) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0])
            folders.push_back(canonical(path));
    }
    // Some folders arrive twice, from the shell and from here. Duplicates do no harm, since a
    // single match decides.
    wchar_t path[MAX_PATH + 1] = {};
    if (GetWindowsDirectoryW(path, MAX_PATH))
        folders.push_back(canonical(path));
    if (GetTempPathW(MAX_PATH + 1, path))
        folders.push_back(canonical(path));
    // A 32-bit process on 64-bit Windows sees the 32-bit Program Files under the shell's
    // name; the native one is only in the environment.
    static const wchar_t* const kVariables[] = {L"ProgramW6432", L"CommonProgramW6432",
                                                L"SystemRoot", L"USERPROFILE"};
    for (const wchar_t* name : kVariables) {
        const DWORD length = GetEnvironmentVariableW(name, path, MAX_PATH);
        // A result of MAX_PATH or more is the size needed, with the value not delivered in `path`,
        // so such a variable is skipped like an unset one.
        if (length > 0 && length < MAX_PATH)
            folders.push_back(canonical(path));
    }
    return folders;
}

} // namespace

bool QXFolderGuard::isRefused(const std::wstring& folder)
{
    const std::wstring candidate = canonical(folder);
    // An empty path counts as a root too, so it is refused before the list is gathered.
    if (isRootFolder(candidate))
        return true;
    for (const std::wstring& other : protectedFolders()) {
        if (coversFolder(candidate, other))
            return true;
    }
    return false;
}
