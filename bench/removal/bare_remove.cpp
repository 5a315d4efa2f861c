// Removes the folder named on the command line and everything below it with a plain
// FindFirstFileW/DeleteFileW/RemoveDirectoryW recursion: no logging, no reports. It is the
// floor the uninstaller's own removal is measured against.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

void removeTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring full = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            removeTree(full);
            RemoveDirectoryW(full.c_str());
        } else {
            DeleteFileW(full.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 2)
        return 2;
    std::wstring folder = args[1];
    LocalFree(args);
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    removeTree(folder);
    return RemoveDirectoryW(folder.c_str()) ? 0 : 1;
}
