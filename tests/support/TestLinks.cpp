#include "tests/support/TestLinks.h"

#include "tests/support/TestProcesses.h"

#include <windows.h>

namespace testlinks {

namespace {

using UnixFileName = char*(CDECL*)(const wchar_t*);

std::wstring unixPath(const std::wstring& path)
{
    const auto convert = reinterpret_cast<UnixFileName>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert)
        return std::wstring();
    char* name = convert(path.c_str());
    if (!name)
        return std::wstring();
    // The Unix name is UTF-8: names such as the product's Chinese menu folder must reach `ln`
    // as they are.
    const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring result(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1)
        MultiByteToWideChar(CP_UTF8, 0, name, -1, &result[0], length);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

} // namespace

bool isWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool makeDirectoryLink(const std::wstring& target, const std::wstring& link)
{
    if (!isWine())
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != FALSE;
    // Wine starts Linux programs given by their Z: path; `ln` gets Unix paths.
    const std::wstring from = unixPath(target);
    const std::wstring to = unixPath(link);
    if (from.empty() || to.empty())
        return false;
    // A Linux process started this way has no handle to wait on: watch for the link.
    testprocs::start(L"Z:\\bin\\ln", L"-s \"" + from + L"\" \"" + to + L"\"");
    return testprocs::waitUntil([&] {
        const DWORD attributes = GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }, 10000);
}

bool makeFileLink(const std::wstring& target, const std::wstring& link)
{
    if (!isWine())
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) != FALSE &&
               (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    const std::wstring from = unixPath(target);
    const std::wstring to = unixPath(link);
    if (from.empty() || to.empty())
        return false;
    testprocs::start(L"Z:\\bin\\ln", L"-s \"" + from + L"\" \"" + to + L"\"");
    return testprocs::waitUntil([&] {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW(link.c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        FindClose(find);
        return true;
    }, 10000);
}

bool removeLink(const std::wstring& link)
{
    if (!isWine())
        return RemoveDirectoryW(link.c_str()) != FALSE;
    // Wine's RemoveDirectoryW acts on a Unix link's target; the Linux `rm` removes the link.
    const std::wstring path = unixPath(link);
    if (path.empty())
        return false;
    testprocs::start(L"Z:\\bin\\rm", L"-f \"" + path + L"\"");
    // The name itself must be gone from its folder: once its target is gone a link no
    // longer answers GetFileAttributesW, but it is still there.
    return testprocs::waitUntil([&] {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW(link.c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            return true;
        FindClose(find);
        return false;
    }, 10000);
}

bool removeLinksBelow(const std::wstring& folder)
{
    if (!isWine() || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    const std::wstring path = unixPath(folder);
    if (path.empty())
        return false;
    // A Linux process started from Wine has no handle to wait on: it leaves a mark when done.
    const std::wstring mark = folder + L".links-removed";
    DeleteFileW(mark.c_str());
    const std::wstring markPath = unixPath(mark);
    if (markPath.empty())
        return false;
    testprocs::start(L"Z:\\bin\\sh",
                     L"-c \"find '" + path + L"' -type l -delete 2>/dev/null; : > '" + markPath + L"'\"");
    const bool done = testprocs::waitUntil([&] { return GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                           20000);
    DeleteFileW(mark.c_str());
    return done;
}

} // namespace testlinks
