#pragma once

#include <windows.h>

#include "gui/core/KmFileEngine.h"
#include "gui/core/KmScopedHandle.h"

// The engine for files on disk, over the Win32 file functions.
class KmNativeFileEngine : public KmFileEngine {
public:
    KmNativeFileEngine() = default;
    ~KmNativeFileEngine() override;

    bool atEnd() const override;
    std::int64_t pos() const override;
    // The size on disk of the named file (not of the open handle, so a file being written
    // shows what has reached the disk); -1 when its attributes cannot be read.
    std::int64_t size() const override;
    // Read and/or write access by the mode's bits; others may read and write the file too.
    // Truncate creates or empties the file, write opens or creates it, read alone needs an
    // existing file; Append then moves to the end. False when the file cannot be opened, and
    // for a mode with neither read nor write, which would open a handle good for nothing.
    // A file already open is closed first, whatever the outcome.
    bool open(int mode) override;
    // Moves to `position` from the start; false for a position outside 0 to 4 GiB - 1 or when
    // the move does not land there.
    bool seek(std::int64_t position) override;
    // One ReadFile / WriteFile; the number of bytes moved, 0 on failure. A count above
    // 4 GiB - 1 moves at most 4 GiB - 1 bytes.
    std::int64_t read(void* buffer, std::int64_t count) override;
    std::int64_t write(const void* buffer, std::int64_t count) override;
    void close() override;

    // The open file's handle; INVALID_HANDLE_VALUE when the file is closed.
    HANDLE handle() const { return m_handle.isValid() ? m_handle.get() : INVALID_HANDLE_VALUE; }

private:
    KmScopedKernelHandle m_handle;
};

// Serves every name with a native engine; the last handler asked.
class KmNativeFileEngineHandler : public KmFileEngineHandler {
public:
    KmFileEngine* create(const KmString& name) const override;
};
