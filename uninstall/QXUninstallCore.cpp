/*
 * Carries the uninstall from the installed executable to a temporary copy and later clears the
 * product's registry entries and shortcuts. The stored folder and the silent flag shape both the
 * workers' runs and the command line of the copy, so they must be set before a worker or
 * prepareUninstall starts. Most cleanup results are ignored, because an item that is already
 * missing needs no further work.
 */
#include "uninstall/QXUninstallCore.h"

#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/RunExeFile.h"
#include "uninstall/ScopedHandles.h"
#include "uninstall/SetupLog.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Empties `folder` (ending in a backslash) depth first; failures are ignored, so copies that
// still run simply stay. Links are removed without being entered.
void emptyFolder(const std::wstring& folder)
{
    forEachFolderEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring child = folder + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or folder link also has the directory attribute; entering it would delete
            // the files of its target, while RemoveDirectoryW takes away just the link.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                emptyFolder(child + L"\\");
            // Must follow the recursion, since only an empty folder can be removed; one that still
            // holds a running copy therefore stays.
            RemoveDirectoryW(toExtendedPath(child).c_str());
        } else {
            DeleteFileW(toExtendedPath(child).c_str());
        }
    });
}

// The path of a shell folder of the current user, or empty when it cannot be located.
std::wstring shellFolder(int csidl)
{
    // Callers must test for an empty result, because appending a link name to it would give a path
    // in the root of the current drive, such as "\name.lnk".
    ScopedPidl pidl;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, pidl.receive())) || !pidl.get())
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(pidl.get(), path))
        return std::wstring();
    return path;
}

void deleteShortcut(const std::wstring& folder, const wchar_t* name)
{
    DeleteFileW((folder + L"\\" + name + L".lnk").c_str());
}

} // namespace

QXUninstallCore::QXUninstallCore(QXUninstallObserver* observer)
{
    m_cleaner.setObserver(observer);
    m_checker.setObserver(observer);
}

QXUninstallCore::~QXUninstallCore()
{
    // Both threads are joined before any member is destroyed, since their observer calls come back
    // into this object, to prepareUninstall or removeRegistry for example.
    m_checker.stop();
    m_cleaner.stop();
}

void QXUninstallCore::setPath(const std::wstring& folder)
{
    logPrint(L"QXUninstallCore::setPath, path is %s", folder.c_str());
    m_path = withTrailingBackslash(folder);
}

void QXUninstallCore::setSilent()
{
    m_silent = true;
    // Must happen before a worker starts, as its thread reads the plain observer pointer without a
    // lock. A checker without an observer treats the product as closed and does not look.
    m_cleaner.setObserver(nullptr);
    m_checker.setObserver(nullptr);
}

void QXUninstallCore::checkProduct()
{
    m_checker.setPath(m_path);
    // The first press of the prompt's button starts the thread; a later one during the wait only
    // sets the retry flag, so one check runs at a time.
    if (m_checker.isRunning())
        m_checker.requestRetry();
    else
        m_checker.run(WorkerThread::Background::Yes);
}

void QXUninstallCore::runCleaner(WorkerThread::Background background)
{
    m_cleaner.setPath(m_path);
    m_cleaner.run(background);
}

std::wstring QXUninstallCore::relocationFolder()
{
    return getUserDataDir() + L"setup\\uninstall\\";
}

void QXUninstallCore::prepareUninstall()
{
    const std::wstring exe = moduleFileName();

    GUID guid = {};
    CoCreateGuid(&guid);
    wchar_t guidText[64] = {};
    // The text with braces takes 38 characters and a terminator, so 64 is enough.
    StringFromGUID2(guid, guidText, 64);

    const std::wstring relocation = relocationFolder();
    SHCreateDirectory(nullptr, relocation.c_str());
    // Has to precede the creation of the new folder, or the fresh copy's place would be deleted
    // too. An older copy that still runs keeps its own GUID folder and cannot collide with the new
    // one.
    emptyFolder(relocation);

    const std::wstring folder = relocation + guidText;
    SHCreateDirectory(nullptr, folder.c_str());
    const std::wstring copy = folder + L"\\uninstall.exe";
    if (!CopyFileW(exe.c_str(), copy.c_str(), FALSE))
        logPrint(L"QXUninstallCore::prepareUninstall, copy file fail dest file is %s, last error is %d",
                 copy.c_str(), static_cast<int>(GetLastError()));

    std::wstring product = m_path;
    // Under the usual Windows argument rules, a backslash before the closing quote would escape
    // it. "C:\QX\" is therefore passed as -path "C:\QX", and setPath puts the backslash back in
    // the copy.
    if (!product.empty() && product.back() == L'\\')
        product.pop_back();
    const std::wstring parameters = std::wstring(m_silent ? L"-silencedelete" : L"-delete") +
                                    L" -path \"" + product + L"\"";
    logPrint(L"para is %s", parameters.c_str());
    // Waiting would keep this executable running inside the product folder, and Windows does not
    // delete the file of a running program.
    runExeFile(copy, parameters, WaitForExit::No, 0);
}

void QXUninstallCore::removeRegistry()
{
    {
        // The inner scope closes the Run key as soon as its value has been dealt with.
        ScopedRegKey run;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                          KEY_ALL_ACCESS, run.receive()) == ERROR_SUCCESS)
            RegDeleteValueW(run.get(), L"QX");
    }
    // RegDeleteKeyW never deletes a key that still has subkeys: whatever else lives below the
    // product's key stays.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\kelmora\\qx");
    const std::wstring uninstallKey =
        std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kRegisterName;
    RegDeleteKeyW(HKEY_CURRENT_USER, uninstallKey.c_str());
}

void QXUninstallCore::removeShortcuts()
{
    const std::wstring desktop = shellFolder(CSIDL_DESKTOPDIRECTORY);
    if (desktop.empty())
        return;
    static const wchar_t* const kDesktopShortcuts[] = {L"QX语音", L"QX欢乐谷", L"QX星光广场",
                                                       L"看节目", L"星光广场", L"飞鱼游戏",
                                                       L"云居-夜话聊天室"};
    for (const wchar_t* name : kDesktopShortcuts) {
        if (std::wstring(name) == L"飞鱼游戏" &&
            !PathFileExistsW((desktop + L"\\" + name + L".lnk").c_str()))
            continue;
        deleteShortcut(desktop, name);
    }

    const std::wstring programs = shellFolder(CSIDL_PROGRAMS);
    if (programs.empty())
        return;
    static const wchar_t* const kMenuFolders[] = {L"QX语音", L"柯摩拉"};
    // Both link names are tried in both folders, and before the folder itself, which can be
    // removed only once it is empty. A folder that does not exist just makes the three calls fail.
    for (const wchar_t* menu : kMenuFolders) {
        const std::wstring folder = programs + L"\\" + menu;
        deleteShortcut(folder, L"QX语音");
        deleteShortcut(folder, L"卸载QX语音");
        // Goes only when nothing else is left in it.
        RemoveDirectoryW(folder.c_str());
    }

    // This link lies directly in the Start menu, outside the Programs folder handled above.
    const std::wstring startMenu = shellFolder(CSIDL_STARTMENU);
    if (!startMenu.empty())
        deleteShortcut(startMenu, L"QX语音");
}
