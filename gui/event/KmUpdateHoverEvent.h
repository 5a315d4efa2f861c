#pragma once

#include "gui/scene/KmSceneEvent.h"

class KmMouseEvent;

// Asks a view's handler to track hover again at a mouse event's position: the scene sends
// one through its views when the implicit grabs of a press end, because hover does not
// change while an item grabs the mouse.
class KmUpdateHoverEvent : public KmSceneEvent {
    KM_OBJECT(KmUpdateHoverEvent)

public:
    explicit KmUpdateHoverEvent(KmMouseEvent* mouseEvent = nullptr) : m_mouseEvent(mouseEvent) {}
    ~KmUpdateHoverEvent() override;

    // Lives on its producer's stack for the whole dispatch; may be null.
    KmMouseEvent* mouseEvent() const { return m_mouseEvent; }
    void setMouseEvent(KmMouseEvent* event) { m_mouseEvent = event; }

private:
    KmMouseEvent* m_mouseEvent;
};

// Sent once when the mouse comes back from the window's non-client area into its client
// area, before the first client mouse move.
class KmMouseNcToClientEvent : public KmSceneEvent {
    KM_OBJECT(KmMouseNcToClientEvent)
public:
    KmMouseNcToClientEvent() = default;
    ~KmMouseNcToClientEvent() override;
};
