#pragma once

#include "gui/core/KmEvent.h"
#include "gui/core/KmMap.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSignal.h"

class KmGraphicsItem;

// One signal per event class for the events an item receives. The item's event handler
// offers each event here before its own handling; application code connects member
// functions taking (sending item, event) per event class:
//     button->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this,
//                                     &QXPromptWindow::onOkClicked);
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
