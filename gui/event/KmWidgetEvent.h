#pragma once

#include <cstdint>

#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneEvent.h"

// Base of the events a widget sends to itself (through its item handler and its signals),
// so that application code can connect to what the widget did: an edit changed, a message
// box closed, a check box toggled.
class KmWidgetEvent : public KmSceneEvent {
    KM_OBJECT(KmWidgetEvent)
public:
    KmWidgetEvent() = default;
    ~KmWidgetEvent() override;
};

// An edit box's text changed by one character.
class KmTextEditEvent : public KmWidgetEvent {
    KM_OBJECT(KmTextEditEvent)

public:
    enum ChangeKind { NoChange = 0, Inserted = 1, Removed = 2 };

    KmTextEditEvent() = default;
    KmTextEditEvent(int changeKind, std::uint16_t character) : m_changeKind(changeKind), m_character(character) {}
    ~KmTextEditEvent() override;

    int changeKind() const { return m_changeKind; }
    void setChangeKind(int kind) { m_changeKind = kind; }
    std::uint16_t character() const { return m_character; }
    void setCharacter(std::uint16_t character) { m_character = character; }

private:
    int m_changeKind = NoChange;
    std::uint16_t m_character = 0;
};

// A message box was closed by one of its buttons.
class KmMessageBoxEvent : public KmWidgetEvent {
    KM_OBJECT(KmMessageBoxEvent)

public:
    KmMessageBoxEvent() = default;
    ~KmMessageBoxEvent() override;

    // The push button that closed the box (null once it is gone).
    KmGraphicsItem* button() const;
    void setButton(KmGraphicsItem* button);

private:
    KmWeakPtr<KmRttiObject> m_button;
};

// A check box changed its checked state.
class KmCheckBoxEvent : public KmWidgetEvent {
    KM_OBJECT(KmCheckBoxEvent)

public:
    KmCheckBoxEvent() = default;
    explicit KmCheckBoxEvent(bool checked) : m_checked(checked), m_state(checked ? 1 : 0) {}
    ~KmCheckBoxEvent() override;

    bool isChecked() const { return m_checked; }
    // 1 checked, 0 not: the new state.
    int state() const { return m_state; }
    void setChecked(bool checked)
    {
        m_checked = checked;
        m_state = checked ? 1 : 0;
    }

private:
    bool m_checked = false;
    int m_state = 0;
};
