#include "uninstall/QXTreeRemover.h"

#include "gui/core/KmScopedHandle.h"
#include "uninstall/QXFolderChain.h"
#include "uninstall/QXNtFile.h"
#include "uninstall/QXPaths.h"
#include "uninstall/SetupLog.h"

#include <objbase.h>
#include <sddl.h>

#include <atomic>
#include <vector>

namespace {

// Each entry is opened once, for what may follow: first as a file, for deletion, which says
// at once that it is a folder if it is one (nothing else need be asked of a file that goes);
// a folder then for deletion and listing. Without delete sharing, nobody can rename or remove
// the entry between its check and its deletion, and a folder opened so is held as the chain
// holds its folders.
constexpr ACCESS_MASK kFileAccess = DELETE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kEntryAccess = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
constexpr ULONG kEntrySharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr LONG kStatusFileIsADirectory = static_cast<LONG>(0xC00000BA);
constexpr ACCESS_MASK kHoldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;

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
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED
        || error == ERROR_INVALID_FUNCTION;
}

// Marks the open file `file` for deletion: with the POSIX disposition where the system has
// it, else the classic one. Returns 0 or the system error code, and the NT status in `status`.
// The file is gone once its handle is closed.
DWORD markForDeletion(HANDLE file, LONG* status)
{
    *status = 0;
    if (!g_posixDispositionUnavailable.load(std::memory_order_relaxed)) {
        DispositionInfoEx disposition{kDispositionDelete | kDispositionPosixSemantics};
        if (SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileDispositionInfoEx),
                                       &disposition, sizeof disposition))
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        if (!isUnsupported(error)) {
            *status = QXNtFile::lastStatus();
            return error;
        }
        // Before Windows 10, on other file systems, and under Wine: the classic disposition
        // from now on.
        g_posixDispositionUnavailable = true;
    }
    FILE_DISPOSITION_INFO classic = {TRUE};
    if (SetFileInformationByHandle(file, FileDispositionInfo, &classic, sizeof classic))
        return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    *status = QXNtFile::lastStatus();
    return error;
}

// A file that is in use now, and that a restart therefore frees: open by another program
// without delete sharing, or mapped as the image of a running program. A read-only file is
// refused with the same status as a mapped image; it stays as it is.
bool isInUse(DWORD error, LONG status, DWORD attributes)
{
    if (error == ERROR_SHARING_VIOLATION)
        return true;
    return error == ERROR_ACCESS_DENIED && status == QXNtFile::kStatusCannotDelete
        && !(attributes & FILE_ATTRIBUTE_READONLY);
}

// The attributes of an open entry, from the handle itself; INVALID_FILE_ATTRIBUTES when they
// cannot be read.
DWORD attributesOf(HANDLE entry)
{
    FILE_ATTRIBUTE_TAG_INFO information = {};
    if (!GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &information, sizeof information))
        return INVALID_FILE_ATTRIBUTES;
    return information.FileAttributes;
}

// Only the system and the administrators: the folder that files in use wait in for the
// restart. It is new, at the volume root, and its permissions are its own.
constexpr wchar_t kRestartFolderPermissions[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

} // namespace

struct QXTreeRemover::Frame {
    std::vector<std::wstring> names;
    size_t next = 0;
    std::wstring name;        // the folder's name in its parent
    size_t displayLength = 0; // length of the parent's display path
    bool keeps = false;       // something stays that is not scheduled for a restart
    bool scheduled = false;   // something stays that is scheduled for a restart
};

QXTreeRemover::QXTreeRemover(QXFolderChain& chain, std::wstring displayFolder, Reporting reporting)
    : m_chain(chain)
    , m_displayFolder(withTrailingBackslash(displayFolder))
    , m_reporting(reporting)
{
    // Looked up now, so that the lookup never runs between a failure and the reading of its
    // status.
    QXNtFile::lastStatus();
}

void QXTreeRemover::run()
{
    m_counts = Counts();
    m_pending.clear();
    std::wstring display = m_displayFolder;
    std::vector<Frame> work(1);
    _list(work.back(), display);
    while (!work.empty()) {
        Frame& top = work.back();
        if (top.next == top.names.size()) {
            if (work.size() == 1) {
                m_closer.flush();
                m_keepsOnlyScheduled = !top.keeps && top.scheduled;
                _scheduleAtRestart();
                break;
            }
            const Frame done = std::move(top);
            work.pop_back();
            display.resize(done.displayLength);
            _finishFolder(work.back(), done, display + done.name);
            continue;
        }
        // A copy: pushing a frame below would move the name.
        const std::wstring name = top.names[top.next++];
        const std::wstring entryDisplay = display + name;
        if (!_visit(top, name, entryDisplay))
            continue;
        Frame child;
        child.name = name;
        child.displayLength = display.size();
        display += name + L'\\';
        work.push_back(std::move(child));
        _list(work.back(), display);
    }
}

