#include "uninstall/SetupLog.h"

#include "uninstall/QXPaths.h"

#include <shlobj.h>

#include <cstdarg>
#include <cwchar>

namespace {

const wchar_t kDefaultName[] = L"setupV2.log";

// "<roaming AppData>\kelmora\qx\setup\"; without the application-data folder it is
// "\kelmora\qx\setup\" on the current drive, as the installer family has always done.
std::wstring defaultFolder()
{
    return getUserDataDir() + L"setup\\";
}

// Object names may not contain backslashes beyond the namespace prefix.
std::wstring lockNameFor(const std::wstring& path)
{
    std::wstring name = L"Local\\QXSetupLog:";
    for (wchar_t c : path)
        name += (c == L'\\') ? L'/' : static_cast<wchar_t>(towlower(c));
    if (name.size() >= MAX_PATH)
        name.resize(MAX_PATH - 1);
    return name;
}

} // namespace

SetupLog::SetupLog() : SetupLog(defaultFolder()) {}

SetupLog::SetupLog(std::wstring folder) : m_folder(std::move(folder))
{
    if (!m_folder.empty() && m_folder.back() != L'\\')
        m_folder += L'\\';
    SHCreateDirectory(nullptr, m_folder.c_str());
    m_path = m_folder + kDefaultName;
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

void SetupLog::setFileName(const std::wstring& name)
{
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_opened)
        return;
    m_path = m_folder + name;
}

void SetupLog::writeLine(const std::wstring& text)
{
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
    SharedSpinLock::Guard lock(m_writeLock);
    m_file.write(line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)));
}

void SetupLog::_open()
{
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_opened)
        return;

    m_writeLock.open(lockNameFor(m_path));
    // The size check and the byte-order mark must not race with another process that opens
    // the same log: two of them could both find it empty and both write a mark.
    SharedSpinLock::Guard lock(m_writeLock);
    {
        PlainFile check;
        if (check.open(m_path, GENERIC_WRITE)) {
            const int64_t size = check.size();
            // A log that outgrew 1 MiB is emptied here, at the start of a run, never in the
            // middle of one.
            if (size <= 0 || size > kMaxAppendSize) {
                check.truncate();
                const unsigned char bom[2] = {0xFF, 0xFE};
                check.write(bom, sizeof bom);
            }
        }
    }
    m_opened = m_file.open(m_path, FILE_APPEND_DATA | SYNCHRONIZE);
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
