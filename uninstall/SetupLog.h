#pragma once

#include "uninstall/PlainFile.h"
#include "uninstall/SharedSpinLock.h"
#include "uninstall/ThreadLock.h"

#include <atomic>
#include <string>

// The per-user log of the installer family: "<roaming AppData>\kelmora\qx\setup\<name>",
// UTF-16LE with a byte-order mark, one "[yyyy-mm-dd hh:mm:ss] text\r\n" line per event.
//
// Several writers may share the file at once: the threads of one process and, during a
// relocation, the first uninstaller and its copy. Every line is one write, under a lock
// shared by name with every writer of the file, on a handle opened for appending only, so
// each lands whole at the end of the file and none overwrites another. The size check that
// empties a log above 1 MiB runs once per process, when the file is first opened, under the
// same lock. A lock whose holder is stuck is waited for once; after that the run writes
// without waiting for it.
//
// The log's folders and the file are writable by the user while this program runs
// elevated. The folders below the log's base are created one level at a time and held
// while the file is opened, and the file is opened as itself (a link is not followed) and
// then checked on the open handle: when anything but an ordinary file is there, or a link
// is on the way, the run writes no log at all rather than write or cut what it points to.
class SetupLog {
public:
    static constexpr int64_t kMaxAppendSize = 1048576;
    // Longest stamped line, in UTF-16 code units; longer lines are cut (and lose "\r\n").
    static constexpr size_t kMaxLineLength = 2046;

    // The process-wide log in the user's roaming application-data folder.
    SetupLog();
    // A log in `folder` (which ends in a backslash), for programs that keep it elsewhere;
    // the folder itself is trusted as it is.
    explicit SetupLog(std::wstring folder);
    // A log in `base` followed by `ownFolders` ("kelmora\qx\setup\"): the own folders are
    // created when missing and must not be links.
    SetupLog(std::wstring base, std::wstring ownFolders);
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;

    // The log every component writes to, created on first use and closed at process exit.
    static SetupLog& instance();
    // The name of the lock that every writer of the log file at `path` shares.
    static std::wstring lockNameFor(const std::wstring& path);

    // Selects the file name inside the log folder; ignored once the file has been opened.
    void setFileName(const std::wstring& name);
    // Stamps `text` with the local time and appends it as one line; a line that cannot be
    // written is dropped and the next line tries to open the file again.
    void writeLine(const std::wstring& text);

    const std::wstring& path() const { return m_path; }
    const std::wstring& folder() const { return m_folder; }
    bool isOpened() const { return m_opened; }
    // True when the log's path or a folder on its way held something this run must not
    // write through; nothing is written for the rest of the run.
    bool isRefused() const { return m_refused; }

private:
    void _open();
    // How long the next line may wait for the shared lock, and what its wait showed.
    DWORD _lockWait() const;
    void _noteLockResult(bool locked, DWORD waited);

    PlainFile m_file;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_lockTimedOut{false};
    std::wstring m_path;
    std::wstring m_folder;
    std::wstring m_base;
    std::wstring m_ownFolders;
    std::wstring m_name;
    ThreadLock m_openLock;
    SharedSpinLock m_writeLock; // shared by every writer of m_path
};

// Selects the log file name of the process-wide log ("setupV2.log" until called).
void logSetFileName(const std::wstring& name);
// Formats with the wide printf conventions of the C runtime (%s takes a wide string) and
// writes one line to the process-wide log; a result above 2046 characters is cut.
void logPrint(const wchar_t* format, ...);
