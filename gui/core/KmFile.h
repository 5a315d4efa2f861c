#pragma once

#include "gui/core/KmIODevice.h"
#include "gui/core/KmString.h"

class KmFileEngine;

// A file, read and written through the engine its name selects: names beginning with ":"
// go to the resource engine, every other name to the native engine over the Win32 file
// functions. Every operation forwards to the engine; a file whose name no engine took fails
// every operation.
class KmFile : public KmIODevice {
public:
    explicit KmFile(const KmString& name, KmObject* parent = nullptr);
    // Deletes the engine, which closes the file.
    ~KmFile() override;

    const KmString& fileName() const;
    // The engine serving the file; null when no handler took the name.
    KmFileEngine* engine() const { return m_engine; }

    bool atEnd() const override;
    // Opens through the engine; the mode is stored only when that succeeds, and a failed
    // open leaves the file closed (a mode with neither read nor write always fails).
    bool open(int mode) override;
    // Closes the engine's file; the file no longer reports an open mode.
    void close() override;
    // The engine's size minus its position.
    std::int64_t bytesAvailable() const override;
    std::int64_t pos() const override;
    bool seek(std::int64_t position) override;
    std::int64_t size() const override;
    std::int64_t read(void* buffer, std::int64_t count) override;
    std::int64_t write(const void* buffer, std::int64_t count) override;

    // Whether a file of that name exists: for a ":" name the resource engine's refusal and
    // false, otherwise whether GetFileAttributesW finds the path.
    static bool exists(const KmString& name);

private:
    KmFileEngine* m_engine;
};
