/*
 * Builds a fake QX installation for the current user and takes its registry and shell parts away
 * again. The work in install runs in stages: folders and filler files, programs copied from the
 * bin folder, ProductInfo.txt, registry entries, then shortcuts. It stops at the first stage that
 * fails and leaves the results of earlier stages in place. Creation and removal share the same key
 * constants and name tables, so a changed name reaches both sides. The product folder itself is
 * left for the caller to delete.
 */
#include "tests/support/StandinInstallation.h"

#include "tests/support/TestFiles.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace standin {

// The header declares these arrays extern, which gives them external linkage; a const at namespace
// scope would otherwise be visible in this file alone.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kProductKey[] = L"Software\\kelmora\\qx";
const wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{setup.config.register_name}";

namespace {

const wchar_t* const kDesktopNames[] = {L"QX语音", L"QX欢乐谷", L"QX星光广场", L"看节目",
                                        L"星光广场", L"飞鱼游戏", L"云居-夜话聊天室"};
// removeShortcuts deletes these Programs subfolders whole, so a name listed here must not be one
// that other software also uses.
const wchar_t* const kMenuFolders[] = {L"QX语音", L"柯摩拉"};
const wchar_t* const kMenuNames[] = {L"QX语音", L"卸载QX语音"};

std::wstring shellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // TRUE asks the shell to create the folder when it is missing. A failure comes back as an
    // empty string.
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE))
        return std::wstring();
    return path;
}

bool setString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size of REG_SZ data is given in bytes and includes the terminating null: "1.0.0" is
    // stored as (5 + 1) * 2 = 12 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool writeKey(const wchar_t* path, const std::vector<std::pair<const wchar_t*, std::wstring>>& values)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    // setString stands before ok so that it still runs after an earlier failure; the other way
    // round, && would skip the remaining values.
    for (const auto& value : values)
        ok = setString(key, value.first, value.second) && ok;
    RegCloseKey(key);
    return ok;
}

// A real shell link when the shell can make one, else a placeholder file of the same name
// (removal only deletes the file by name).
bool createShortcut(const std::wstring& path, const std::wstring& target)
{
    const size_t slash = path.find_last_of(L'\\');
    // Saving a link does not create folders, so the parent has to exist first. The result is
    // ignored because an existing folder also reports an error.
    SHCreateDirectory(nullptr, path.substr(0, slash).c_str());
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        link->SetPath(target.c_str());
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            saved = SUCCEEDED(file->Save(path.c_str(), TRUE));
            file->Release();
        }
        link->Release();
    }
    // Only a successful CoInitializeEx needs its matching CoUninitialize. It fails when the thread
    // already uses another COM mode, yet the link can still be made through that existing
    // initialisation.
    if (SUCCEEDED(init))
        CoUninitialize();
    // Looks at the disk as well as the Save result, so true means that a file of this name exists,
    // though perhaps not a working link.
    if (!saved || !testfiles::exists(path))
        saved = testfiles::writeFile(path, "[InternetShortcut]\r\n");
    return saved;
}

bool copyProgram(const std::wstring& binFolder, const wchar_t* name, const std::wstring& destination,
                 std::wstring* error)
{
    const std::wstring source = withTrailingBackslash(binFolder) + name;
    // FALSE lets the copy overwrite an existing file, so a second install replaces the programs of
    // the first.
    if (CopyFileW(source.c_str(), destination.c_str(), FALSE))
        return true;
    if (error)
        *error = L"cannot copy " + source + L" to " + destination + L" (error " +
                 std::to_wstring(GetLastError()) + L")";
    return false;
}

} // namespace

// Of the 11 entries, install writes the 7 without .exe as filler text and copies the 4 programs.
// ProductInfo.txt is written too but is not listed.
std::vector<std::wstring> productFiles()
{
    const std::wstring version = kProductVersionStat;
    return {L"QX.exe",
            L"uninstall.exe",
            L"QXCore.dll",
            L"data\\skins\\default\\skin.xml",
            L"data\\skins\\default\\背景.png",
            L"data\\sounds\\ring.wav",
            L"plugins\\voice\\codec.dll",
            L"plugins\\voice\\readme.txt",
            version + L"\\installstat.exe",
            version + L"\\qxrun.exe",
            version + L"\\version.txt"};
}

std::wstring desktopFolder() { return shellFolder(CSIDL_DESKTOPDIRECTORY); }
std::wstring programsFolder() { return shellFolder(CSIDL_PROGRAMS); }
std::wstring startMenuFolder() { return shellFolder(CSIDL_STARTMENU); }

