#include "RealInput.h"

#include "tests/support/TestSuites.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace realinput {

namespace {

using UnixFileName = char*(CDECL*)(const WCHAR*);

// Wine's own export: the Unix path of a Windows one (allocated on the process heap).
UnixFileName unixFileNameFunction()
{
    static const UnixFileName function = reinterpret_cast<UnixFileName>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    return function;
}

// The common start of one command's files in the prefix's temporary folder. Wine gives a
// process id out again as soon as its process has ended, so the id and a counter alone would
// let a later test program meet the files of an earlier one's command (a late shell writing
// its exit code into the new command's file); the tick count keeps them apart.
std::wstring commandFiles()
{
    static unsigned counter = 0;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    wchar_t name[96];
    swprintf(name, 96, L"kminput-%lu-%u-%lu", GetCurrentProcessId(), ++counter, GetTickCount());
    return std::wstring(folder) + name;
}

std::string readWhole(const std::wstring& path)
{
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

bool writeWhole(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    return ok;
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Single quotes for the shell: everything literal.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

std::string unixPath(const std::wstring& path)
{
    const UnixFileName convert = unixFileNameFunction();
    if (!convert)
        return std::string();
    char* unix = convert(path.c_str());
    if (!unix)
        return std::string();
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

unsigned long tickCount()
{
    return GetTickCount();
}

Result runUnix(const std::string& command, unsigned timeoutMs)
{
    Result result;
    const std::wstring base = commandFiles();
    const std::wstring script = base + L".sh";
    const std::wstring output = base + L".out";
    const std::wstring done = base + L".done";
    const std::wstring abandoned = base + L".abandoned";
    const std::string unixScript = unixPath(script);
    const std::string unixOutput = unixPath(output);
    const std::string unixDone = unixPath(done);
    const std::string unixAbandoned = unixPath(abandoned);
    if (unixScript.empty() || unixOutput.empty() || unixDone.empty() || unixAbandoned.empty())
        return result;
    // The exit code lands in a file of its own, renamed into place so that the reader never
    // sees it half written. The files stay until the command has ended: the script removes
    // itself last (the shell reads on from the file it has open), and the output and the exit
    // code go with it when the test gave up waiting; otherwise the test removes them once it
    // has read them. A shell that starts late, on a loaded machine, still finds its script.
    const std::string text = "(" + command + ") >" + quoted(unixOutput) + " 2>&1\n" + "echo $? >"
        + quoted(unixDone + ".tmp") + "\n" + "mv " + quoted(unixDone + ".tmp") + " " + quoted(unixDone) + "\n"
        + "if [ -e " + quoted(unixAbandoned) + " ]; then rm -f " + quoted(unixOutput) + " " + quoted(unixDone)
        + " " + quoted(unixAbandoned) + "; fi\n" + "rm -f " + quoted(unixScript) + "\n";
    if (!writeWhole(script, text)) {
        DeleteFileW(script.c_str());
        return result;
    }
    std::wstring commandLine = L"/bin/sh ";
    for (char c : unixScript)
        commandLine += static_cast<wchar_t>(static_cast<unsigned char>(c));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        DeleteFileW(script.c_str()); // no shell will read it
        return result;
    }
    // Wine hands back no handles for a Unix program: the process handle is null and the
    // thread handle and ids are whatever the structure held on Wine's side (measured: values
    // such as 0x58, the number of a handle this process really holds). Closing them would
    // close some other handle of the test, so they are left alone.
    result.finished = waitFor([&] { return fileExists(done); }, timeoutMs);
    if (!result.finished) {
        // The command may still run: its shell cleans up after it.
        writeWhole(abandoned, std::string());
        return result;
    }
    result.exitCode = std::atoi(readWhole(done).c_str());
    result.output = readWhole(output);
    DeleteFileW(output.c_str());
    DeleteFileW(done.c_str());
    return result;
}

std::string unavailableReason()
{
    static const std::string reason = [] {
        if (!unixFileNameFunction())
            return std::string("real input is made with xdotool under Wine; this is not Wine");
        const Result probe = runUnix("command -v xdotool && test -n \"$DISPLAY\"", 10000);
        if (!probe.finished)
            return std::string("Unix programs do not start from here");
        if (probe.exitCode != 0)
            return std::string("xdotool or the X display is missing");
        return std::string();
    }();
    return reason;
}

bool xdotool(const std::string& arguments)
{
    testsuite::requireDisplay("makes real input");
    const Result result = runUnix("xdotool " + arguments);
    return result.finished && result.exitCode == 0;
}

bool moveTo(int x, int y)
{
    return xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

bool press(int button)
{
    return xdotool("mousedown " + std::to_string(button));
}

bool release(int button)
{
    return xdotool("mouseup " + std::to_string(button));
}

bool click(int x, int y, int button)
{
    return xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
}

bool key(const std::string& keys)
{
    return xdotool("key " + keys);
}

bool drag(int fromX, int fromY, int toX, int toY, int steps, int button)
{
    if (steps < 1)
        steps = 1;
    std::string arguments = "mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " sleep 0.1 mousedown "
        + std::to_string(button) + " sleep 0.2";
    for (int i = 1; i <= steps; ++i) {
        const int x = fromX + (toX - fromX) * i / steps;
        const int y = fromY + (toY - fromY) * i / steps;
        arguments += " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1";
    }
    arguments += " mouseup " + std::to_string(button);
    return xdotool(arguments);
}

bool releaseAll()
{
    return xdotool("mouseup 1 mouseup 2 mouseup 3");
}

} // namespace realinput
