#include "uninstall/QXTreeRemover.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXPaths.h"
#include "uninstall/SetupLog.h"

#include <atomic>
#include <vector>

namespace {

// The NT status of the calling thread's last failed call; it tells a file that cannot be
// deleted because it is mapped as an image from one that is read-only, both of which the
// Win32 error code calls "access denied". Looked up once, so that the executable imports
// nothing from ntdll.dll itself.
LONG lastNtStatus()
{
    using RtlGetLastNtStatusFunction = LONG(NTAPI*)();
    static const auto function = reinterpret_cast<RtlGetLastNtStatusFunction>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus"));
    return function ? function() : 0;
}

constexpr LONG kStatusCannotDelete = static_cast<LONG>(0xC0000121);

// The POSIX-semantics disposition of Windows 10 (the name goes at once, even while another
// process still has the file open), declared here because the headers offer it only to
// programs that require Windows 10.
constexpr int kFileDispositionInfoEx = 21;
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
struct DispositionInfoEx {
    DWORD flags;
};

std::atomic<bool> g_posixDispositionUnavailable{false};

bool isUnsupported(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// Deletes one file through a single handle: opened for deletion (the link itself, never its
// target) and marked for deletion where the system has the POSIX disposition, else opened
// with delete-on-close. Returns 0 or the system error code, and the NT status in `status`.
// The file is gone once `opened` is closed.
DWORD deleteFileNow(const std::wstring& path, LONG* status, KmScopedKernelHandle* opened)
{
    constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    *status = 0;
    const bool posix = !g_posixDispositionUnavailable.load(std::memory_order_relaxed);
    KmScopedKernelHandle file(CreateFileW(path.c_str(), DELETE, kSharing, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | (posix ? 0 : FILE_FLAG_DELETE_ON_CLOSE), nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        *status = lastNtStatus();
        return error;
    }
    if (posix) {
        DispositionInfoEx disposition{kDispositionDelete | kDispositionPosixSemantics};
        if (!SetFileInformationByHandle(file.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileDispositionInfoEx),
                                        &disposition, sizeof disposition)) {
            DWORD error = GetLastError();
            if (!isUnsupported(error)) {
                *status = lastNtStatus();
                return error;
            }
            // Before Windows 10, on other file systems, and under Wine: the classic
            // disposition, and from the next file on delete-on-close, which needs no second
            // call.
            g_posixDispositionUnavailable = true;
            FILE_DISPOSITION_INFO classic = {TRUE};
            if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &classic, sizeof classic)) {
                error = GetLastError();
                *status = lastNtStatus();
                return error;
            }
        }
    }
    *opened = std::move(file);
    return ERROR_SUCCESS;
}

// A file that is in use now, and that a restart therefore frees: open by another program
// without delete sharing, or mapped as the image of a running program. A read-only file is
// refused with the same status as a mapped image; it stays as it is.
bool isInUse(DWORD error, LONG status, DWORD attributes)
{
    if (error == ERROR_SHARING_VIOLATION)
        return true;
    return error == ERROR_ACCESS_DENIED && status == kStatusCannotDelete && !(attributes & FILE_ATTRIBUTE_READONLY);
}

} // namespace

struct QXTreeRemover::Frame {
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };
    std::vector<Entry> entries;
    size_t next = 0;
    std::wstring name;        // the folder's name in its parent
    size_t displayLength = 0; // length of the parent's display path
    bool keeps = false;       // something stays that is not scheduled for a restart
    bool scheduled = false;   // something was scheduled for a restart
};

QXTreeRemover::QXTreeRemover(QXFolderChain& chain, std::wstring displayFolder, Reporting reporting)
    : m_chain(chain), m_displayFolder(withTrailingBackslash(displayFolder)), m_reporting(reporting)
{
    // Looked up now, so that the lookup never runs between a failure and the reading of its
    // status.
    lastNtStatus();
}

