#pragma once

#include <type_traits>

#include "gui/core/KmConnection.h"
#include "gui/core/KmEvent.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSignal.h"

class KmGraphicsItem;

// The connection kind of the typed connect below: a member function that takes the event as
// its own class E. The event is cast on the way in; one that is not an E (which the dispatch
// never hands to E's signal) is not passed on.
template <class R, class Result, class E>
class KmTypedEventConnection final : public KmConnection<KmGraphicsItem*, KmEvent*> {
    static_assert(std::is_base_of<KmSlotReceiver, R>::value, "the receiver must be a KmSlotReceiver");

public:
    using Base = KmConnection<KmGraphicsItem*, KmEvent*>;
    using Member = Result (R::*)(KmGraphicsItem*, E*);

    // Null when the receiver has no liveness block, is already dying, or on exhaustion.
    static KmTypedEventConnection* make(R* receiver, Member member)
    {
        KmReceiverLife* life = receiver ? static_cast<KmSlotReceiver*>(receiver)->life() : nullptr;
        if (!life || !life->receiver || !member)
            return nullptr;
        return new KmTypedEventConnection(life, member);
    }

    Base* clone() const override { return new KmTypedEventConnection(const_cast<KmReceiverLife*>(life()), m_member); }

    bool equals(const Base& other) const override
    {
        if (other.life() != life() || other.kindTag() != kindTag())
            return false;
        return static_cast<const KmTypedEventConnection&>(other).m_member == m_member;
    }

    const void* kindTag() const override
    {
        static const char kind = 0;
        return &kind;
    }

    void invoke(KmGraphicsItem* sender, KmEvent* event) const override
    {
        E* typed = kmCast<E>(event);
        if (!typed)
            return;
        if (KmSlotReceiver* receiver = this->receiver())
            (static_cast<R*>(receiver)->*m_member)(sender, typed);
    }

private:
    KmTypedEventConnection(KmReceiverLife* life, Member member)
        : Base(life)
        , m_member(member)
    {
    }

    Member m_member;
};

// One signal per event class for the events an item receives. The item's event handler
// offers each event here before its own handling; application code connects member
// functions taking (sending item, event) per event class:
//     button->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this,
//                                     &QXPromptWindow::onOkClicked);
// or, typed, a member function that takes the event as its own class, which names the class:
//     window->eventSignals()->connect(this, &MyWindow::onResized); // (KmGraphicsItem*, KmResizeEvent*)
// Only the signal of the event's exact class is emitted; signals of its base classes are not.
class KmEventSignalDispatch : public KmRttiObject {
    KM_OBJECT(KmEventSignalDispatch)

public:
    using EventSignal = KmSignal<KmGraphicsItem*, KmEvent*>;

    // `owner` is the item whose events are dispatched; it may be null.
    explicit KmEventSignalDispatch(KmGraphicsItem* owner = nullptr);
    // Deletes every signal (each disconnects its connections).
    ~KmEventSignalDispatch() override;

    KmGraphicsItem* owner() const { return m_owner; }

    // Connects `member` of `receiver` to the signal of `eventClass`, creating that signal
    // when it does not exist. False for a null class, receiver or member.
    template <class R, class Result>
    bool connect(const KmMetaClass* eventClass, R* receiver, Result (R::*member)(KmGraphicsItem*, KmEvent*))
    {
        EventSignal* signal = signalFor(eventClass);
        return signal && signal->connect(receiver, member);
    }

    // Connects `member` of `receiver`, which takes the event as class E, to the signal of E.
    // The slot sees only events of E: each arrives cast (kmCast) to E. False for a null
    // receiver or member.
    template <class E, class R, class Result>
    bool connect(R* receiver, Result (R::*member)(KmGraphicsItem*, E*))
    {
        static_assert(std::is_base_of<KmEvent, E>::value, "the slot must take an event class");
        EventSignal* signal = signalFor(E::staticMetaObject());
        return signal && signal->connectConnection(KmTypedEventConnection<R, Result, E>::make(receiver, member));
    }

    // Emits the signal of the event's exact class with (sender, event) and returns whether
    // the event is accepted afterwards. Without such a signal nothing runs, the event is not
    // looked at, and the result is false. A slot may delete this dispatcher.
    bool dispatch(KmGraphicsItem* sender, KmEvent* event);

    // The signal of `eventClass`, or null when nothing was ever connected to that class.
    EventSignal* signal(const KmMetaClass* eventClass) const;
    // The signal of `eventClass`, created empty when absent; null for a null class or on
    // exhaustion.
    EventSignal* signalFor(const KmMetaClass* eventClass);

private:
    using SignalMap = KmMap<const KmMetaClass*, EventSignal*>;

    KmGraphicsItem* m_owner;
    SignalMap m_signals;
};
