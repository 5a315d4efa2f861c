#include "uninstall/QXUninstallControl.h"

#include "uninstall/QXCommandLine.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXProgressPacer.h"
#include "uninstall/QXUninstallCore.h"
#include "uninstall/QXUninstallUI.h"
#include "uninstall/SetupLog.h"

#include <shlwapi.h>

#include <chrono>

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
    if (pathIsValid && commandLine.hasOption(L"-silencedelete")) {
        if (folder)
            *folder = path;
        return RunMode::SilentRemoval;
    }
    return RunMode::Interactive;
}

int QXUninstallControl::uninstall()
{
    std::wstring folder;
    const RunMode mode = chooseRunMode(QXCommandLine(GetCommandLineW()), &folder);
    if (mode == RunMode::Removal || mode == RunMode::SilentRemoval)
        m_core->setPath(folder);
    logPrint(L"QXUninstallControl::uninstall, run model is %d.", static_cast<int>(mode));

    switch (mode) {
    case RunMode::Interactive:
        _initPath();
        m_ui->showPrompt();
        break;
    case RunMode::Silent:
        _initPath();
        m_core->setSilent();
        m_core->prepareUninstall();
        PostQuitMessage(0);
        break;
    case RunMode::Removal:
        m_ui->showProgress();
        m_core->runCleaner(WorkerThread::Background::Yes);
        break;
    case RunMode::SilentRemoval:
        m_core->setSilent();
        m_core->runCleaner(WorkerThread::Background::No);
        PostQuitMessage(0);
        break;
    }
    return 0;
}

void QXUninstallControl::checkProduct()
{
    // The prompt hid itself before asking; without a check nothing would ever show it again
    // or end the process, so it is closed as a refused relocation leaves it.
    if (!m_core->checkProduct())
        m_ui->promptClose();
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
    m_core->prepareUninstall();
}

void QXUninstallControl::onProgress(const std::wstring& file, int done, int total)
{
    // Paced by time, not per file (see QXProgressPacer): the bar still fills visibly and the
    // window's queue is never flooded, while a large product costs no pause per file.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const QXProgressPacer::Step step =
        m_pacer.step(done, total, std::chrono::duration_cast<std::chrono::microseconds>(now).count());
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
    m_core->removeRegistry();
    m_core->removeShortcuts();
    m_ui->postFinished();
}
