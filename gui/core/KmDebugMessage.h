#pragma once

#include "gui/core/KmString.h"

// The library's diagnostic stream for programming errors (a bad anchor, a refused file
// name). Build one as a temporary, insert the parts of the message, and let it go:
//
//     KmDebugMessage(0) << "KmAnchors: cannot anchor to" << name;
//
// Every inserted item is followed by one blank. On destruction the message is written as
// "Debug: <text>" plus a line feed to the standard wide output (flushed; in a GUI process
// without a console this goes nowhere) and as "<text>\n" to OutputDebugStringW, where a
// debugger sees it. An installed handler receives the text instead of both outputs.
class KmDebugMessage {
public:
    // Receives the collected text (without "Debug: " or the line feed) and the level.
    using Handler = void (*)(int level, const KmString& text);

    // The level is recorded but not shown.
    explicit KmDebugMessage(int level = 0);
    ~KmDebugMessage();
    KmDebugMessage(const KmDebugMessage&) = delete;
    KmDebugMessage& operator=(const KmDebugMessage&) = delete;

    KmDebugMessage& operator<<(const KmString& text);
    KmDebugMessage& operator<<(const wchar_t* text);
    // 8-bit text, decoded with the ANSI code page like every 8-bit literal of the library.
    KmDebugMessage& operator<<(const char* text);
    KmDebugMessage& operator<<(char character);
    KmDebugMessage& operator<<(bool value);
    KmDebugMessage& operator<<(int value);
    KmDebugMessage& operator<<(unsigned value);
    KmDebugMessage& operator<<(long value);
    KmDebugMessage& operator<<(unsigned long value);
    KmDebugMessage& operator<<(long long value);
    KmDebugMessage& operator<<(unsigned long long value);
    KmDebugMessage& operator<<(double value);
    // Written as 0x and eight upper-case hexadecimal digits.
    KmDebugMessage& operator<<(const void* pointer);

    int level() const { return m_level; }
    const KmString& text() const { return m_text; }

    // Installs a handler for every message of the process (null restores the two outputs)
    // and returns the previous one. Meant for tests and for tools that collect diagnostics.
    static Handler setHandler(Handler handler);

private:
    KmDebugMessage& put(const KmString& item);

    int m_level;
    KmString m_text;
};
