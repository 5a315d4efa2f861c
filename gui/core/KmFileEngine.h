#pragma once

#include <cstdint>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmString.h"

// The file-system side of a KmFile: one engine per file, chosen by the file's name through
// the registered handlers (KmFileEngineHandler). All operations are the engine's own; the
// file only forwards to them.
class KmFileEngine : public KmPoolAllocated {
public:
    virtual ~KmFileEngine();

    const KmString& fileName() const { return m_fileName; }
    void setFileName(const KmString& name) { m_fileName = name; }

    virtual bool atEnd() const = 0;
    virtual std::int64_t pos() const = 0;
    virtual std::int64_t size() const = 0;
    virtual bool open(int mode) = 0;
    virtual bool seek(std::int64_t position) = 0;
    virtual std::int64_t read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t write(const void* buffer, std::int64_t count) = 0;
    virtual void close() = 0;

    // A new engine for `name` from the first handler that takes it (the file name is not
    // set on it). When no handler takes the name, a debug message says so and null is
    // returned. The caller owns the engine.
    static KmFileEngine* create(const KmString& name);

protected:
    KmFileEngine() = default;

private:
    KmFileEngine(const KmFileEngine&) = delete;
    KmFileEngine& operator=(const KmFileEngine&) = delete;

    KmString m_fileName;
};

// Makes engines for the names it accepts. A handler enters the process-wide list when it is
// constructed (at the front, so the latest handler is asked first) and leaves it when it is
// destroyed. The library's two handlers are static objects built at start-up: the native
// one, then the resource one, so names beginning with ":" reach the resource engine.
class KmFileEngineHandler {
public:
    KmFileEngineHandler();
    virtual ~KmFileEngineHandler();

    // A new engine for `name`, or null when this handler does not serve the name.
    virtual KmFileEngine* create(const KmString& name) const = 0;

    // The first handler of the list (the one asked first) and the one after this.
    static const KmFileEngineHandler* first();
    const KmFileEngineHandler* next() const { return m_next; }

private:
    KmFileEngineHandler(const KmFileEngineHandler&) = delete;
    KmFileEngineHandler& operator=(const KmFileEngineHandler&) = delete;

    KmFileEngineHandler* m_next = nullptr;
};
