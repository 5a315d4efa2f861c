#include "uninstall/QXFileCleaner.h"

#include "uninstall/QXFolderGuard.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProductConfig.h"
#include "uninstall/QXUninstallObserver.h"
#include "uninstall/RunExeFile.h"
#include "uninstall/ScopedHandles.h"
#include "uninstall/SetupLog.h"

#include <tlhelp32.h>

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
        // change its meaning when the current folder moves, and long paths can be extended.
        m_path = withTrailingBackslash(fullPath(m_path));
        if (QXFolderGuard::isRefused(m_path)) {
            // `-path` comes from outside; a drive, the Windows folder or a user's shell folder
            // is never an installation, so nothing at all is run, ended or deleted there.
            logPrint(L"QXFileCleaner::execute, refused to remove %s: it cannot be a product folder.",
                     m_path.c_str());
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
        return;
    }
    _deleteDirectory(m_path);
    logPrint(L"End delete files.");

    // An extended-length path is passed to the file system as it is, so it carries no
    // trailing backslash.
    if (!RemoveDirectoryW(toExtendedPath(withoutTrailingBackslash(m_path)).c_str()))
        logPrint(L"RemoveDirectory %s fail, last error is %d", m_path.c_str(),
                 static_cast<int>(GetLastError()));

    if (m_observer)
        m_observer->onFinished();
}

void QXFileCleaner::_setCurrentDirectory()
{
    // The product folder must not stay open as this process's current folder, or it could
    // not be removed.
    std::wstring folder = moduleFileName();
    const size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return;
    folder.resize(slash);
    SetCurrentDirectoryW(folder.c_str());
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
    runExeFile(exe, parameters, WaitForExit::Yes, 0);
    logPrint(L"QXFileCleaner::_startInstallstat, path is %s, parameter is %s", exe.c_str(),
             parameters.c_str());
}

int QXFileCleaner::_readProductInfo()
{
    int result = 1;
    const std::wstring file = getInstallSetupDir(m_path) + L"ProductInfo.txt";
    ScopedHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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

void QXFileCleaner::_startQXRun()
{
    const std::wstring exe = m_path + kProductVersionStat + L"\\qxrun.exe";
    _notifyProgress(exe);
    runExeFile(exe, L"-unreg", WaitForExit::Yes, 0);
    logPrint(L"QXFileCleaner::_startQXRun, path is %s, parameter is %s", exe.c_str(), L"-unreg");
}

void QXFileCleaner::_killProductProcesses()
{
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.isValid())
        return;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof process;
    for (BOOL more = Process32FirstW(snapshot.get(), &process); more;
         more = Process32NextW(snapshot.get(), &process)) {
        // An uninstaller started by hand from the product folder must not end itself.
        if (process.th32ProcessID == self || process.th32ProcessID == 0)
            continue;
        std::wstring exe;
        ScopedHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32,
                                                      process.th32ProcessID));
        if (modules.isValid()) {
            MODULEENTRY32W module = {};
            module.dwSize = sizeof module;
            if (Module32FirstW(modules.get(), &module))
                exe = module.szExePath;
        }
        const size_t slash = exe.find_last_of(L'\\');
        if (slash == std::wstring::npos)
            continue;
        // Only programs directly in the product folder match, not those in its subfolders.
        if (!asciiEqualNoCase(exe.substr(0, slash + 1), m_path))
            continue;
        ScopedHandle handle(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process.th32ProcessID));
        if (!handle.isValid())
            continue;
        if (WaitForSingleObject(handle.get(), 500) == WAIT_TIMEOUT) {
            TerminateProcess(handle.get(), 0);
            // TerminateProcess only starts the termination; until the process is gone its
            // executable cannot be deleted.
            WaitForSingleObject(handle.get(), 5000);
        }
    }
}

void QXFileCleaner::_deleteDirectory(const std::wstring& folder)
{
    if (folder.empty()) {
        logPrint(L"QXFileCleaner::_deleteDirectory, directory is empty.");
        return;
    }
    const std::wstring base = withTrailingBackslash(folder);
    // The log shows the plain path; the file API gets the extended-length form, which
    // reaches files below paths longer than MAX_PATH.
    forEachFolderEntry(base, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring plain = base + entry.cFileName;
        const std::wstring extended = toExtendedPath(plain);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A junction or directory link may lead anywhere, even to the user's own
                // files: it is never entered, and only the link itself is removed.
                if (RemoveDirectoryW(extended.c_str()))
                    logPrint(L"remove link %s success", plain.c_str());
                else
                    logPrint(L"remove link %s fail, last error is %d", plain.c_str(),
                             static_cast<int>(GetLastError()));
                return;
            }
            _deleteDirectory(plain + L"\\");
            RemoveDirectoryW(extended.c_str());
            return;
        }
        if (DeleteFileW(extended.c_str()))
            logPrint(L"delete file %s success", plain.c_str());
        else
            logPrint(L"delete file %s fail, last error is %d", plain.c_str(),
                     static_cast<int>(GetLastError()));
        _notifyProgress(plain);
    });
}
