#include "uninstall/QXFileCleaner.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXFolderGuard.h"
#include "uninstall/QXNtFile.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/QXUninstallObserver.h"
#include "uninstall/RunExeFile.h"
#include "uninstall/SetupLog.h"

#include <cwchar>
#include <string>

QXFileCleaner::~QXFileCleaner()
{
    stop();
}

void QXFileCleaner::setPath(const std::wstring& path)
{
    logPrint(L"QXFileCleaner::setPath, path is %s.", path.c_str());
    if (path.empty()) {
        logPrint(L"QXFileCleaner::setPath, path is empty.");
        return;
    }
    m_path = path;
}

void QXFileCleaner::execute()
{
    logPrint(L"QXFileCleaner::execute begin.");
    if (!m_path.empty()) {
        // Every operation below works on the absolute form, so that a relative folder cannot
        // change its meaning when the current folder moves.
        m_path = withTrailingBackslash(fullPath(m_path));
        const QXFolderGuard::Verdict verdict = QXFolderGuard::check(m_path, &m_folders);
        if (verdict != QXFolderGuard::Verdict::Allowed) {
            // `-path` comes from outside; a drive, the Windows folder, a user's own folder or
            // a link is never an installation, so nothing at all is run, ended or deleted.
            logPrint(L"QXFileCleaner::execute, refused to remove %s: %s.", m_path.c_str(),
                     QXFolderGuard::describe(verdict));
            m_refused = true;
            if (m_observer)
                m_observer->onNothingRemoved();
            return;
        }
        if (!_isInstallation()) {
            // Outside the protected folders a folder may still be another product's data; only
            // a folder that shows it is ours is removed, with nothing run or ended before.
            logPrint(L"QXFileCleaner::execute, refused to remove %s: it is not a QX installation "
                     L"(it holds neither uninstall.exe, QX.exe nor the product's version folder).",
                     m_path.c_str());
            m_refused = true;
            m_folders.release();
            if (m_observer)
                m_observer->onNothingRemoved();
            return;
        }
    }

    _setCurrentDirectory();
    _notifyProgress(m_path + L"UnInstall.exe");
    _startInstallstat();
    _startQXRun();
    _killProductProcesses();

    logPrint(L"Begin delete files, directory is %s", m_path.c_str());
    if (m_path.empty()) {
        logPrint(L"Exception case.");
        m_refused = true;
        if (m_observer)
            m_observer->onNothingRemoved();
        return;
    }
    _deleteDirectory(m_path);
    logPrint(L"End delete files.");
    _removeProductFolder();
    m_finished = true;

    if (m_observer)
        m_observer->onFinished();
}

QXRemovalOutcome QXFileCleaner::outcome() const
{
    if (m_refused)
        return QXRemovalOutcome::Refused;
    if (!m_finished)
        return QXRemovalOutcome::NotRun;
    if (m_productFolderRemoved) {
        // Files in use may have been moved out of the way and left for the restart.
        if (m_counts.notDeleted > m_counts.scheduled)
            return QXRemovalOutcome::Incomplete;
        return m_counts.scheduled > 0 ? QXRemovalOutcome::RestartPending : QXRemovalOutcome::Removed;
    }
    // The folder itself is scheduled only when nothing in it stays but what is scheduled.
    return m_productFolderScheduled ? QXRemovalOutcome::RestartPending : QXRemovalOutcome::Incomplete;
}

void QXFileCleaner::_setCurrentDirectory()
{
    // The product folder must not stay open as this process's current folder, or it could
    // not be removed.
    SetCurrentDirectoryW(withoutTrailingBackslash(moduleFolder()).c_str());
}

void QXFileCleaner::_notifyProgress(const std::wstring& file)
{
    if (!m_observer)
        return;
    ++m_progress;
    m_observer->onProgress(file, m_progress, kProgressTotal);
}