void QXTreeRemover::_list(Frame& frame, const std::wstring& display)
{
    DWORD error = ERROR_SUCCESS;
    if (QXNtFile::listNames(m_chain.handle(), &frame.names, &error))
        return;
    if (m_reporting == Reporting::Logged)
        logPrint(L"list directory %s fail, last error is %d", withoutTrailingBackslash(display).c_str(),
                 static_cast<int>(error));
    frame.keeps = true;
}

bool QXTreeRemover::_visit(Frame& frame, const std::wstring& name, const std::wstring& display)
{
    const bool logged = m_reporting == Reporting::Logged;
    KmScopedKernelHandle entry;
    bool canDelete = true;
    // Where handles show links and the system has no POSIX disposition, the file is opened
    // with delete-on-close, which needs no second call: opened as itself, whatever it is goes
    // as itself. Where handles hide links, it must first be seen to be where it is named.
    const bool deleteOnOpen = !m_chain.linksHidden()
        && g_posixDispositionUnavailable.load(std::memory_order_relaxed);
    LONG status = QXNtFile::openChild(
        m_chain.handle(), name, kFileAccess, kEntrySharing,
        QXNtFile::kNonDirectoryFile | (deleteOnOpen ? QXNtFile::kDeleteOnClose : 0), &entry);
    if (status >= 0) {
        // A file, or a file link, which goes as itself; where the volume's handles hide links,
        // a link opened its target, which stays.
        if (deleteOnOpen)
            _fileDeleted(std::move(entry), display);
        else if (!m_chain.isWhereNamed(entry.get(), name))
            _leaveLink(frame, 0, display);
        else
            _deleteFile(frame, std::move(entry), true, INVALID_FILE_ATTRIBUTES, name, display);
        return false;
    }
    if (deleteOnOpen && status != kStatusFileIsADirectory && status != QXNtFile::kStatusObjectNameNotFound) {
        // Refused with delete-on-close (read-only, a running program's image, in use): opened
        // again without it, so that the reason is learnt as for any other file.
        status = QXNtFile::openChild(m_chain.handle(), name, kFileAccess, kEntrySharing,
                                     QXNtFile::kNonDirectoryFile, &entry);
        if (status >= 0) {
            _deleteFile(frame, std::move(entry), true, INVALID_FILE_ATTRIBUTES, name, display);
            return false;
        }
    }
    if (status == kStatusFileIsADirectory)
        status = QXNtFile::openChild(m_chain.handle(), name, kEntryAccess, kEntrySharing,
                                     QXNtFile::kDirectoryFile, &entry);
    if (status == QXNtFile::kStatusSharingViolation) {
        // Another program has it open without delete sharing: it cannot go now. Opened to read
        // its attributes only (which takes no part in sharing), to learn what it is.
        canDelete = false;
        status = QXNtFile::openChild(m_chain.handle(), name, FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, &entry);
    }
    const DWORD attributes = status >= 0 ? attributesOf(entry.get()) : INVALID_FILE_ATTRIBUTES;
    if (status < 0 || attributes == INVALID_FILE_ATTRIBUTES) {
        // Gone since the listing: nothing to do, nothing to count.
        if (status == QXNtFile::kStatusObjectNameNotFound)
            return false;
        const DWORD error = status < 0 ? QXNtFile::errorOf(status) : GetLastError();
        ++m_counts.notDeleted;
        if (logged)
            logPrint(L"delete file %s fail, last error is %d", display.c_str(), static_cast<int>(error));
        frame.keeps = true;
        if (m_fileDone)
            m_fileDone(display);
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !m_chain.isWhereNamed(entry.get(), name)) {
        _leaveLink(frame, attributes, display);
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A file, or a file link, which goes as itself.
        _deleteFile(frame, std::move(entry), canDelete, attributes, name, display);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        _removeLink(frame, std::move(entry), canDelete, display);
        return false;
    }

    QXFileIdentity identity;
    if (!canDelete) {
        // Held for listing only; it can be removed later if whoever has it open lets it go.
        KmScopedKernelHandle hold;
        QXFileIdentity first;
        QXFolderChain::identityOfHandle(entry.get(), &first, nullptr);
        status = QXNtFile::openChild(m_chain.handle(), name, kHoldAccess, kEntrySharing,
                                     QXNtFile::kDirectoryFile, &hold);
        if (status < 0 || !QXFolderChain::identityOfHandle(hold.get(), &identity, nullptr)
            || identity != first) {
            if (logged)
                logPrint(L"list directory %s fail, last error is %d", display.c_str(),
                         static_cast<int>(status < 0 ? QXNtFile::errorOf(status) : ERROR_FILE_INVALID));
            frame.keeps = true;
            return false;
        }
        entry = std::move(hold);
    } else if (!QXFolderChain::identityOfHandle(entry.get(), &identity, nullptr)) {
        if (logged)
            logPrint(L"list directory %s fail, last error is %d", display.c_str(),
                     static_cast<int>(GetLastError()));
        frame.keeps = true;
        return false;
    }
    m_chain.adopt(std::move(entry), identity, name, canDelete);
    return true;
}

