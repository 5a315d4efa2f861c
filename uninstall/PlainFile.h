#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>

// A Win32 file handle with the few operations the log needs. Every operation fails softly:
// it returns 0, -1 or false instead of reporting, because no failure of the log may reach
// the code that logs.
class PlainFile {
public:
    PlainFile() = default;
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Opens an existing file unchanged or creates a missing one, sharing reading and writing
    // with other processes. `access` is the CreateFileW access mask; a handle opened with
    // FILE_APPEND_DATA alone writes every buffer at the end of the file, atomically with
    // respect to other writers of the same file. `flags` are CreateFileW's flags and
    // attributes (FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target).
    bool open(const std::wstring& name, DWORD access, DWORD flags = FILE_ATTRIBUTE_NORMAL);
    // Opens the file object that `other` holds once more, with `access`, without looking its
    // name up again: whatever has been put at that name since cannot be reached this way.
    bool reopen(const PlainFile& other, DWORD access);
    // True when the open object is an ordinary file on a disk: no link or other reparse
    // point, no folder, no device, and a single name (a hard link is a second name of some
    // other file, which a write here would change too).
    bool isOrdinaryFile() const;
    // Returns the number of bytes written, 0 when the handle is closed or the write fails.
    DWORD write(const void* bytes, DWORD count);
    // Moves the file position; returns the new position, or -1 on failure.
    int64_t seek(int64_t offset, DWORD origin);
    // The size in bytes, the position unchanged; 0 when closed.
    int64_t size() const;
    // Moves to position 0 and cuts the file there.
    bool truncate();
    void close();

    bool isOpen() const { return m_handle.isValid(); }
    const std::wstring& name() const { return m_name; }

private:
    KmScopedKernelHandle m_handle;
    std::wstring m_name;
};
