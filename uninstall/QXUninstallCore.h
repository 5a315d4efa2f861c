#pragma once

#include "uninstall/QXFileCleaner.h"
#include "uninstall/QXProcessChecker.h"
#include "uninstall/QXUninstallLock.h"

#include <string>

class QXUninstallObserver;

// Holds the product folder and performs the uninstall's system-wide steps: relocating the
// uninstaller so that the product folder can be emptied, and removing the product's
// registry entries and shortcuts. Owns the two workers and joins them when destroyed.
class QXUninstallCore {
public:
    // `observer` is given to both workers; it must outlive the core.
    explicit QXUninstallCore(QXUninstallObserver* observer);
    // Stops and joins the workers (stopWorkers).
    ~QXUninstallCore();
    QXUninstallCore(const QXUninstallCore&) = delete;
    QXUninstallCore& operator=(const QXUninstallCore&) = delete;

    // Stores `folder`, ending in a backslash.
    void setPath(const std::wstring& folder);
    // The silent modes report nothing: both workers lose their observer.
    void setSilent();
    // Starts the product check in the background, or wakes a check that waits after
    // reporting a running product. False (and logged) when the check's thread cannot start.
    bool checkProduct();
    void runCleaner(WorkerThread::Background background);
    // Asks both workers to stop and waits for the checker, then the cleaner. A worker busy in
    // an observer call (a relocation, the last report) finishes it first, so the owner of the
    // core and of the observer calls this while both are still whole. Safe to call again.
    void stopWorkers();
    // Copies the running executable to a new GUID-named folder under the user's relocation
    // folder and starts the copy with the removal options and the product folder, handing
    // it the uninstall lock when this process holds it. True when the copy runs.
    bool prepareUninstall();
    // The product's per-user registry entries; keys that still have subkeys stay.
    void removeRegistry();
    // The product's shortcuts on the desktop and in the Start menu, for this user only.
    void removeShortcuts();

    bool isSilent() const { return m_silent; }
    const std::wstring& path() const { return m_path; }
    const QXProcessChecker& checker() const { return m_checker; }
    const QXFileCleaner& cleaner() const { return m_cleaner; }
    QXUninstallLock& lock() { return m_lock; }
    // "<user data folder>setup\uninstall\": one subfolder per relocation.
    static std::wstring relocationFolder();

private:
    bool m_silent = false;
    std::wstring m_path;
    QXFileCleaner m_cleaner;
    QXProcessChecker m_checker;
    QXUninstallLock m_lock;
};
