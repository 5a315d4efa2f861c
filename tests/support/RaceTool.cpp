// qxrace: plays the other program in a race against the uninstaller. It waits for a chosen
// moment, then tries to redirect the removal the way an unelevated program would: it renames
// a folder the removal works in and puts a link to another folder at its name.
//
//   qxrace REPORT TRIGGER... ACTION...
//   triggers:  log LOGFILE TEXT        a new line of the log contains TEXT
//              process NAME            a process whose executable is named NAME runs
//              fewer FOLDER COUNT      FOLDER holds fewer than COUNT entries
//   actions:   swap FOLDER TARGET      rename FOLDER to "FOLDER.raced", then make FOLDER a
//                                      directory link to TARGET
//
// REPORT receives one line per step: "triggered", "rename <0 or the error code>", and
// "link <1 or 0>" when the rename went through. The exit code is 0 once the action ran, 2
// when the trigger did not come within 60 s, 3 for a bad command line.
#include "tests/support/LogWatch.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLinks.h"
#include "tests/support/TestProcesses.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned kTimeoutMs = 60000;

bool waitForProcess(const std::wstring& name)
{
    return testprocs::waitUntil(
        [&] {
            for (const testprocs::ProcessInfo& process : testprocs::snapshot()) {
                const size_t slash = process.exePath.find_last_of(L'\\');
                const std::wstring file = slash == std::wstring::npos ? process.exePath
                                                                      : process.exePath.substr(slash + 1);
                if (CompareStringOrdinal(file.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
                    return true;
            }
            return false;
        },
        kTimeoutMs);
}

size_t entriesOf(const std::wstring& folder)
{
    size_t count = 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            ++count;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return count;
}

void report(const std::wstring& file, const std::string& line)
{
    std::string text = testfiles::readFile(file);
    text += line + "\n";
    testfiles::writeFile(file, text);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 2)
        return 3;
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);
    const std::wstring reportFile = args[0];
    testfiles::writeFile(reportFile, "");
    size_t at = 1;
    // The log is watched from the start, so that a line written before the trigger is
    // reached still counts.
    std::vector<LogWatch> watches;
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == L"log")
            watches.emplace_back(args[i + 1]);
    size_t watch = 0;
    while (at < args.size()) {
        const std::wstring& word = args[at];
        if (word == L"log" && at + 2 < args.size()) {
            const std::wstring text = args[at + 2];
            const LogWatch& lines = watches[watch++];
            if (!testprocs::waitUntil([&] { return lines.contains(text); }, kTimeoutMs))
                return 2;
            at += 3;
        } else if (word == L"process" && at + 1 < args.size()) {
            if (!waitForProcess(args[at + 1]))
                return 2;
            at += 2;
        } else if (word == L"fewer" && at + 2 < args.size()) {
            const std::wstring folder = args[at + 1];
            const size_t limit = wcstoul(args[at + 2].c_str(), nullptr, 10);
            if (!testprocs::waitUntil([&] { return entriesOf(folder) < limit; }, kTimeoutMs))
                return 2;
            at += 3;
        } else if (word == L"swap" && at + 2 < args.size()) {
            report(reportFile, "triggered");
            const std::wstring folder = args[at + 1];
            const std::wstring target = args[at + 2];
            const bool renamed = MoveFileExW(folder.c_str(), (folder + L".raced").c_str(), 0) != FALSE;
            const DWORD error = renamed ? 0 : GetLastError();
            report(reportFile, "rename " + std::to_string(error));
            if (renamed)
                report(reportFile,
                       std::string("link ") + (testlinks::makeDirectoryLink(target, folder) ? "1" : "0"));
            at += 3;
        } else {
            return 3;
        }
    }
    return 0;
}
