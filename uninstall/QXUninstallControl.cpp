#include "uninstall/QXUninstallControl.h"

#include "uninstall/QXCommandLine.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProgressPacer.h"
#include "uninstall/QXUninstallCore.h"
#include "uninstall/QXUninstallUI.h"
#include "uninstall/SetupLog.h"

#include <shlwapi.h>

QXUninstallControl::QXUninstallControl()
    : m_core(std::make_unique<QXUninstallCore>(this)), m_ui(std::make_unique<QXUninstallUI>())
{
    m_ui->setControl(this);
}

QXUninstallControl::~QXUninstallControl()
{
    // The workers reach the core and the adapter through this object: the check that closed
    // the prompt is still relocating when the closed prompt ends the loop, and a report may be
    // on its way. They are joined while both are whole; resetting the core first would hand
    // them a null core while its destructor waits for them.
    m_core->stopWorkers();
    m_core.reset();
    m_ui.reset();
}

QXUninstallControl::RunMode QXUninstallControl::chooseRunMode(const QXCommandLine& commandLine,
                                                              std::wstring* folder)
{
    if (commandLine.hasOption(L"-silence"))
        return RunMode::Silent;
    const std::wstring path = commandLine.value(L"-path");
    const bool pathIsValid = !path.empty() && PathFileExistsW(path.c_str());
    if (pathIsValid && commandLine.hasOption(L"-delete")) {
        if (folder)
            *folder = path;
        return RunMode::Removal;
    }
    if (commandLine.hasOption(L"-silencedelete")) {
        if (folder && pathIsValid)
            *folder = path;
        return RunMode::SilentRemoval;
    }
    return RunMode::Interactive;
}

int QXUninstallControl::exitCodeFor(QXRemovalOutcome outcome)
{
    switch (outcome) {
    case QXRemovalOutcome::Removed:
        return kExitRemoved;
    case QXRemovalOutcome::RestartPending:
        return kExitRestartPending;
    case QXRemovalOutcome::NotRun:
    case QXRemovalOutcome::Refused:
    case QXRemovalOutcome::Incomplete:
        break;
    }
    return kExitFailed;
}

int QXUninstallControl::uninstall()
{
    std::wstring folder;
    const RunMode mode = chooseRunMode(QXCommandLine(GetCommandLineW()), &folder);
    m_mode = mode;
    if ((mode == RunMode::Removal || mode == RunMode::SilentRemoval) && !folder.empty())
        m_core->setPath(folder);
    logPrint(L"QXUninstallControl::uninstall, run model is %d.", static_cast<int>(mode));

    if (mode == RunMode::SilentRemoval && folder.empty()) {
        // Nobody is there to ask: the run ends at once instead of waiting for ever.
        logPrint(L"QXUninstallControl::uninstall, -path names no existing folder; nothing is removed.");
        m_exitCode = kExitFailed;
        PostQuitMessage(0);
        return 0;
    }
    if (mode == RunMode::Interactive || mode == RunMode::Silent)
        _initPath();
    if (!_takeLock(mode)) {
        PostQuitMessage(0);
        return 0;
    }

    switch (mode) {
    case RunMode::Interactive:
        m_exitCode = kExitCancelled;
        m_ui->showPrompt();
        break;
    case RunMode::Silent:
        m_core->setSilent();
        m_exitCode = m_core->prepareUninstall() ? kExitRemoved : kExitFailed;
        PostQuitMessage(0);
        break;
    case RunMode::Removal:
        m_exitCode = kFromRemoval;
        m_ui->showProgress();
        m_core->runCleaner(WorkerThread::Background::Yes);
        break;
    case RunMode::SilentRemoval:
        m_exitCode = kFromRemoval;
        m_core->setSilent();
        m_core->runCleaner(WorkerThread::Background::No);
        PostQuitMessage(0);
        break;
    }
    return 0;
}

int QXUninstallControl::finish()
{
    m_core->stopWorkers();
    const int code = m_exitCode;
    return code == kFromRemoval ? exitCodeFor(m_core->cleaner().outcome()) : code;
}

namespace {

BOOL CALLBACK bringWindowToFront(HWND window, LPARAM parameter)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(parameter) && IsWindowVisible(window)) {
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    }
    return TRUE;
}

// Brings the visible top-level windows of process `id` to the front.
void bringToFront(DWORD id)
{
    if (id != 0)
        EnumWindows(bringWindowToFront, static_cast<LPARAM>(id));
}

} // namespace

bool QXUninstallControl::_takeLock(RunMode mode)
{
    QXUninstallLock& lock = m_core->lock();
    switch (lock.acquire(m_core->path())) {
    case QXUninstallLock::Result::Taken:
    case QXUninstallLock::Result::Inherited:
        return true;
    case QXUninstallLock::Result::Busy:
        logPrint(L"QXUninstallControl::uninstall, another uninstall of %s is running (process %d); this one ends.",
                 m_core->path().c_str(), static_cast<int>(lock.holder()));
        if (mode == RunMode::Interactive || mode == RunMode::Removal)
            bringToFront(lock.holder());
        break;
    case QXUninstallLock::Result::Failed:
        logPrint(L"QXUninstallControl::uninstall, the uninstall lock %s cannot be taken, last error is %d; this "
                 L"one ends.",
                 lock.name().c_str(), static_cast<int>(lock.error()));
        break;
    }
    m_exitCode = kExitAlreadyRunning;
    return false;
}

void QXUninstallControl::checkProduct()
{
    // The prompt hid itself before asking; without a check nothing would ever show it again
    // or end the process, so it is closed as a refused relocation leaves it.
    if (!m_core->checkProduct()) {
        m_exitCode = kExitFailed;
        m_ui->promptClose();
    }
}

void QXUninstallControl::_initPath()
{
    const std::wstring folder = moduleFolder();
    logPrint(L"QXUninstallControl::_initPath, current path is : %s", folder.c_str());
    m_core->setPath(folder);
}

void QXUninstallControl::onProductRunning()
{
    m_ui->promptRetry(L"请退出QX，再进行卸载");
}

void QXUninstallControl::onReadyToUninstall()
{
    m_ui->promptClose();
    m_exitCode = m_core->prepareUninstall() ? kExitRemoved : kExitFailed;
}

void QXUninstallControl::onProgress(const std::wstring& file, int done, int total)
{
    // Paced by time, not per file (see QXProgressPacer): the bar still fills visibly and the
    // window's queue is never flooded, while a large product costs no pause per file.
    const QXProgressPacer::Step step = m_pacer.step(done, total, QXProgressPacer::steadyNowUs());
    if (step.waitMs > 0)
        Sleep(step.waitMs);
    if (step.post)
        m_ui->postProgress(file, done, total);
}

void QXUninstallControl::onNothingRemoved()
{
    // The registry entries and shortcuts belong to a product that is still there.
    m_ui->postFinished();
}

void QXUninstallControl::onFinished()
{
    // Still on the cleaner's thread; the UI is told last, after the registry and shortcut steps
    // have run.
    m_core->removeRegistry();
    m_core->removeShortcuts();
    m_ui->postFinished();
}
