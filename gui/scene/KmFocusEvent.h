#pragma once

#include "gui/scene/KmSceneEvent.h"

// Keyboard focus moving to or from an item. The scene builds and sends these itself
// (KmGraphicsScene::setFocusItem), so they live with it.
//
// Reasons used by the system: 0 mouse click, 1 Tab, 2 Shift+Tab, 7 cleared by the scene;
// 8 is the default.
class KmFocusEvent : public KmSceneEvent {
    KM_OBJECT(KmFocusEvent)

public:
    enum Reason {
        MouseFocusReason = 0,
        TabFocusReason = 1,
        BacktabFocusReason = 2,
        ClearedFocusReason = 7,
        OtherFocusReason = 8,
    };

    explicit KmFocusEvent(int reason = OtherFocusReason) : m_reason(reason) {}
    ~KmFocusEvent() override;

    int reason() const { return m_reason; }
    void setReason(int reason) { m_reason = reason; }

    // Only Focusable items receive focus events.
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    int m_reason;
};

class KmFocusInEvent : public KmFocusEvent {
    KM_OBJECT(KmFocusInEvent)

public:
    explicit KmFocusInEvent(int reason = OtherFocusReason) : KmFocusEvent(reason) {}
    ~KmFocusInEvent() override;
};

class KmFocusOutEvent : public KmFocusEvent {
    KM_OBJECT(KmFocusOutEvent)

public:
    explicit KmFocusOutEvent(int reason = OtherFocusReason) : KmFocusEvent(reason) {}
    ~KmFocusOutEvent() override;
};

// Registered with the other focus classes; nothing in this system produces it.
class KmFocusGainEvent : public KmFocusEvent {
    KM_OBJECT(KmFocusGainEvent)

public:
    explicit KmFocusGainEvent(int reason = OtherFocusReason) : KmFocusEvent(reason) {}
    ~KmFocusGainEvent() override;
};
