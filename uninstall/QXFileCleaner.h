#pragma once

#include "uninstall/WorkerThread.h"

#include <string>

class QXUninstallObserver;

// Removes the product folder: runs the product's statistics and run programs, ends what
// still runs from the folder, then deletes every file and folder below it, reporting each
// step. Runs at most once per process and cannot be cancelled.
class QXFileCleaner : public WorkerThread {
public:
    // The total the progress reports are measured against, whatever the number of files.
    static constexpr int kProgressTotal = 200;

    QXFileCleaner() = default;
    ~QXFileCleaner() override;

    // Keeps the previous folder when `path` is empty.
    void setPath(const std::wstring& path);
    void setObserver(QXUninstallObserver* observer) { m_observer = observer; }

    const std::wstring& path() const { return m_path; }

    using WorkerThread::run;
    void run() override { execute(); }
    void execute();

private:
    void _setCurrentDirectory();
    void _notifyProgress(const std::wstring& file);
    void _startInstallstat();
    int _readProductInfo();
    void _startQXRun();
    void _killProductProcesses();
    void _deleteDirectory(const std::wstring& folder);

    std::wstring m_path;
    QXUninstallObserver* m_observer = nullptr;
    // Steps reported so far; touched only by the thread that runs `execute`.
    int m_progress = 0;
};
