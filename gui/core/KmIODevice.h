#pragma once

#include <cstdint>

#include "gui/core/KmByteArray.h"
#include "gui/core/KmObject.h"

// A device that bytes are read from and written to. It keeps the mode it was opened with
// (0 when it is not open); the operations other than read and write have neutral defaults.
class KmIODevice : public KmObject {
public:
    enum OpenModeFlag {
        NotOpen = 0,
        ReadOnly = 1,
        WriteOnly = 2,
        ReadWrite = ReadOnly | WriteOnly,
        // The position starts at the end of the existing data.
        Append = 4,
        // An existing file is emptied (a missing one is created).
        Truncate = 8,
    };

    explicit KmIODevice(KmObject* parent = nullptr);
    ~KmIODevice() override;

    virtual bool atEnd() const;
    // Stores the mode; true.
    virtual bool open(int mode);
    // Sets the mode to 0.
    virtual void close();
    virtual std::int64_t bytesAvailable() const;
    virtual std::int64_t pos() const;
    virtual bool seek(std::int64_t position);
    virtual std::int64_t size() const;
    // Reads at most `count` bytes into `buffer`; returns the number read.
    virtual std::int64_t read(void* buffer, std::int64_t count) = 0;
    // Writes `count` bytes from `buffer`; returns the number written.
    virtual std::int64_t write(const void* buffer, std::int64_t count) = 0;

    int openMode() const { return m_openMode; }
    bool isOpen() const { return m_openMode != NotOpen; }

    // Everything from the position to the end, read in one go: an array of bytesAvailable
    // bytes filled by one read. When the read yields fewer bytes (the file shrank, or the
    // read failed), the array holds only the bytes actually read. Nothing available gives
    // an empty array; more than an array can hold, or more than memory allows, gives the
    // null array, and then nothing is read.
    KmByteArray readAll();

protected:
    void setOpenMode(int mode) { m_openMode = mode; }

private:
    int m_openMode = NotOpen;
};
