/*
 * Finds a running product through process and module snapshots and holds its own thread back until
 * the product is gone. The thread alternates between a look at the processes and a wait, which
 * other threads end through the retry flag or the stop request.
 */
#include "uninstall/QXProcessChecker.h"

#include "uninstall/QXPaths.h"
#include "uninstall/QXUninstallObserver.h"
#include "uninstall/ScopedHandles.h"

#include <tlhelp32.h>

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
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.isValid())
        return false;
    const std::wstring product = m_path + L"QX.exe";
    PROCESSENTRY32W process = {};
    process.dwSize = sizeof process;
    for (BOOL more = Process32FirstW(snapshot.get(), &process); more;
         more = Process32NextW(snapshot.get(), &process)) {
        if (std::wstring(process.szExeFile) != L"QX.exe")
            continue;
        ScopedHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32,
                                                      process.th32ProcessID));
        // A process that has ended or denies access is passed over as not being the product.
        if (!modules.isValid())
            continue;
        MODULEENTRY32W module = {};
        module.dwSize = sizeof module;
        // The first module of a process is its executable, so one entry gives the full path.
        if (Module32FirstW(modules.get(), &module) && asciiEqualNoCase(module.szExePath, product))
            return true;
    }
    return false;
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
