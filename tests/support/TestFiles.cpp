/*
 * Creates, reads, describes and clears real folder trees for tests through Win32 calls. A fresh
 * folder starts with the removal of the old tree, and files written later bring their missing
 * parent folders with them. Two walks describe a tree: a recursive one maps relative paths to
 * contents, and one with its own work list reduces the entries to a digest. Both use the same file
 * reader, and neither enters links.
 */
#include "tests/support/TestFiles.h"

#include "gui/core/KmScopedHandle.h"
#include "tests/support/TestLinks.h"
#include "uninstall/Md5.h"
#include "uninstall/QXPaths.h"

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <vector>

namespace testfiles {

std::wstring freshFolder(const std::wstring& name)
{
    const std::wstring folder = L"C:\\qxtest\\" + name + L"\\";
    removeTree(folder);
    SHCreateDirectory(nullptr, folder.c_str());
    return folder;
}

// Works depth first, because Windows removes only empty folders. A missing folder is no error: the
// search finds nothing and no file is touched.
void removeTree(const std::wstring& folder)
{
    const std::wstring base = withTrailingBackslash(folder);
    WIN32_FIND_DATAW entry = {};
    HANDLE find = FindFirstFileW(toExtendedPath(base + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = toExtendedPath(base + name);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A link to a folder carries the directory attribute too, so this test must come
                // before the recursion, which would otherwise delete the target's own files.
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    testlinks::removeLink(base + name);
                    continue;
                }
                removeTree(base + name);
                RemoveDirectoryW(child.c_str());
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // An open search handle would keep the folder itself from being removed.
        FindClose(find);
    }
    RemoveDirectoryW(toExtendedPath(withoutTrailingBackslash(folder)).c_str());
}

bool writeFile(const std::wstring& path, const std::string& bytes)
{
    const std::wstring extended = toExtendedPath(fullPath(path));
    const size_t slash = extended.find_last_of(L'\\');
    if (slash != std::wstring::npos) {
        // SHCreateDirectory does not take extended paths; create each level by hand.
        const std::wstring parent = extended.substr(0, slash);
        // The extended prefix and drive root, \\?\C:\, take seven characters, so index 7 is the
        // first one past them. For the parent \\?\C:\a\b the loop makes \\?\C:\a at index 8 and
        // the whole parent at index 10. Levels that already exist make the call fail, which is
        // ignored.
        for (size_t i = 7; i <= parent.size(); ++i)
            if (i == parent.size() || parent[i] == L'\\')
                CreateDirectoryW(parent.substr(0, i).c_str(), nullptr);
    }
    HANDLE file = CreateFileW(extended.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

std::string readFile(const std::wstring& path)
{
    // Full sharing allows reading a file that another process still has open for writing, such as
    // a log. A file that cannot be opened gives the same empty string as one without bytes.
    HANDLE file = CreateFileW(toExtendedPath(fullPath(path)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    CloseHandle(file);
    return bytes;
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(toExtendedPath(fullPath(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::map<std::wstring, std::string> snapshotTree(const std::wstring& folder)
{
    std::map<std::wstring, std::string> tree;
    std::function<void(const std::wstring&)> walk = [&](const std::wstring& relative) {
        const std::wstring base = withTrailingBackslash(folder) + relative;
        WIN32_FIND_DATAW entry = {};
        HANDLE find = FindFirstFileW(toExtendedPath(base + L"*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            return;
        bool empty = true;
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            empty = false;
            // A link is shown, never entered: it may lead anywhere on this machine.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                tree[relative + name] = "<link>";
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                walk(relative + name + L"\\");
            else
                tree[relative + name] = readFile(base + name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        // Only a folder with no entries gets a key of its own: an empty a\b shows as a\b\, and a
        // is implied by it. The root gets none, so an empty root and a missing one both give an
        // empty map.
        if (empty && !relative.empty())
            tree[relative] = std::string();
    };
    walk(L"");
    return tree;
}

std::wstring treeChecksum(const std::wstring& folder, const std::vector<std::wstring>& skip)
{
    auto skipped = [&](const std::wstring& path) {
        for (const std::wstring& prefix : skip) {
            const std::wstring base = withTrailingBackslash(prefix);
            // Both sides end in a backslash, so the prefix C:\qxtest covers C:\qxtest\a but not
            // C:\qxtest2. The comparison ignores case.
            if (path.size() >= base.size() &&
                CompareStringOrdinal(path.c_str(), static_cast<int>(base.size()), base.c_str(),
                                     static_cast<int>(base.size()), TRUE) == CSTR_EQUAL)
                return true;
        }
        return false;
    };
    const std::wstring root = withTrailingBackslash(fullPath(folder));
    // Keeps a missing folder and an empty one from giving the same digest.
    std::string text = exists(root) ? "exists\n" : "missing\n";
    // Relative folders still to list; the empty string is the root. The last one added is taken
    // first, which is as repeatable as the sorted entries that feed it.
    std::vector<std::wstring> work{L""};
    while (!work.empty()) {
        const std::wstring relative = work.back();
        work.pop_back();
        std::map<std::wstring, WIN32_FIND_DATAW> entries; // sorted, so that the order is stable
        WIN32_FIND_DATAW entry = {};
        KmScopedFindHandle find(FindFirstFileW(toExtendedPath(root + relative + L"*").c_str(), &entry));
        if (!find)
            continue;
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                entries[name] = entry;
        } while (FindNextFileW(find.get(), &entry));
        for (const auto& item : entries) {
            const std::wstring path = relative + item.first;
            const WIN32_FIND_DATAW& data = item.second;
            if (skipped(root + path + L"\\"))
                continue;
            const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            const uint64_t written =
                (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
            // Paths are relative, so the root's own location stays out of the digest, and a change
            // of the archive bit alone does not alter it.
            text += toUtf8(path) + "|" + std::to_string(data.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE) + "|" +
                    std::to_string(size) + "|" + std::to_string(written) + "\n";
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    work.push_back(path + L"\\");
            } else if (size <= 65536) {
                text += readFile(root + path) + "\n";
            }
        }
    }
    return Md5::hexDigest(text);
}

std::wstring programFolder()
{
    return moduleFolder();
}

std::wstring uninstallLogPath()
{
    wchar_t appData[MAX_PATH] = {};
    // FALSE asks for the path without creating the folder.
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    return std::wstring(appData) + L"\\kelmora\\qx\\setup\\unistV2.log";
}

} // namespace testfiles
