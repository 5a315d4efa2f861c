#pragma once

#include "gui/core/KmByteArray.h"
#include "gui/core/KmFileEngine.h"

// The engine for names that begin with ":". No resource store is wired to it in this
// program: every operation then issues the debug message "KmResourceFileEngine Not
// implemented" and fails (false, 0, or nothing), so a ":" name reads as an unreadable file.
//
// A resource store may install a reader; the engine then serves read-only opens from the
// bytes the reader returns for the full name (":" included), and fails silently, like a
// missing file, for names the reader does not know.
class KmResourceFileEngine : public KmFileEngine {
public:
    // Returns the bytes stored under `name`, or a null array when there are none.
    using Reader = KmByteArray (*)(const KmString& name);

    KmResourceFileEngine() = default;
    ~KmResourceFileEngine() override;

    // Installs the process-wide reader (null removes it) and returns the previous one.
    static Reader setReader(Reader reader);
    static Reader reader();
    // The refusal: issues the debug message. Used wherever a ":" name meets an operation
    // that no resource store serves.
    static void refuse();

    bool atEnd() const override;
    std::int64_t pos() const override;
    std::int64_t size() const override;
    bool open(int mode) override;
    bool seek(std::int64_t position) override;
    std::int64_t read(void* buffer, std::int64_t count) override;
    std::int64_t write(const void* buffer, std::int64_t count) override;
    void close() override;

private:
    // The resource's bytes while open through a reader.
    KmByteArray m_data;
    std::int64_t m_pos = 0;
    bool m_open = false;
};

// Serves names that begin with ":".
class KmResourceFileEngineHandler : public KmFileEngineHandler {
public:
    KmFileEngine* create(const KmString& name) const override;
};
