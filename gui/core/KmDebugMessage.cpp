/*
 * Collects the parts of a message in m_text and delivers them when the object is destroyed. Each
 * insertion operator turns its item into a KmString and hands it to put. The destructor then picks
 * the receiver: the process-wide handler if one is set, otherwise standard output and the
 * debugger.
 */
#include "gui/core/KmDebugMessage.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>

namespace {

// Constant-initialized, so messages sent from static constructors already find a valid null here.
std::atomic<KmDebugMessage::Handler> g_handler{nullptr};

} // namespace

KmDebugMessage::KmDebugMessage(int level) : m_level(level) {}

KmDebugMessage::~KmDebugMessage()
{
    // Loaded once, so the handler tested is the one called even if setHandler swaps it meanwhile.
    // The text it receives dies with this message.
    if (Handler handler = g_handler.load()) {
        handler(m_level, m_text);
        return;
    }
    std::fputws(L"Debug: ", stdout);
    std::fputws(m_text.constData(), stdout);
    std::fputwc(L'\n', stdout);
    std::fflush(stdout);

    KmString line(m_text);
    line.append(L'\n');
    OutputDebugStringW(line.constData());
}

KmDebugMessage::Handler KmDebugMessage::setHandler(Handler handler)
{
    return g_handler.exchange(handler);
}

KmDebugMessage& KmDebugMessage::put(const KmString& item)
{
    // Inserting "a" and then 1 gives "a 1 ", with the last blank kept in the delivered text.
    m_text.append(item);
    m_text.append(L' ');
    return *this;
}

KmDebugMessage& KmDebugMessage::operator<<(const KmString& text) { return put(text); }
KmDebugMessage& KmDebugMessage::operator<<(const wchar_t* text) { return put(KmString(text ? text : L"")); }
KmDebugMessage& KmDebugMessage::operator<<(const char* text) { return put(KmString(text ? text : "")); }
// The explicit length is needed because a single character has no terminating zero.
KmDebugMessage& KmDebugMessage::operator<<(char character) { return put(KmString(&character, 1)); }
KmDebugMessage& KmDebugMessage::operator<<(bool value) { return put(KmString(value ? L"true" : L"false")); }
KmDebugMessage& KmDebugMessage::operator<<(int value) { return put(KmString::number(value)); }
KmDebugMessage& KmDebugMessage::operator<<(unsigned value) { return put(KmString::number(value)); }
KmDebugMessage& KmDebugMessage::operator<<(long value) { return put(KmString::number(static_cast<long long>(value))); }
KmDebugMessage& KmDebugMessage::operator<<(unsigned long value)
{
    return put(KmString::number(static_cast<unsigned long long>(value)));
}
KmDebugMessage& KmDebugMessage::operator<<(long long value) { return put(KmString::number(value)); }
KmDebugMessage& KmDebugMessage::operator<<(unsigned long long value) { return put(KmString::number(value)); }

KmDebugMessage& KmDebugMessage::operator<<(double value)
{
    wchar_t text[64];
    // _snwprintf adds no terminator when the output fills the count, so the last element is
    // reserved and zeroed by hand.
    _snwprintf(text, 63, L"%g", value);
    text[63] = 0;
    return put(KmString(text));
}

KmDebugMessage& KmDebugMessage::operator<<(const void* pointer)
{
    wchar_t text[32];
    _snwprintf(text, 31, L"0x%08X", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(pointer)));
    text[31] = 0;
    return put(KmString(text));
}