void QXTreeRemover::_removeLink(Frame& frame, KmScopedKernelHandle entry, bool canDelete,
                                const std::wstring& display)
{
    // Opened as itself, a junction or directory link goes as itself: what it points to is
    // never reached.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (canDelete
        && SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        entry.reset();
        if (m_reporting == Reporting::Logged)
            logPrint(L"remove link %s success", display.c_str());
        return;
    }
    const DWORD error = canDelete ? GetLastError() : ERROR_SHARING_VIOLATION;
    if (m_reporting == Reporting::Logged)
        logPrint(L"remove link %s fail, last error is %d", display.c_str(), static_cast<int>(error));
    frame.keeps = true;
}

void QXTreeRemover::_leaveLink(Frame& frame, DWORD attributes, const std::wstring& display)
{
    // A link that this volume's handles do not show as one (a Unix link seen through Wine):
    // the handle leads to the target, so anything done through it would change the target.
    // It stays, and so do the folders that hold it.
    if (m_reporting == Reporting::Logged)
        logPrint(L"remove link %s fail, last error is %d", display.c_str(),
                 static_cast<int>(ERROR_NOT_SUPPORTED));
    frame.keeps = true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ++m_counts.notDeleted;
        if (m_fileDone)
            m_fileDone(display);
    }
}

void QXTreeRemover::_deleteFile(Frame& frame, KmScopedKernelHandle entry, bool canDelete, DWORD attributes,
                                const std::wstring& name, const std::wstring& display)
{
    LONG status = QXNtFile::kStatusSharingViolation;
    const DWORD error = canDelete ? markForDeletion(entry.get(), &status) : ERROR_SHARING_VIOLATION;
    // Read only when it matters: a file that goes needs no second question.
    if (error != ERROR_SUCCESS && attributes == INVALID_FILE_ATTRIBUTES)
        attributes = attributesOf(entry.get());
    const bool logged = m_reporting == Reporting::Logged;
    if (error == ERROR_SUCCESS) {
        _fileDeleted(std::move(entry), display);
        return;
    } else {
        ++m_counts.notDeleted;
        if (logged)
            logPrint(L"delete file %s fail, last error is %d", display.c_str(), static_cast<int>(error));
        if (logged && isInUse(error, status, attributes)) {
            DWORD restricted = ERROR_SUCCESS;
            if (canDelete) {
                // Held open for deletion, it can be moved: out of the product's folders into
                // one that no ordinary program can change, so that the folder it came from
                // can go now.
                if (!_moveForRestart(entry.get(), display))
                    frame.keeps = true;
            } else if ((restricted = m_chain.restrictFromBase()) == ERROR_SUCCESS) {
                // It cannot move; the folders that keep it can no longer be renamed, replaced
                // or added to by anyone but an administrator, so its path still leads to it at
                // the restart.
                m_pending.push_back({m_chain.folder() + name, display, false});
                frame.scheduled = true;
            } else {
                logPrint(L"delete file %s at restart fail, last error is %d", display.c_str(),
                         static_cast<int>(restricted));
                frame.keeps = true;
            }
        } else {
            frame.keeps = true;
        }
    }
    if (m_fileDone)
        m_fileDone(display);
}

