#pragma once

#include <cstdint>

#include "gui/core/KmRttiObject.h"

// Base of every event class. An event lives on its producer's stack for one synchronous
// dispatch, which ends as soon as a handler accepts it. Event classes are declared with tag
// 0, so each takes the next number of the tag counter when its record is first built.
//
// The concrete event classes (scene, mouse, key, window events) build on this in the event
// layer; the signal dispatch of this layer needs only the class and the accepted bit.
class KmEvent : public KmRttiObject {
    KM_OBJECT(KmEvent)

public:
    enum Flag : std::uint16_t {
        Accepted = 0x0001,
        // The item phase walks down into the target's children instead of up its parents.
        PropagateToChildren = 0x0002,
        // Bits 2 and 3 travel with copies of the event and mean nothing to the library.
        Reserved2 = 0x0004,
        Reserved3 = 0x0008,
        CopiedFlags = 0x000F,
    };

    KmEvent() = default;
    KmEvent(const KmEvent& other)
        : KmRttiObject(other)
        , m_flags(std::uint16_t(other.m_flags & CopiedFlags))
    {
    }
    KmEvent& operator=(const KmEvent& other)
    {
        m_flags = std::uint16_t(other.m_flags & CopiedFlags);
        return *this;
    }
    ~KmEvent() override = default;

    // The record used for type tests and for finding the signal of the event's exact class;
    // the same record as metaObject in every class.
    virtual const KmMetaClass* eventType() const { return metaObject(); }

    void accept() { m_flags = std::uint16_t(m_flags | Accepted); }
    void ignore() { m_flags = std::uint16_t(m_flags & ~Accepted); }
    bool isAccepted() const { return (m_flags & Accepted) != 0; }
    void setAccepted(bool accepted) { accepted ? accept() : ignore(); }

    std::uint16_t flags() const { return m_flags; }
    void setFlags(std::uint16_t flags) { m_flags = flags; }

private:
    std::uint16_t m_flags = 0;
};
