#pragma once

#include "uninstall/QXFolderChain.h"
#include "uninstall/QXRemovalOutcome.h"
#include "uninstall/QXTreeRemover.h"
#include "uninstall/WorkerThread.h"

#include <string>

class QXUninstallObserver;

// Removes the product folder: runs the product's statistics and run programs, ends what
// still runs from the folder, then deletes every file and folder below it, reporting each
// step. Runs at most once per process and cannot be cancelled.
//
// The folder is outside input and this program runs elevated: before anything runs it is
// checked (QXFolderGuard) and then held open, with every folder above it, until the
// removal ends, so that what is removed is what was checked.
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
    // What the last `execute` came to; NotRun before it has ended.
    QXRemovalOutcome outcome() const;

    using WorkerThread::run;
    void run() override { execute(); }
    void execute();

private:
    void _setCurrentDirectory();
    void _notifyProgress(const std::wstring& file);
    void _startInstallstat();
    int _readProductInfo();
    void _startQXRun();
    // True when the held folder holds the product's uninstall.exe, QX.exe or version folder.
    bool _isInstallation();
    void _startHelper(const wchar_t* name, const std::wstring& parameters);
    void _killProductProcesses();
    void _deleteDirectory(const std::wstring& folder);
    void _removeProductFolder();

    std::wstring m_path;
    // The product folder and the folders above it, held from the check to the end.
    QXFolderChain m_folders;
    // What the removal below the product folder did, for its result line.
    QXTreeRemover::Counts m_counts;
    bool m_keepsOnlyScheduled = false;
    // How `execute` ended, for `outcome`.
    bool m_refused = false;
    bool m_finished = false;
    bool m_productFolderRemoved = false;
    bool m_productFolderScheduled = false;
    QXUninstallObserver* m_observer = nullptr;
    // Steps reported so far; touched only by the thread that runs `execute`.
    int m_progress = 0;
};