void QXFileCleaner::_startInstallstat()
{
    const int number = _readProductInfo();
    const std::wstring parameters = std::wstring(L"\"|") + kProductVersionStat + L"|" +
                                    std::to_wstring(number) + L"|u|\"";
    const std::wstring exe = m_path + kProductVersionStat + L"\\installstat.exe";
    _notifyProgress(exe);
    _startHelper(L"installstat.exe", parameters);
    logPrint(L"QXFileCleaner::_startInstallstat, path is %s, parameter is %s", exe.c_str(),
             parameters.c_str());
}

int QXFileCleaner::_readProductInfo()
{
    int result = 1;
    const std::wstring file = getInstallSetupDir(m_path) + L"ProductInfo.txt";
    KmScopedKernelHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.isValid())
        return result;

    char bytes[3 + 1023];
    DWORD count = 0;
    if (!ReadFile(handle.get(), bytes, sizeof bytes, &count, nullptr))
        return result;
    // The product writes the file with a UTF-8 byte-order mark; a file without one is read
    // from its first byte instead of losing its first three characters.
    DWORD begin = 0;
    if (count >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        begin = 3;
    DWORD end = begin;
    while (end < count && end - begin < 1023) {
        if (bytes[end++] == '\n')
            break;
    }
    const int length = static_cast<int>(end - begin);
    std::wstring line(length, L'\0');
    const int converted =
        length > 0 ? MultiByteToWideChar(CP_UTF8, 0, bytes + begin, length, &line[0], length) : 0;
    line.resize(converted > 0 ? converted : 0);

    const size_t equals = line.find(L'=');
    if (equals != std::wstring::npos) {
        const long value = wcstol(line.c_str() + equals + 1, nullptr, 10);
        if (value != 0)
            result = static_cast<int>(value);
    }
    return result;
}

bool QXFileCleaner::_isInstallation()
{
    // What the entries are comes from their opened handles, relative to the held folder.
    struct Mark {
        const wchar_t* name;
        ULONG kind;
    };
    const Mark marks[] = {{L"uninstall.exe", QXNtFile::kNonDirectoryFile},
                          {L"QX.exe", QXNtFile::kNonDirectoryFile},
                          {kProductVersionStat, QXNtFile::kDirectoryFile}};
    for (const Mark& mark : marks) {
        KmScopedKernelHandle entry;
        if (QXNtFile::openChild(m_folders.handle(), mark.name, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, mark.kind, &entry) < 0)
            continue;
        QXFileIdentity identity;
        DWORD attributes = 0;
        if (QXFolderChain::identityOfHandle(entry.get(), &identity, &attributes) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && m_folders.isWhereNamed(entry.get(), mark.name))
            return true;
    }
    return false;
}

