#include "uninstall/QXUninstallCore.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXFolderGuard.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/QXTreeRemover.h"
#include "uninstall/RunExeFile.h"
#include "uninstall/SetupLog.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// The path of a shell folder of the current user, or empty when it cannot be located.
std::wstring shellFolder(int csidl)
{
    KmScopedCoTaskMem<PIDLIST_ABSOLUTE> pidl;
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
    stopWorkers();
}

void QXUninstallCore::stopWorkers()
{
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
    m_cleaner.setObserver(nullptr);
    m_checker.setObserver(nullptr);
}

bool QXUninstallCore::checkProduct()
{
    if (m_checker.isRunning()) {
        // The check waits after reporting a running product and reads its path meanwhile;
        // the path was given to it before it started and is not touched again.
        m_checker.requestRetry();
        return true;
    }
    m_checker.setPath(m_path);
    if (m_checker.run(WorkerThread::Background::Yes))
        return true;
    logPrint(L"QXUninstallCore::checkProduct, the check cannot start, last error is %d",
             static_cast<int>(m_checker.startError()));
    return false;
}

void QXUninstallCore::runCleaner(WorkerThread::Background background)
{
    m_cleaner.setPath(m_path);
    if (!m_cleaner.run(background))
        // Nothing is removed and nothing reports the end: as after a refused folder.
        logPrint(L"QXUninstallCore::runCleaner, the removal cannot start, last error is %d",
                 static_cast<int>(m_cleaner.startError()));
}

std::wstring QXUninstallCore::relocationFolder()
{
    return getUserDataDir() + L"setup\\uninstall\\";
}

void QXUninstallCore::prepareUninstall()
{
    // The copy would remove this folder; the same refusals hold as for a folder named by
    // `-path`, so that an uninstaller started from Downloads does not empty Downloads.
    {
        QXFolderChain product;
        const QXFolderGuard::Verdict verdict = QXFolderGuard::check(m_path, &product);
        if (verdict != QXFolderGuard::Verdict::Allowed) {
            logPrint(L"QXUninstallCore::prepareUninstall, refused to remove %s: %s.", m_path.c_str(),
                     QXFolderGuard::describe(verdict));
            return;
        }
    }

    const std::wstring exe = moduleFileName();

    GUID guid = {};
    CoCreateGuid(&guid);
    wchar_t guidText[64] = {};
    StringFromGUID2(guid, guidText, 64);

    // Every folder from the user data folder down to the new copy's folder is held while it
    // is emptied and written: they are writable by the user, and a link planted at any of
    // them must not turn this elevated process's deletions or its copy elsewhere.
    QXFolderChain relocation;
    if (!relocation.pinBase(userFoldersBase(), QXFolderChain::LinkAtBase::Follow) ||
        !relocation.pinChildren(L"kelmora\\qx\\setup\\uninstall\\", QXFolderChain::Creation::Yes)) {
        logPrint(L"QXUninstallCore::prepareUninstall, relocation stopped at %s: %s, last error is %d",
                 withoutExtendedPrefix(relocation.failedPath()).c_str(), QXFolderChain::describe(relocation.status()),
                 static_cast<int>(relocation.error()));
        return;
    }
    QXTreeRemover(relocation, withoutExtendedPrefix(relocation.folder()), QXTreeRemover::Reporting::Quiet).run();

    // This process is elevated and starts the copy elevated, while every folder above the
    // copy's is the user's to write: the copy's own folder is made new and writable only by
    // the administrators and the system, so that no unelevated program can swap the copy
    // between the copy and its start (the held chain keeps the folder itself from being
    // renamed away).
    if (!relocation.pinChild(guidText, QXFolderChain::Creation::Restricted)) {
        logPrint(L"QXUninstallCore::prepareUninstall, relocation stopped at %s: %s, last error is %d",
                 withoutExtendedPrefix(relocation.failedPath()).c_str(), QXFolderChain::describe(relocation.status()),
                 static_cast<int>(relocation.error()));
        return;
    }
    // The folder is new, so nothing may be at the copy's name yet: whatever is there was
    // planted, and is neither written through nor started.
    const std::wstring copy = withoutExtendedPrefix(relocation.folder()) + L"uninstall.exe";
    if (!CopyFileW(exe.c_str(), (relocation.folder() + L"uninstall.exe").c_str(), TRUE)) {
        logPrint(L"QXUninstallCore::prepareUninstall, copy file fail dest file is %s, last error is %d",
                 copy.c_str(), static_cast<int>(GetLastError()));
        return;
    }

    std::wstring product = m_path;
    if (!product.empty() && product.back() == L'\\')
        product.pop_back();
    const std::wstring parameters = std::wstring(m_silent ? L"-silencedelete" : L"-delete") +
                                    L" -path \"" + product + L"\"";
    logPrint(L"para is %s", parameters.c_str());
    runExeFile(copy, parameters, WaitForExit::No, 0);
}

void QXUninstallCore::removeRegistry()
{
    {
        KmScopedRegKey run;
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
    for (const wchar_t* menu : kMenuFolders) {
        const std::wstring folder = programs + L"\\" + menu;
        deleteShortcut(folder, L"QX语音");
        deleteShortcut(folder, L"卸载QX语音");
        // Goes only when nothing else is left in it.
        RemoveDirectoryW(folder.c_str());
    }

    const std::wstring startMenu = shellFolder(CSIDL_STARTMENU);
    if (!startMenu.empty())
        deleteShortcut(startMenu, L"QX语音");
}
