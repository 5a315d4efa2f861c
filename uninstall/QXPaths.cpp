/*
 * Finds and creates the program's per-user folders, converts paths between their plain, extended
 * and normalized forms, and walks folder entries and running processes. A setup folder is named by
 * a digest of the normalized installation path, so different spellings of one path lead to the
 * same folder. The path helpers work on text alone, except fullPath, which asks the system and
 * depends on the current directory. Most failures come back as an empty string or the unchanged
 * input, so callers have to check for those.
 */
#include "uninstall/QXPaths.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/Md5.h"
#include "uninstall/QXFolderChain.h"

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

std::wstring roamingAppDataDir()
{
    wchar_t appData[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE))
        return std::wstring();
    return appData;
}

std::wstring userFoldersBase()
{
    // Without a roaming folder the base is the root of the current drive. This matches the
    // callers, which put "\kelmora\..." after the same empty string and so also get a path from
    // that root.
    const std::wstring appData = roamingAppDataDir();
    return appData.empty() ? std::wstring(L"\\") : appData;
}

bool createOwnFolders(const std::wstring& base, const std::wstring& relative)
{
    QXFolderChain chain;
    // The children are created only when the base could be pinned.
    return chain.pinBase(base, QXFolderChain::LinkAtBase::Follow) &&
           chain.pinChildren(relative, QXFolderChain::Creation::Yes);
}

std::wstring getUserDataDir()
{
    const std::wstring folder = roamingAppDataDir() + L"\\kelmora\\qx\\";
    // The result is ignored: the path is returned even when the folders could not be created, and
    // the caller notices only when it uses them.
    createOwnFolders(userFoldersBase(), L"kelmora\\qx\\");
    return folder;
}

std::wstring getInstallSetupDir(const std::wstring& installDir)
{
    const std::wstring digest = installationDigest(installDir);
    const std::wstring folder = roamingAppDataDir() + L"\\kelmora\\qx\\setup\\" + digest + L"\\";
    createOwnFolders(userFoldersBase(), L"kelmora\\qx\\setup\\" + digest);
    return folder;
}

// Makes a key for comparing and hashing, not a path to open: "c:/Program Files//QX/" becomes
// "C:\PROGRAM FILES\QX", and "\\server\share" loses its leading backslashes. Only a to z are
// raised, so the result does not depend on the locale.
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

// The digest names folders on disk, so a change here or in normalizePath makes existing setup
// folders unreachable. It is taken over the bytes of the ANSI code page, so for characters outside
// ASCII it depends on the system's setting.
std::wstring installationDigest(const std::wstring& installDir)
{
    const std::wstring normal = normalizePath(installDir);
    if (normal.empty())
        return std::wstring();
    const int size = WideCharToMultiByte(CP_ACP, 0, normal.data(), static_cast<int>(normal.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::vector<char> ansi(size > 0 ? size : 0);
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, normal.data(), static_cast<int>(normal.size()), ansi.data(),
                            size, nullptr, nullptr);
    return Md5::hexDigest(std::string_view(ansi.data(), ansi.size()));
}

bool asciiEqualNoCase(const std::wstring& a, const std::wstring& b)
{
    // Equal sizes also keep b[i] in range below.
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
    // The first call counts the terminator, the second does not. A length above `needed` means the
    // path grew between the calls, for instance because the current directory changed; the buffer
    // is then not valid.
    if (length == 0 || length > needed)
        return path;
    return std::wstring(buffer.data(), length);
}

// The system takes an extended path literally, so `path` should be absolute and use backslashes:
// "C:\a" becomes "\\?\C:\a" and "\\server\share" becomes "\\?\UNC\server\share". Paths already
// prefixed are tested first because they too begin with two backslashes.
std::wstring toExtendedPath(const std::wstring& path)
{
    if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0)
        return path;
    if (path.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::wstring withoutExtendedPrefix(const std::wstring& path)
{
    // Tested before the shorter prefix, which it contains; otherwise "\\?\UNC\server\share" would
    // come out as "UNC\server\share".
    if (path.size() >= 8 && CompareStringOrdinal(path.c_str(), 8, L"\\\\?\\UNC\\", 8, TRUE) == CSTR_EQUAL)
        return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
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
    // "C:" alone means the current folder of that drive, so a drive root gets its backslash back.
    if (result.size() == 2 && result[1] == L':')
        result += L'\\';
    return result;
}

namespace {

std::wstring readModuleFileName()
{
    // The path may be longer than MAX_PATH; grow the buffer until it fits. The system never
    // returns more than 32,767 characters, so a buffer of that size that is still full means
    // a failure, not a path to cut.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // Cleared because a successful call need not reset the error, and an old
        // ERROR_INSUFFICIENT_BUFFER would look like a cut path.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        if (length < buffer.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::wstring(buffer.data(), length);
        // Doubling from 260 passes this limit at 33280 characters, so a buffer that large has been
        // tried before giving up.
        if (buffer.size() > 32768)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::wstring moduleFileName()
{
    // Read once and kept for the life of the process, an empty result after a failure included.
    static const std::wstring path = readModuleFileName();
    return path;
}

std::wstring moduleFolder()
{
    const std::wstring path = moduleFileName();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// `folder` must end with a backslash, since the "*" is appended directly, and must be absolute for
// toExtendedPath.
bool forEachFolderEntry(const std::wstring& folder,
                        const std::function<void(const WIN32_FIND_DATAW& entry)>& visit, DWORD* error)
{
    WIN32_FIND_DATAW entry = {};
    // The basic level leaves out the short names, which the file system would otherwise
    // make up for every entry, and the large fetch lists a big folder in fewer calls.
    KmScopedFindHandle find(FindFirstFileExW(toExtendedPath(folder + L"*").c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        if (error)
            *error = GetLastError();
        return false;
    }
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            visit(entry);
    } while (FindNextFileW(find.get(), &entry));
    if (error)
        *error = ERROR_SUCCESS;
    return true;
}

const std::wstring& QXProcessEntry::exePath() const
{
    if (!m_exePathRead) {
        // Set before the attempt, so a process that cannot be read is not tried again and its path
        // stays empty.
        m_exePathRead = true;
        KmScopedKernelHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, m_id));
        MODULEENTRY32W module = {};
        module.dwSize = sizeof module;
        // The first module in a process's snapshot is its executable.
        if (modules && Module32FirstW(modules.get(), &module))
            m_exePath = module.szExePath;
    }
    return m_exePath;
}

void forEachProcess(const std::function<bool(const QXProcessEntry& process)>& visit)
{
    KmScopedKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return;
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof process;
    for (BOOL more = Process32FirstW(snapshot.get(), &process); more;
         more = Process32NextW(snapshot.get(), &process)) {
        // The entry is a temporary that ends with this call, so a visitor must copy what it wants
        // to keep. Returning false stops the walk.
        if (!visit(QXProcessEntry(process.th32ProcessID, process.szExeFile)))
            return;
    }
}
