#include "uninstall/SetupLog.h"

#include "uninstall/QXFolderChain.h"
#include "uninstall/QXPaths.h"

#include <shlobj.h>

#include <cstdarg>
#include <cwchar>

namespace {

const wchar_t kDefaultName[] = L"setupV2.log";
const wchar_t kOwnFolders[] = L"kelmora\\qx\\setup\\";

} // namespace

// "<roaming AppData>\kelmora\qx\setup\"; without the application-data folder it is
// "\kelmora\qx\setup\" on the current drive, as the installer family has always done.
SetupLog::SetupLog() : SetupLog(userFoldersBase(), kOwnFolders) {}

SetupLog::SetupLog(std::wstring folder)
    : m_folder(withTrailingBackslash(folder)), m_base(m_folder), m_name(kDefaultName)
{
    SHCreateDirectory(nullptr, m_folder.c_str());
    m_path = m_folder + m_name;
}

SetupLog::SetupLog(std::wstring base, std::wstring ownFolders)
    : m_folder(withTrailingBackslash(base) + withTrailingBackslash(ownFolders)), m_base(std::move(base)),
      m_ownFolders(std::move(ownFolders)), m_name(kDefaultName)
{
    createOwnFolders(m_base, m_ownFolders);
    m_path = m_folder + m_name;
}

SetupLog& SetupLog::instance()
{
    static SetupLog log;
    return log;
}

namespace {
// The log exists before the program's entry runs, so that nothing that starts up has to
// wonder whether it can log yet.
SetupLog& g_processLog = SetupLog::instance();
} // namespace

std::wstring SetupLog::lockNameFor(const std::wstring& path)
{
    // Object names may not contain backslashes beyond the namespace prefix.
    std::wstring name = L"Local\\QXSetupLog:";
    for (wchar_t c : path)
        name += (c == L'\\') ? L'/' : static_cast<wchar_t>(towlower(c));
    if (name.size() >= MAX_PATH)
        name.resize(MAX_PATH - 1);
    return name;
}

void SetupLog::setFileName(const std::wstring& name)
{
    ThreadLock::Guard guard(m_openLock);
    if (m_opened)
        return;
    m_name = name;
    m_path = m_folder + name;
}

void SetupLog::writeLine(const std::wstring& text)
{
    if (m_refused)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[64];
    _snwprintf(stamp, 63, L"[%4d-%.2d-%.2d %.2d:%.2d:%.2d] ", now.wYear, now.wMonth, now.wDay,
               now.wHour, now.wMinute, now.wSecond);
    stamp[63] = L'\0';

    std::wstring line = stamp;
    line += text;
    line += L"\r\n";
    if (line.size() > kMaxLineLength)
        line.resize(kMaxLineLength);

    if (!m_opened)
        _open();
    if (!m_opened)
        return;
    // An append-only handle puts each write at the end of the file, but only a local NTFS
    // volume makes that atomic: on a redirected (network) AppData folder two writers can
    // still land on the same offset. The shared lock makes every line whole everywhere.
    const DWORD wait = _lockWait();
    SharedSpinLock::Guard lock(m_writeLock, wait);
    _noteLockResult(lock.isLocked(), wait);
    m_file.write(line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)));
}

DWORD SetupLog::_lockWait() const
{
    // Each line waiting the full time-out for a holder that never lets go would make a
    // removal of 10,000 files last hours.
    return m_lockTimedOut ? 0 : SharedSpinLock::kDefaultTimeoutMs;
}

void SetupLog::_noteLockResult(bool locked, DWORD waited)
{
    if (!locked && waited > 0 && m_writeLock.isOpen())
        m_lockTimedOut = true;
}

void SetupLog::_open()
{
    ThreadLock::Guard guard(m_openLock);
    if (m_opened || m_refused)
        return;

    m_writeLock.open(lockNameFor(m_path));
    // The size check and the byte-order mark must not race with another process that opens
    // the same log: two of them could both find it empty and both write a mark.
    const DWORD wait = _lockWait();
    SharedSpinLock::Guard lock(m_writeLock, wait);
    _noteLockResult(lock.isLocked(), wait);

    // The folders stay held while the file is opened, so that none can become a link
    // between the check and the open.
    QXFolderChain folders;
    if (!folders.pinBase(m_base, QXFolderChain::LinkAtBase::Follow))
        return; // missing for now: the next line tries again
    if (!folders.pinChildren(m_ownFolders, QXFolderChain::Creation::Yes)) {
        if (folders.status() == QXFolderChain::Status::Link || folders.status() == QXFolderChain::Status::NotAFolder)
            m_refused = true;
        return;
    }
    const std::wstring file = folders.folder() + m_name;
    PlainFile check;
    if (!check.open(file, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT)) {
        // A folder or a device at the log's name is never going to become the log.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
            m_refused = true;
        return;
    }
    // Checked on the open handle, not on the path beforehand: whatever is at the name now
    // is what this handle reaches.
    if (!check.isOrdinaryFile()) {
        m_refused = true;
        return;
    }
    const int64_t size = check.size();
    // A log that outgrew 1 MiB is emptied here, at the start of a run, never in the middle
    // of one.
    if (size <= 0 || size > kMaxAppendSize) {
        check.truncate();
        const unsigned char bom[2] = {0xFF, 0xFE};
        check.write(bom, sizeof bom);
    }
    // The appending handle is opened on the checked file itself, not by its name again.
    m_opened = m_file.reopen(check, FILE_APPEND_DATA | SYNCHRONIZE);
}

void logSetFileName(const std::wstring& name)
{
    SetupLog::instance().setFileName(name);
}

void logPrint(const wchar_t* format, ...)
{
    wchar_t buffer[2047];
    va_list args;
    va_start(args, format);
    // The C runtime's own _vsnwprintf, where %s takes a wide string; it leaves the buffer
    // unterminated when the text is cut, so the last character is set by hand.
    const int length = _vsnwprintf(buffer, 2046, format, args);
    va_end(args);
    buffer[2046] = L'\0';
    if (length >= 0 && length < 2046)
        buffer[length] = L'\0';
    SetupLog::instance().writeLine(buffer);
}
