#pragma once

#include <cstdint>
#include <initializer_list>

#include "gui/core/KmMetaClass.h"

class KmSceneEvent;

// The table a default handler routes events through: from an event's exact class to the
// handler's virtual for it. Built once per handler class, from entries such as
//     Table::entry<KmMouseDownEvent, &KmDefaultItemEventHandler::mouseDown>()
// and then asked for each event: event classes take small numbers from the tag counter, so
// the lookup is one array read by tag (a short scan only for a class outside that range),
// with no allocation and no map.
//
// The stored call goes through the member-function pointer, so a subclass's override of the
// virtual runs, as a direct call would.
template <class Handler>
class KmEventVirtualTable {
public:
    using Call = void (*)(Handler* handler, KmSceneEvent* event);
    struct Entry {
        const KmMetaClass* eventClass;
        Call call;
    };

    template <class Event, void (Handler::*Virtual)(Event*)>
    static Entry entry()
    {
        return Entry{Event::staticMetaObject(), &invoke<Event, Virtual>};
    }

    // At most kMaxEntries entries; a class listed twice keeps its first entry.
    KmEventVirtualTable(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries) {
            if (!entry.eventClass || m_count == kMaxEntries || find(entry.eventClass))
                continue;
            m_entries[m_count] = entry;
            ++m_count;
            const std::uint32_t tag = entry.eventClass->tag();
            if (tag < kTagSlots)
                m_slotOfTag[tag] = std::uint8_t(m_count);
        }
    }

    // The call for exactly `eventClass` (its base classes are not looked at), or null.
    Call find(const KmMetaClass* eventClass) const
    {
        if (!eventClass)
            return nullptr;
        const std::uint32_t tag = eventClass->tag();
        if (tag < kTagSlots) {
            const int slot = m_slotOfTag[tag];
            return slot && m_entries[slot - 1].eventClass == eventClass ? m_entries[slot - 1].call : nullptr;
        }
        for (int i = 0; i < m_count; ++i) {
            if (m_entries[i].eventClass == eventClass)
                return m_entries[i].call;
        }
        return nullptr;
    }

private:
    static constexpr int kMaxEntries = 16;
    // Counter tags below this are found by index; the library's event classes are far below.
    static constexpr std::uint32_t kTagSlots = 128;

    template <class Event, void (Handler::*Virtual)(Event*)>
    static void invoke(Handler* handler, KmSceneEvent* event)
    {
        (handler->*Virtual)(static_cast<Event*>(event));
    }

    Entry m_entries[kMaxEntries] = {};
    int m_count = 0;
    // Entry index + 1 of each counter tag below kTagSlots; 0 for none.
    std::uint8_t m_slotOfTag[kTagSlots] = {};
};
