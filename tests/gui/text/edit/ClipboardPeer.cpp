/*
 * Runs a helper program beside the test executable to reach the clipboard from another process.
 * Text passes through a temporary file: write and writeAnsi fill it before starting the helper,
 * while read opens it after the helper has ended, and all three delete it. Holder instead keeps
 * the helper running and steers it with two named events, one that says the clipboard is held and
 * one that ends the hold.
 */
#include "ClipboardPeer.h"

#include <vector>

namespace clipboardpeer {
namespace {

std::wstring toolPath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + L"kmclip.exe";
}

std::wstring tempFile()
{
    // The process id keeps test processes running at once apart, and the counter keeps calls
    // within one process apart.
    static int counter = 0;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"kmclip-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter) + L".txt";
}

KmScopedKernelHandle start(const std::wstring& arguments)
{
    const std::wstring exe = toolPath();
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to the command line, so it gets a mutable buffer. The thread handle
    // is closed at once, since only the process is waited for.
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return KmScopedKernelHandle();
    CloseHandle(info.hThread);
    return KmScopedKernelHandle(info.hProcess);
}

bool writeBytes(const std::wstring& path, const void* data, DWORD size)
{
    // The share mode is 0, so another process cannot open the file until this handle closes on
    // return, before the callers start the helper.
    KmScopedKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && (size == 0 || (WriteFile(file.get(), data, size, &written, nullptr) && written == size));
}

} // namespace

int run(const std::wstring& arguments)
{
    KmScopedKernelHandle process = start(arguments);
    if (!process)
        return -1;
    if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

std::wstring read(int* code)
{
    const std::wstring path = tempFile();
    const int result = run(L"get \"" + path + L"\"");
    if (code)
        *code = result;
    std::wstring text;
    KmScopedKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file) {
        const DWORD size = GetFileSize(file.get(), nullptr);
        text.resize(size / 2);
        DWORD got = 0;
        if (size && !ReadFile(file.get(), &text[0], size, &got, nullptr))
            text.clear();
    }
    // The handle was opened without delete sharing, so it has to be closed before the file can be
    // deleted.
    file.reset();
    DeleteFileW(path.c_str());
    return text;
}

bool write(const std::wstring& text)
{
    const std::wstring path = tempFile();
    const bool written = writeBytes(path, text.data(), static_cast<DWORD>(text.size() * 2));
    const bool ok = written && run(L"set \"" + path + L"\"") == 0;
    DeleteFileW(path.c_str());
    return ok;
}

bool writeAnsi(const std::string& bytes)
{
    const std::wstring path = tempFile();
    const bool written = writeBytes(path, bytes.data(), static_cast<DWORD>(bytes.size()));
    const bool ok = written && run(L"setansi \"" + path + L"\"") == 0;
    DeleteFileW(path.c_str());
    return ok;
}

Holder::Holder()
{
    static int counter = 0;
    const std::wstring base = L"kmclip-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    const std::wstring readyName = base + L"-ready";
    const std::wstring releaseName = base + L"-release";
    // Both events exist before the helper starts, so it can open them by name. They are
    // manual-reset, so a signal stays set whenever the wait begins.
    m_ready.reset(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    m_release.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
    if (!m_ready || !m_release)
        return;
    m_process = start(L"hold " + readyName + L" " + releaseName);
    if (!m_process)
        return;
    const HANDLE handles[] = {m_ready.get(), m_process.get()};
    // The wait ends with the first handle signalled. If the helper exits before it is ready, the
    // result is WAIT_OBJECT_0 + 1 and m_holding stays false.
    m_holding = WaitForMultipleObjects(2, handles, FALSE, 20000) == WAIT_OBJECT_0;
}

Holder::~Holder()
{
    release();
}

void Holder::release()
{
    if (m_release)
        SetEvent(m_release.get());
    // A second call, such as the destructor's after an explicit release, finds no process and
    // skips the wait.
    if (m_process && WaitForSingleObject(m_process.get(), 20000) != WAIT_OBJECT_0)
        TerminateProcess(m_process.get(), 1);
    m_process.reset();
    m_holding = false;
}

} // namespace clipboardpeer
