#pragma once

#include <string>
#include <vector>

// A stand-in QX installation, laid out as the real installer would: product files in
// nested folders, the version folder with the two helper programs, the product information
// file in the installation's setup folder, the per-user registry entries, the desktop and
// Start-menu shortcuts, and a copy of uninstall.exe in the product folder. Shared by the
// tests and the demo's installer (qxsetup.exe).
namespace standin {

extern const wchar_t kRunKey[];       // HKCU, holds the value "QX"
extern const wchar_t kProductKey[];   // HKCU "Software\kelmora\qx"
extern const wchar_t kUninstallKey[]; // HKCU "...\Uninstall\{setup.config.register_name}"

struct Options {
    int productNumber = 7;  // the number in ProductInfo.txt ("name=7")
    bool registry = true;   // write the registry entries
    bool shortcuts = true;  // create the shortcuts
};

// `binFolder` holds QX.exe, installstat.exe, qxrun.exe and uninstall.exe (the build's bin
// folder). Returns false with a reason in `error` when a step fails.
bool install(const std::wstring& productFolder, const std::wstring& binFolder,
             const Options& options, std::wstring* error);

// The product files `install` writes, relative to the product folder.
std::vector<std::wstring> productFiles();
// Full paths of the shortcuts `install` creates for this user.
std::vector<std::wstring> shortcutPaths();
// The folders of this user that `install` creates shortcuts in (desktop, the two Programs
// subfolders, the Start menu).
std::wstring desktopFolder();
std::wstring programsFolder();
std::wstring startMenuFolder();

// Removes what `install` put in the registry and the shell folders (test clean-up).
void removeRegistry();
void removeShortcuts();

} // namespace standin
