#pragma once

#include "gui/core/KmScopedHandle.h"

#include <functional>
#include <string>
#include <vector>

// Real processes for tests.
namespace testprocs {

// Starts `exe` with the command line `"exe" arguments` (or exactly `commandLine` when
// given), in `currentFolder` (this process's current folder when empty); returns the
// process handle (invalid on failure).
KmScopedKernelHandle start(const std::wstring& exe, const std::wstring& arguments,
                           const std::wstring& currentFolder = std::wstring());
KmScopedKernelHandle startWithCommandLine(const std::wstring& exe, const std::wstring& commandLine,
                                          const std::wstring& currentFolder = std::wstring());
// Runs and waits at most `timeoutMs`; returns the exit code, or -1 when it could not start
// or did not end in time (it is then terminated).
int run(const std::wstring& exe, const std::wstring& arguments, unsigned timeoutMs = 60000,
        const std::wstring& currentFolder = std::wstring());
bool isRunning(const KmScopedKernelHandle& process);

struct ProcessInfo {
    unsigned long id;
    std::wstring exePath; // the first module's full path; empty when unreadable
};
// Every process, through the engine's own process walk.
std::vector<ProcessInfo> snapshot();
// Processes whose executable path begins with `prefix` (ASCII case ignored).
std::vector<ProcessInfo> processesBelow(const std::wstring& prefix);
// Polls every 20 ms until `done` returns true or `timeoutMs` passes; returns the last result.
bool waitUntil(const std::function<bool()>& done, unsigned timeoutMs);
// Ends every process whose executable lies below `prefix` and waits for each.
void terminateBelow(const std::wstring& prefix);

} // namespace testprocs
