#pragma once

#include <windows.h>

#include <string>

enum class WaitForExit { No, Yes };

// Starts `exePath` with `parameters` alone as its command line (the child's command line
// does not begin with its own name), in the caller's environment and current folder. With
// WaitForExit::Yes it waits at most 10 s; a program that takes longer is logged and left
// running. Failures are logged; nothing is returned, because a failed or slow helper never
// stops an uninstall.
void runExeFile(const std::wstring& exePath, const std::wstring& parameters, WaitForExit wait,
                DWORD creationFlags);