// Gives 7 desktop links, 2 folders times 2 names = 4 menu links, and 1 directly in the Start menu:
// 12 paths.
std::vector<std::wstring> shortcutPaths()
{
    std::vector<std::wstring> paths;
    for (const wchar_t* name : kDesktopNames)
        paths.push_back(desktopFolder() + L"\\" + name + L".lnk");
    for (const wchar_t* folder : kMenuFolders)
        for (const wchar_t* name : kMenuNames)
            paths.push_back(programsFolder() + L"\\" + folder + L"\\" + name + L".lnk");
    paths.push_back(startMenuFolder() + L"\\QX语音.lnk");
    return paths;
}

bool install(const std::wstring& productFolder, const std::wstring& binFolder, const Options& options,
             std::wstring* error)
{
    // Made absolute because this path ends up in registry values and link targets, which must hold
    // whatever the reader's current directory is.
    const std::wstring product = withTrailingBackslash(fullPath(productFolder));
    const std::wstring version = product + kProductVersionStat + L"\\";
    // This one call also creates the product folder, as a parent of the version folder. It reports
    // an error for a folder that already exists, so the exists test tells that case from a real
    // failure.
    if (SHCreateDirectory(nullptr, version.c_str()) != ERROR_SUCCESS && !testfiles::exists(version)) {
        if (error)
            *error = L"cannot create " + version;
        return false;
    }
    for (const std::wstring& file : productFiles()) {
        // Programs are copied below instead. A new .exe entry in productFiles is therefore skipped
        // here and needs its own copyProgram call.
        if (file == L"QX.exe" || file == L"uninstall.exe" || file.find(L".exe") != std::wstring::npos)
            continue;
        if (!testfiles::writeFile(product + file, "stand-in content of " + testfiles::toUtf8(file) + "\n")) {
            if (error)
                *error = L"cannot write " + product + file;
            return false;
        }
    }
    // CopyFileW creates no folders, so the version folder must already be there. The chain stops
    // at the first failed copy, which has filled in error.
    if (!copyProgram(binFolder, L"QX.exe", product + L"QX.exe", error) ||
        !copyProgram(binFolder, L"uninstall.exe", product + L"uninstall.exe", error) ||
        !copyProgram(binFolder, L"installstat.exe", version + L"installstat.exe", error) ||
        !copyProgram(binFolder, L"qxrun.exe", version + L"qxrun.exe", error))
        return false;

    // The text starts with the UTF-8 byte-order mark. The last escape ends at the n because n is
    // no hex digit; a key starting with a to f would be absorbed into it.
    const std::string info = "\xEF\xBB\xBFname=" + std::to_string(options.productNumber) + "\r\nversion=1.0\r\n";
    const std::wstring infoPath = getInstallSetupDir(product) + L"ProductInfo.txt";
    if (!testfiles::writeFile(infoPath, info)) {
        if (error)
            *error = L"cannot write " + infoPath;
        return false;
    }

    if (options.registry) {
        const bool ok =
            writeKey(kRunKey, {{L"QX", L"\"" + product + L"QX.exe\" -autorun"}}) &&
            writeKey(kProductKey, {{L"InstallPath", product}, {L"Version", L"1.0.0"}}) &&
            writeKey(kUninstallKey, {{L"DisplayName", L"QX语音"},
                                     {L"UninstallString", L"\"" + product + L"uninstall.exe\""},
                                     {L"InstallLocation", product}});
        if (!ok) {
            if (error)
                *error = L"cannot write the registry entries";
            return false;
        }
    }
    if (options.shortcuts) {
        for (const std::wstring& path : shortcutPaths()) {
            // The marker text comes from the second entry of kMenuNames, so renaming that entry
            // alone would point its link at QX.exe.
            const bool uninstaller = path.find(L"卸载") != std::wstring::npos;
            if (!createShortcut(path, product + (uninstaller ? L"uninstall.exe" : L"QX.exe"))) {
                if (error)
                    *error = L"cannot create " + path;
                return false;
            }
        }
    }
    return true;
}

void removeRegistry()
{
    // The Run key is shared with other programs, so just the QX value goes, while the other two
    // keys are removed with everything under them. Results are ignored, so entries that are
    // already gone do not matter.
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &run) == ERROR_SUCCESS) {
        RegDeleteValueW(run, L"QX");
        RegCloseKey(run);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
}

void removeShortcuts()
{
    // Files go one by one because the desktop and Start menu folders must stay.
    for (const std::wstring& path : shortcutPaths())
        DeleteFileW(path.c_str());
    for (const wchar_t* folder : kMenuFolders)
        testfiles::removeTree(programsFolder() + L"\\" + folder);
}

} // namespace standin
