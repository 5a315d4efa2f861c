#pragma once

#include <windows.h>

#include <functional>
#include <string>

enum class WaitForExit { No, Yes };

// The longest command line the system passes to a new process, terminating null excluded.
constexpr size_t kLongestCommandLine = 32766;

// Starts `exePath` with `parameters` alone as its command line (the child's command line
// does not begin with its own name), in the caller's environment and current folder. With
// WaitForExit::Yes it waits at most 10 s; a program that takes longer is logged and left
// running. Failures are logged; nothing is returned, because a failed or slow helper never
// stops an uninstall. A command line too long for the system is logged and nothing is
// started: a cut one could name another folder than the caller meant.
void runExeFile(const std::wstring& exePath, const std::wstring& parameters, WaitForExit wait,
                DWORD creationFlags);

// Starts `exePath`, which the caller holds open, with `parameters` alone as its command
// line, without waiting. The process is created suspended; `beforeResume` sees it (to check
// the image it got, or to hand it something) and it runs only when that returns true, else it
// is ended. `inherited`, when not null, is the one handle the child inherits. Logged like
// runExeFile; returns whether the process runs.
bool runHeldExeFile(const std::wstring& exePath, const std::wstring& parameters, HANDLE inherited,
                    const std::function<bool(HANDLE process, DWORD processId)>& beforeResume);
