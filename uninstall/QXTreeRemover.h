#pragma once

#include "uninstall/QXHandleCloser.h"

#include <windows.h>

#include <functional>
#include <string>

class QXFolderChain;

// Removes everything below one folder: each folder is listed, its files are deleted and its
// subfolders emptied and removed, depth first and in the order the file system lists them.
// The depth comes from outside (the product folder, the user-writable relocation folder), so
// the walk keeps its place in an explicit work list instead of calling itself per level: a
// tree thousands of levels deep needs no more stack than a flat one.
//
// The folder being emptied is the one a QXFolderChain holds last. Each subfolder is held in
// that chain while it is emptied, so no folder on the way can be swapped for a link between
// its listing and its removal, and a subfolder that is a link or another reparse point is
// never entered: only the link itself is removed.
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
    void setFileDone(std::function<void(const std::wstring& file)> fileDone) { m_fileDone = std::move(fileDone); }

    // Empties the folder; the folder itself stays, held by the chain as before.
    void run();

    const Counts& counts() const { return m_counts; }
    // True when something in the folder was scheduled for deletion at restart and nothing
    // else stays, so that the folder itself can follow it there.
    bool keepsOnlyScheduled() const { return m_keepsOnlyScheduled; }

    // Schedules a folder below the product folder (or the product folder itself) for removal
    // at the next restart, with its log line; `path` is its extended path. Returns whether it
    // was scheduled.
    static bool scheduleFolderAtRestart(const std::wstring& path, const std::wstring& display);

private:
    struct Frame;

    void _list(Frame& frame, const std::wstring& display);
    void _removeLink(Frame& frame, const std::wstring& name, const std::wstring& display);
    void _deleteFile(Frame& frame, const std::wstring& name, DWORD attributes, const std::wstring& display);
    void _finishFolder(Frame& parent, const Frame& folder, const std::wstring& display);

    QXFolderChain& m_chain;
    // Deleted files' handles are closed (and the files thereby deleted) on a second thread.
    QXHandleCloser m_closer;
    std::wstring m_displayFolder;
    Reporting m_reporting;
    std::function<void(const std::wstring& file)> m_fileDone;
    Counts m_counts;
    bool m_keepsOnlyScheduled = false;
};
