#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A Win32 file handle with the few operations the log needs. Every operation fails softly:
// it returns 0, -1 or false instead of reporting, because no failure of the log may reach
// the code that logs.
class PlainFile {
public:
    PlainFile() = default;
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Opens an existing file unchanged or creates a missing one, sharing reading and writing
    // with other processes. `access` is the CreateFileW access mask; a handle opened with
    // FILE_APPEND_DATA alone writes every buffer at the end of the file, atomically with
    // respect to other writers of the same file.
    bool open(const std::wstring& name, DWORD access);
    // Returns the number of bytes written, 0 when the handle is closed or the write fails.
    DWORD write(const void* bytes, DWORD count);
    // Moves the file position; returns the new position, or -1 on failure.
    int64_t seek(int64_t offset, DWORD origin);
    // The size in bytes, the position unchanged; 0 when closed.
    int64_t size() const;
    // Moves to position 0 and cuts the file there.
    bool truncate();
    void close();

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    const std::wstring& name() const { return m_name; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::wstring m_name;
};
