#pragma once

#include "uninstall/WorkerThread.h"

#include <atomic>
#include <string>

class QXUninstallObserver;

// Looks for the product's "QX.exe" running from the product folder before an interactive
// uninstall goes on. While it runs, it tells the observer and waits for a retry or a stop;
// once it is gone, it tells the observer to go on.
class QXProcessChecker : public WorkerThread {
public:
    QXProcessChecker() = default;
    ~QXProcessChecker() override;

    // The product folder, ending in a backslash.
    void setPath(const std::wstring& path) { m_path = path; }
    void setObserver(QXUninstallObserver* observer) { m_observer = observer; }
    // Wakes a check that waits after reporting a running product, so that it looks again.
    void requestRetry() { m_retryRequested = true; }

    const std::wstring& path() const { return m_path; }

    using WorkerThread::run;
    void run() override { checkAndNotify(); }
    void checkAndNotify();
    // True when "QX.exe" (exactly that file name) runs from `path`.
    bool isProductRunning() const;
    // True when the uninstall may go on, false when the wait was stopped.
    bool waitUntilProductClosed();

private:
    std::atomic<bool> m_retryRequested{false};
    std::wstring m_path;
    QXUninstallObserver* m_observer = nullptr;
};