void QXTreeRemover::run()
{
    m_counts = Counts();
    std::wstring display = m_displayFolder;
    std::vector<Frame> work(1);
    _list(work.back(), display);
    while (!work.empty()) {
        Frame& top = work.back();
        if (top.next == top.entries.size()) {
            if (work.size() == 1) {
                m_keepsOnlyScheduled = !top.keeps && top.scheduled;
                m_closer.flush();
                break;
            }
            const Frame done = std::move(top);
            work.pop_back();
            m_chain.pop();
            display.resize(done.displayLength);
            _finishFolder(work.back(), done, display + done.name);
            continue;
        }
        // A copy: pushing a frame below would move the entry.
        const Frame::Entry entry = top.entries[top.next++];
        const std::wstring entryDisplay = display + entry.name;
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            _deleteFile(top, entry.name, entry.attributes, entryDisplay);
            continue;
        }
        if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            _removeLink(top, entry.name, entryDisplay);
            continue;
        }
        if (!m_chain.pinChild(entry.name, QXFolderChain::Creation::No, entry.attributes)) {
            // It turned into a link since it was listed, or it cannot be opened.
            if (m_chain.status() == QXFolderChain::Status::Link) {
                _removeLink(top, entry.name, entryDisplay);
            } else {
                if (m_reporting == Reporting::Logged)
                    logPrint(L"list directory %s fail, last error is %d", entryDisplay.c_str(),
                             static_cast<int>(m_chain.error()));
                top.keeps = true;
            }
            continue;
        }
        Frame child;
        child.name = entry.name;
        child.displayLength = display.size();
        display += entry.name + L'\\';
        work.push_back(std::move(child));
        _list(work.back(), display);
    }
}

void QXTreeRemover::_list(Frame& frame, const std::wstring& display)
{
    DWORD error = ERROR_SUCCESS;
    const bool listed = forEachFolderEntry(
        m_chain.folder(),
        [&](const WIN32_FIND_DATAW& entry) { frame.entries.push_back({entry.cFileName, entry.dwFileAttributes}); },
        &error);
    // A folder without even "." and ".." (a volume root) is empty, not unreadable.
    if (listed || error == ERROR_FILE_NOT_FOUND)
        return;
    if (m_reporting == Reporting::Logged)
        logPrint(L"list directory %s fail, last error is %d", withoutTrailingBackslash(display).c_str(),
                 static_cast<int>(error));
    frame.keeps = true;
}

void QXTreeRemover::_removeLink(Frame& frame, const std::wstring& name, const std::wstring& display)
{
    // RemoveDirectoryW removes a junction or directory link itself, never what it points to.
    const std::wstring path = m_chain.folder() + name;
    if (RemoveDirectoryW(path.c_str())) {
        if (m_reporting == Reporting::Logged)
            logPrint(L"remove link %s success", display.c_str());
        return;
    }
    if (m_reporting == Reporting::Logged)
        logPrint(L"remove link %s fail, last error is %d", display.c_str(), static_cast<int>(GetLastError()));
    frame.keeps = true;
}

void QXTreeRemover::_deleteFile(Frame& frame, const std::wstring& name, DWORD attributes, const std::wstring& display)
{
    const std::wstring path = m_chain.folder() + name;
    LONG status = 0;
    KmScopedKernelHandle opened;
    const DWORD error = deleteFileNow(path, &status, &opened);
    m_closer.close(std::move(opened));
    const bool logged = m_reporting == Reporting::Logged;
    if (error == ERROR_SUCCESS) {
        ++m_counts.deleted;
        if (logged)
            logPrint(L"delete file %s success", display.c_str());
    } else {
        ++m_counts.notDeleted;
        if (logged)
            logPrint(L"delete file %s fail, last error is %d", display.c_str(), static_cast<int>(error));
        if (logged && isInUse(error, status, attributes)) {
            if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
                logPrint(L"delete file %s scheduled at restart", display.c_str());
                ++m_counts.scheduled;
                frame.scheduled = true;
            } else {
                logPrint(L"delete file %s at restart fail, last error is %d", display.c_str(),
                         static_cast<int>(GetLastError()));
                frame.keeps = true;
            }
        } else {
            frame.keeps = true;
        }
    }
    if (m_fileDone)
        m_fileDone(display);
}

void QXTreeRemover::_finishFolder(Frame& parent, const Frame& folder, const std::wstring& display)
{
    // Nothing is logged for a subfolder that cannot be removed: the files that keep it are.
    m_closer.flush();
    const std::wstring path = m_chain.folder() + folder.name;
    if (RemoveDirectoryW(path.c_str()))
        return;
    if (m_reporting == Reporting::Logged && !folder.keeps && folder.scheduled &&
        scheduleFolderAtRestart(path, display)) {
        ++m_counts.scheduled;
        parent.scheduled = true;
        return;
    }
    parent.keeps = true;
}

bool QXTreeRemover::scheduleFolderAtRestart(const std::wstring& path, const std::wstring& display)
{
    // The list of deletions at restart is worked through in order; a folder is scheduled
    // after everything in it, so it is empty by the time its turn comes.
    if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        logPrint(L"remove directory %s scheduled at restart", display.c_str());
        return true;
    }
    logPrint(L"remove directory %s at restart fail, last error is %d", display.c_str(),
             static_cast<int>(GetLastError()));
    return false;
}
