#pragma once

#include <windows.h>

#include <string>

// Runs a program in a process of its own, waits for it (at most 30 s) and returns whether it
// could be started; what it wrote to its standard output and error goes to `output`, its exit
// code to `exitCode` when given (STILL_ACTIVE if it did not end in time).
bool runAndCapture(const std::wstring& program, std::string& output, DWORD* exitCode = nullptr);
