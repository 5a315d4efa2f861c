/*
 * Converts folder paths between the forms the uninstaller needs, derives per-user folders from
 * them and walks a folder's entries. No state is kept, but getUserDataDir and getInstallSetupDir
 * create the folders they name. The setup folder's name comes from normalizePath through
 * installationDigest, so a change to the normalising also changes which setup folder is found for
 * an existing installation.
 */
#include "uninstall/QXPaths.h"

#include "uninstall/Md5.h"
#include "uninstall/ScopedHandles.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

std::wstring getUserDataDir()
{
    wchar_t appData[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE))
        appData[0] = L'\0';
    std::wstring folder = std::wstring(appData) + L"\\kelmora\\qx\\";
    // The result is ignored: an existing folder is reported as an error too, and the path is
    // returned either way.
    SHCreateDirectory(nullptr, folder.c_str());
    return folder;
}

std::wstring getInstallSetupDir(const std::wstring& installDir)
{
    std::wstring folder = getUserDataDir() + L"setup\\" + installationDigest(installDir) + L"\\";
    SHCreateDirectory(nullptr, folder.c_str());
    return folder;
}

// "c:/Kel//QX/" becomes "C:\KEL\QX". A share loses its leading backslashes, "\\srv\qx" becoming
// "SRV\QX", so the result serves for comparing and hashing, not for opening files.
std::wstring normalizePath(const std::wstring& path)
{
    std::wstring result;
    result.reserve(path.size());
    for (wchar_t c : path) {
        if (c == L'/')
            c = L'\\';
        else if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        if (c == L'\\' && (result.empty() || result.back() == L'\\'))
            continue; // drops leading backslashes and collapses runs
        result += c;
    }
    while (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return result;
}

std::wstring installationDigest(const std::wstring& installDir)
{
    const std::wstring normal = normalizePath(installDir);
    if (normal.empty())
        return std::wstring();
    // The explicit length keeps the terminator out of the count and so out of the hash. The bytes
    // depend on the system's ANSI code page, and so does the digest of a path with non-ASCII
    // letters.
    const int size = WideCharToMultiByte(CP_ACP, 0, normal.data(), static_cast<int>(normal.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string ansi(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, normal.data(), static_cast<int>(normal.size()), &ansi[0],
                            size, nullptr, nullptr);
    return Md5::hexDigest(ansi);
}

bool asciiEqualNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return true;
}

std::wstring fullPath(const std::wstring& path)
{
    if (path.empty())
        return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = GetFullPathNameW(path.c_str(), needed + 1, buffer.data(), nullptr);
    // The first call counts the terminator and this one does not, so a length above `needed` means
    // the result outgrew the first measurement; the input is then returned unresolved.
    if (length == 0 || length > needed)
        return path;
    return std::wstring(buffer.data(), length);
}

std::wstring toExtendedPath(const std::wstring& path)
{
    // Tested first, because this prefix also starts with the two backslashes that mark a share
    // below.
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path;
    if (path.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::wstring withTrailingBackslash(const std::wstring& folder)
{
    if (!folder.empty() && folder.back() == L'\\')
        return folder;
    return folder + L'\\';
}

std::wstring withoutTrailingBackslash(const std::wstring& folder)
{
    std::wstring result = folder;
    while (!result.empty() && result.back() == L'\\')
        result.pop_back();
    // A bare "C:" would mean the current directory of that drive, not its root.
    if (result.size() == 2 && result[1] == L':')
        result += L'\\';
    return result;
}

std::wstring moduleFileName()
{
    // The path may be longer than MAX_PATH; grow the buffer until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A truncated result fills the whole buffer, so only a smaller length proves that the path
        // fitted.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        // Doubling from 260 reaches 33280, past the longest path Windows supports, so the loop
        // ends here.
        if (buffer.size() >= 32768)
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void forEachFolderEntry(const std::wstring& folder,
                        const std::function<void(const WIN32_FIND_DATAW& entry)>& visit)
{
    WIN32_FIND_DATAW entry = {};
    ScopedFindHandle find(FindFirstFileW(toExtendedPath(folder + L"*.*").c_str(), &entry));
    if (!find.isValid())
        return;
    // The search handle stays open during the visits, and `entry` is overwritten by the next one,
    // so a visitor must copy what it wants to keep. A folder that cannot be opened gets no visits.
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            visit(entry);
    } while (FindNextFileW(find.get(), &entry));
}