void QXTreeRemover::_fileDeleted(KmScopedKernelHandle entry, const std::wstring& display)
{
    m_closer.close(std::move(entry));
    ++m_counts.deleted;
    if (m_reporting == Reporting::Logged)
        logPrint(L"delete file %s success", display.c_str());
    if (m_fileDone)
        m_fileDone(display);
}

bool QXTreeRemover::_moveForRestart(HANDLE entry, const std::wstring& display)
{
    if (!m_restartFolder) {
        GUID guid = {};
        CoCreateGuid(&guid);
        wchar_t guidText[64] = {};
        StringFromGUID2(guid, guidText, 64);
        const std::wstring name = std::wstring(L"QX.DeleteAtRestart") + guidText;
        KmScopedLocal descriptor;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRestartFolderPermissions, SDDL_REVISION_1,
                                                                  descriptor.receive(), nullptr)) {
            logPrint(L"delete file %s at restart fail, last error is %d", display.c_str(),
                     static_cast<int>(GetLastError()));
            return false;
        }
        // New (never one that already exists, which someone else may have made) and on the
        // volume the file is on, so that the file can move there.
        const LONG status = QXNtFile::createChild(
            m_chain.rootHandle(), name, FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_READ_ATTRIBUTES,
            kEntrySharing, QXNtFile::Disposition::Create, QXNtFile::kDirectoryFile, descriptor.get(),
            &m_restartFolder);
        if (status < 0) {
            logPrint(L"delete file %s at restart fail, last error is %d", display.c_str(),
                     static_cast<int>(QXNtFile::errorOf(status)));
            return false;
        }
        m_restartFolderPath = m_chain.rootPath() + name;
    }
    const std::wstring name = std::to_wstring(++m_moved);
    const LONG status = QXNtFile::renameInto(entry, m_restartFolder.get(), name);
    if (status < 0) {
        logPrint(L"delete file %s at restart fail, last error is %d", display.c_str(),
                 static_cast<int>(QXNtFile::errorOf(status)));
        return false;
    }
    const std::wstring moved = m_restartFolderPath + L"\\" + name;
    logPrint(L"move file %s to %s", display.c_str(), withoutExtendedPrefix(moved).c_str());
    m_pending.push_back({moved, display, false});
    return true;
}

void QXTreeRemover::_finishFolder(Frame& parent, const Frame& folder, const std::wstring& display)
{
    // Nothing is logged for a subfolder that cannot be removed: the files that keep it are.
    m_closer.flush();
    const std::wstring path = m_chain.folder();
    if (m_chain.removeLast() == ERROR_SUCCESS)
        return;
    if (m_reporting == Reporting::Logged && !folder.keeps && folder.scheduled) {
        m_pending.push_back({withoutTrailingBackslash(path), display, true});
        parent.scheduled = true;
        return;
    }
    parent.keeps = true;
}

void QXTreeRemover::_scheduleAtRestart()
{
    if (m_reporting != Reporting::Logged)
        return;
    // The folder the moved files wait in goes after them.
    if (m_restartFolder) {
        m_pending.push_back({m_restartFolderPath, withoutExtendedPrefix(m_restartFolderPath), true});
        m_restartFolder.reset();
    }
    // The list of deletions at restart is worked through in order: files before their
    // folders, each folder after everything in it.
    for (const Pending& pending : m_pending) {
        if (pending.isFolder) {
            if (scheduleFolderAtRestart(pending.path, pending.display))
                ++m_counts.scheduled;
            continue;
        }
        if (GetFileAttributesW(pending.path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue; // gone meanwhile: a restart has nothing to delete
        if (MoveFileExW(pending.path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            logPrint(L"delete file %s scheduled at restart", pending.display.c_str());
            ++m_counts.scheduled;
        } else {
            logPrint(L"delete file %s at restart fail, last error is %d", pending.display.c_str(),
                     static_cast<int>(GetLastError()));
        }
    }
    m_pending.clear();
}

bool QXTreeRemover::scheduleFolderAtRestart(const std::wstring& path, const std::wstring& display)
{
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false; // gone meanwhile
    if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        logPrint(L"remove directory %s scheduled at restart", display.c_str());
        return true;
    }
    logPrint(L"remove directory %s at restart fail, last error is %d", display.c_str(),
             static_cast<int>(GetLastError()));
    return false;
}
