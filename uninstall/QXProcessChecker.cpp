#include "uninstall/QXProcessChecker.h"

#include "uninstall/QXPaths.h"
#include "uninstall/QXUninstallObserver.h"

QXProcessChecker::~QXProcessChecker()
{
    // Done here because the thread uses this class's members and its `run` override, which are
    // gone once this destructor has finished.
    stop();
}

void QXProcessChecker::checkAndNotify()
{
    if (waitUntilProductClosed() && m_observer)
        m_observer->onReadyToUninstall();
}

bool QXProcessChecker::isProductRunning() const
{
    const std::wstring product = m_path + L"QX.exe";
    bool running = false;
    forEachProcess([&](const QXProcessEntry& process) {
        // Only a process whose file name is exactly "QX.exe" has its modules read.
        if (process.exeName() == L"QX.exe" && asciiEqualNoCase(process.exePath(), product))
            running = true;
        return !running;
    });
    return running;
}

bool QXProcessChecker::waitUntilProductClosed()
{
    if (!m_observer)
        return true;
    while (isProductRunning()) {
        // Cleared before the observer is told, so that a retry given in answer to that call is not
        // lost.
        m_retryRequested = false;
        m_observer->onProductRunning();
        while (!m_retryRequested && !isStopRequested())
            Sleep(10);
        if (isStopRequested())
            return false;
    }
    return true;
}