void QXFileCleaner::_startHelper(const wchar_t* name, const std::wstring& parameters)
{
    // The helper runs elevated, so it is started only from the held product folder: its
    // version folder is held too, the program file is held so that nobody can change or
    // replace it (read sharing only) until it runs, and its path is the held folders' own.
    if (!m_folders.pinChild(kProductVersionStat, QXFolderChain::Creation::No)) {
        logPrint(L"QXFileCleaner::_startHelper, %s%s\\%s is not started: %s, last error is %d", m_path.c_str(),
                 kProductVersionStat, name, QXFolderChain::describe(m_folders.status()),
                 static_cast<int>(m_folders.error()));
        return;
    }
    KmScopedKernelHandle program;
    const LONG status = QXNtFile::openChild(m_folders.handle(), name, FILE_READ_DATA | FILE_EXECUTE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ, QXNtFile::kNonDirectoryFile, &program);
    QXFileIdentity identity;
    DWORD attributes = 0;
    DWORD error = status < 0 ? QXNtFile::errorOf(status) : ERROR_SUCCESS;
    if (error == ERROR_SUCCESS && (!QXFolderChain::identityOfHandle(program.get(), &identity, &attributes) ||
                                   (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                                   !m_folders.isWhereNamed(program.get(), name)))
        error = ERROR_REPARSE_TAG_INVALID;
    if (error != ERROR_SUCCESS) {
        logPrint(L"QXFileCleaner::_startHelper, %s%s\\%s is not started: it cannot be held, last error is %d",
                 m_path.c_str(), kProductVersionStat, name, static_cast<int>(error));
    } else {
        runExeFile(withoutExtendedPrefix(m_folders.folder()) + name, parameters, WaitForExit::Yes, 0);
    }
    m_folders.pop();
}

void QXFileCleaner::_startQXRun()
{
    const std::wstring exe = m_path + kProductVersionStat + L"\\qxrun.exe";
    _notifyProgress(exe);
    _startHelper(L"qxrun.exe", L"-unreg");
    logPrint(L"QXFileCleaner::_startQXRun, path is %s, parameter is %s", exe.c_str(), L"-unreg");
}

void QXFileCleaner::_killProductProcesses()
{
    // The folder as given, and the folder it really is (a process started through another
    // spelling of it shows that spelling's final form).
    const std::wstring finalFolder = withoutExtendedPrefix(m_folders.folder());
    const DWORD self = GetCurrentProcessId();
    forEachProcess([&](const QXProcessEntry& process) {
        // An uninstaller started by hand from the product folder must not end itself.
        if (process.id() == self || process.id() == 0)
            return true;
        const std::wstring& exe = process.exePath();
        const size_t slash = exe.find_last_of(L'\\');
        if (slash == std::wstring::npos)
            return true;
        // Only programs directly in the product folder match, not those in its subfolders.
        const std::wstring folder = exe.substr(0, slash + 1);
        if (!asciiEqualNoCase(folder, m_path) && (finalFolder.empty() || !asciiEqualNoCase(folder, finalFolder)))
            return true;
        KmScopedKernelHandle handle(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process.id()));
        if (!handle.isValid())
            return true;
        // An uninstaller is never a product program to end: another one started meanwhile
        // gives up by itself, and is given the same time to do so.
        if (asciiEqualNoCase(process.exeName(), L"uninstall.exe")) {
            WaitForSingleObject(handle.get(), 500);
            return true;
        }
        if (WaitForSingleObject(handle.get(), 500) == WAIT_TIMEOUT) {
            TerminateProcess(handle.get(), 0);
            // TerminateProcess only starts the termination; until the process is gone its
            // executable cannot be deleted.
            WaitForSingleObject(handle.get(), 5000);
        }
        return true;
    });
}

void QXFileCleaner::_deleteDirectory(const std::wstring& folder)
{
    if (folder.empty()) {
        logPrint(L"QXFileCleaner::_deleteDirectory, directory is empty.");
        return;
    }
    // The log shows the folder as given; the file system is reached through the folders
    // held since the check.
    QXTreeRemover remover(m_folders, folder, QXTreeRemover::Reporting::Logged);
    remover.setFileDone([this](const std::wstring& file) { _notifyProgress(file); });
    remover.run();
    m_counts = remover.counts();
    m_keepsOnlyScheduled = remover.keepsOnlyScheduled();
}

void QXFileCleaner::_removeProductFolder()
{
    // The folder goes through a handle to it, checked to be the folder that was emptied: were
    // it replaced while it was let go for its removal, nothing would be removed and the result
    // says it was kept.
    const std::wstring folder = withoutTrailingBackslash(m_folders.folder());
    const DWORD error = m_folders.removeLast();
    const bool removed = error == ERROR_SUCCESS;
    if (!removed) {
        logPrint(L"RemoveDirectory %s fail, last error is %d", m_path.c_str(), static_cast<int>(error));
        if (m_keepsOnlyScheduled && error != ERROR_FILE_INVALID &&
            QXTreeRemover::scheduleFolderAtRestart(folder, withoutTrailingBackslash(m_path))) {
            ++m_counts.scheduled;
            m_productFolderScheduled = true;
        }
    }
    m_productFolderRemoved = removed;
    m_folders.release();
    logPrint(L"Uninstall result: %d files deleted, %d files not deleted, product folder %s", m_counts.deleted,
             m_counts.notDeleted, removed ? L"removed" : L"kept");
    if (m_counts.scheduled > 0)
        logPrint(L"Uninstall result: %d items scheduled for removal at restart", m_counts.scheduled);
}
