/*
 * Renders text as plain ASCII and records listener calls in a vector that belongs to the test, not
 * to the listener, so the vector must outlive it. Both overrides go through record, which logs a
 * call before asking for the verdict, so a call answered with false is logged too.
 */
#include "tests/gui/text/TextTestSupport.h"

#include <cstdio>

std::string visible(const KmString& text)
{
    std::string out;
    for (int i = 0; i < text.length(); ++i) {
        const wchar_t unit = text.at(i);
        if (unit >= 32 && unit < 127) {
            out += char(unit);
        } else {
            // Two characters of prefix, four hex digits and the terminator need 7 bytes. A
            // surrogate pair comes out as two escapes, one for each unit.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(unit));
            out += buffer;
        }
    }
    return out;
}

std::string visible(const wchar_t* text)
{
    return visible(KmString(text));
}

void PrintTo(const ListenerCall& call, std::ostream* os)
{
    *os << call.listener << ' ' << call.kind << call.phase << " U+" << std::hex << unsigned(call.unit)
        << std::dec << " at " << call.position;
}

RecordingListener::RecordingListener(std::vector<ListenerCall>* calls, std::string name, unsigned kinds,
                                     unsigned phases, Verdict verdict)
    : verdict(std::move(verdict))
    , m_calls(calls)
    , m_name(std::move(name))
{
    setKinds(kinds);
    setPhases(phases);
    enable();
}

bool RecordingListener::record(char kind, wchar_t unit, int position)
{
    m_calls->push_back({m_name, kind, (phases() & PhaseBefore) ? 'b' : 'a', unit, position});
    return verdict ? verdict(unit, position) : true;
}

bool RecordingListener::onInsert(wchar_t unit, int position)
{
    return record('i', unit, position);
}

bool RecordingListener::onRemove(wchar_t unit, int position)
{
    return record('r', unit, position);
}
