#pragma once

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXHandleCloser.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class QXFolderChain;

// Removes everything below one folder: each folder is listed, its files are deleted and its
// subfolders emptied and removed, depth first and in the order the file system lists them.
// The depth comes from outside (the product folder, the user-writable relocation folder), so
// the walk keeps its place in an explicit work list instead of calling itself per level: a
// tree thousands of levels deep needs no more stack than a flat one.
//
// The folder being emptied is the one a QXFolderChain holds last. Each entry is opened
// relative to the held folder's handle, as itself (never through a link), and what it is comes
// from that handle, never from the listing: a subfolder is held in the chain while it is
// emptied, so no folder on the way can be swapped for a link between its listing and its
// removal; a link or other reparse point is never entered, and is removed as itself or left
// alone; files and folders are deleted through the handle that was checked.
//
// Files in use are left for the next restart (Logged only), in a way that no later swap of
// the product's folders can redirect: a file the system lets be moved (a running program's
// image) goes into a folder made for the purpose at the volume root that only administrators
// can change, and is scheduled there; a file another program holds without delete sharing
// cannot move, so the folders that keep it get permissions only administrators can change
// before it is scheduled where it is. Nothing is scheduled until the walk ends, and then only
// what is still there.
class QXTreeRemover {
public:
    enum class Reporting {
        Quiet,  // failures ignored and nothing logged (the relocation folder)
        Logged, // a log line per file, link and unlistable folder; files in use and the
                // folders they keep are scheduled for deletion at the next restart
    };
    struct Counts {
        int deleted = 0;    // files deleted
        int notDeleted = 0; // files that stay (scheduled ones included)
        int scheduled = 0;  // files and folders scheduled for deletion at restart
    };

    // `displayFolder` is how log lines and progress reports name the folder (the spelling
    // the user gave), ending in a backslash.
    QXTreeRemover(QXFolderChain& chain, std::wstring displayFolder, Reporting reporting);
    QXTreeRemover(const QXTreeRemover&) = delete;
    QXTreeRemover& operator=(const QXTreeRemover&) = delete;

    // Called after each file, deleted or not, with its display path.
    void setFileDone(std::function<void(const std::wstring& file)> fileDone)
    {
        m_fileDone = std::move(fileDone);
    }

    // Empties the folder; the folder itself stays, held by the chain as before.
    void run();

    const Counts& counts() const { return m_counts; }
    // True when something in the folder was scheduled for deletion at restart and nothing
    // else stays, so that the folder itself can follow it there.
    bool keepsOnlyScheduled() const { return m_keepsOnlyScheduled; }

    // Schedules a folder below the product folder (or the product folder itself) for removal
    // at the next restart, with its log line; `path` is its extended path. Returns whether it
    // was scheduled. Nothing is scheduled for a folder that is gone.
    static bool scheduleFolderAtRestart(const std::wstring& path, const std::wstring& display);

private:
    struct Frame;
    struct Pending {
        std::wstring path;    // extended path
        std::wstring display; // as the log names it
        bool isFolder;
    };

    void _list(Frame& frame, const std::wstring& display);
    // Handles one entry of the folder held last; true when it is a folder now held in the
    // chain, to be emptied next.
    bool _visit(Frame& frame, const std::wstring& name, const std::wstring& display);
    void _removeLink(Frame& frame, KmScopedKernelHandle entry, bool canDelete, const std::wstring& display);
    void _leaveLink(Frame& frame, DWORD attributes, const std::wstring& display);
    void _deleteFile(Frame& frame, KmScopedKernelHandle entry, bool canDelete, DWORD attributes,
                     const std::wstring& name, const std::wstring& display);
    // Counts, logs and reports a file marked for deletion; it goes when `entry` is closed.
    void _fileDeleted(KmScopedKernelHandle entry, const std::wstring& display);
    bool _moveForRestart(HANDLE entry, const std::wstring& display);
    void _finishFolder(Frame& parent, const Frame& folder, const std::wstring& display);
    void _scheduleAtRestart();

    QXFolderChain& m_chain;
    // Deleted files' handles are closed (and the files thereby deleted) on a second thread.
    QXHandleCloser m_closer;
    std::wstring m_displayFolder;
    Reporting m_reporting;
    std::function<void(const std::wstring& file)> m_fileDone;
    Counts m_counts;
    bool m_keepsOnlyScheduled = false;
    std::vector<Pending> m_pending;
    // The folder that files in use are moved into, made on first need.
    KmScopedKernelHandle m_restartFolder;
    std::wstring m_restartFolderPath;
    int m_moved = 0;
};
