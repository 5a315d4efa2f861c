#pragma once

#include <cstdint>

#include "gui/core/KmPoint.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmSceneEvent.h"

// Mouse input: a button press, release, double-click, move or wheel turn, and the click the
// scene synthesises from a press and a release over the same item.
//
// Coordinates: the host fills screenPos, clientPos (window client pixels) and viewportPos
// (client pixels mapped through the view's window transform); mapToScene fills scenePos
// from viewportPos, mapToItem fills itemPos from scenePos for one item. Each conversion
// takes coordinates to the nearest integer, halves going up (-2.5 becomes -2).
class KmMouseEvent : public KmSceneEvent {
    KM_OBJECT(KmMouseEvent)

public:
    enum Button { NoButton = 0, LeftButton = 1, RightButton = 2, MiddleButton = 4 };

    KmMouseEvent() = default;
    KmMouseEvent(const KmMouseEvent& other) = default;
    KmMouseEvent& operator=(const KmMouseEvent& other) = default;
    ~KmMouseEvent() override;

    const KmPoint& screenPos() const { return m_screenPos; }
    void setScreenPos(const KmPoint& pos) { m_screenPos = pos; }
    const KmPoint& clientPos() const { return m_clientPos; }
    void setClientPos(const KmPoint& pos) { m_clientPos = pos; }
    const KmPoint& viewportPos() const { return m_viewportPos; }
    void setViewportPos(const KmPoint& pos) { m_viewportPos = pos; }
    const KmPoint& scenePos() const { return m_scenePos; }
    void setScenePos(const KmPoint& pos) { m_scenePos = pos; }
    const KmPoint& itemPos() const { return m_itemPos; }
    void setItemPos(const KmPoint& pos) { m_itemPos = pos; }
    // 1 left, 2 right, 4 middle, 0 none.
    int button() const { return m_button; }
    void setButton(int button) { m_button = button; }
    // The target search has run (its answer is `target`, possibly null).
    bool isResolved() const { return m_resolved; }
    void setResolved(bool resolved) { m_resolved = resolved; }
    // From a non-client message, with its hit-test code.
    bool isNonClient() const { return m_nonClient; }
    void setNonClient(bool nonClient) { m_nonClient = nonClient; }
    std::uint32_t hitTestCode() const { return m_hitTestCode; }
    void setHitTestCode(std::uint32_t code) { m_hitTestCode = code; }

    // scenePos = viewportPos through the view's viewport-to-scene transform (a copy without
    // a view).
    void mapToScene(KmGraphicsView* view) override;
    // itemPos = scenePos through the inverse of the item's scene transform.
    void mapToItem(KmGraphicsItem* item) override;
    // The scene's mouse grabber; else the target already found or set; else the topmost
    // item at scenePos that accepts the event (the search stops at StopsMouseSearch).
    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    // Items whose accepted buttons include the event's button; any item for no button.
    bool acceptsItem(KmGraphicsItem* item) override;

protected:
    // The search at scenePos, run once per event: later calls return what it found.
    KmGraphicsItem* searchTarget(KmGraphicsScene* scene);

private:
    KmPoint m_screenPos;
    KmPoint m_clientPos;
    KmPoint m_viewportPos;
    KmPoint m_scenePos;
    KmPoint m_itemPos;
    int m_button = NoButton;
    bool m_resolved = false;
    bool m_nonClient = false;
    std::uint32_t m_hitTestCode = 0;
};

// A mouse event of no particular kind; registered, produced by nothing in the library.
class KmSceneMouseEvent : public KmMouseEvent {
    KM_OBJECT(KmSceneMouseEvent)
public:
    KmSceneMouseEvent() = default;
    ~KmSceneMouseEvent() override;
};

class KmMouseDownEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseDownEvent)
public:
    KmMouseDownEvent() = default;
    explicit KmMouseDownEvent(const KmMouseEvent& other) : KmMouseEvent(other) {}
    ~KmMouseDownEvent() override;
};

class KmMouseUpEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseUpEvent)
public:
    KmMouseUpEvent() = default;
    // A release built from another mouse event's fields (the scene hands a press item the
    // release that happened elsewhere this way).
    explicit KmMouseUpEvent(const KmMouseEvent& other) : KmMouseEvent(other) {}
    ~KmMouseUpEvent() override;
};

class KmMouseDbClickEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseDbClickEvent)
public:
    KmMouseDbClickEvent() = default;
    explicit KmMouseDbClickEvent(const KmMouseEvent& other) : KmMouseEvent(other) {}
    ~KmMouseDbClickEvent() override;
};

class KmMouseMoveEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseMoveEvent)

public:
    KmMouseMoveEvent() = default;
    explicit KmMouseMoveEvent(const KmMouseEvent& other) : KmMouseEvent(other) {}
    ~KmMouseMoveEvent() override;

    // This viewportPos minus that of the window's previous mouse event; (0, 0) for the first.
    const KmPoint& moveDelta() const { return m_moveDelta; }
    void setMoveDelta(const KmPoint& delta) { m_moveDelta = delta; }

    // The grabber; else the target set or found; else the scene's hover item; else the
    // search at scenePos.
    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;

private:
    KmPoint m_moveDelta;
};

class KmMouseWheelEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseWheelEvent)

public:
    KmMouseWheelEvent() = default;
    ~KmMouseWheelEvent() override;

    // The low word of the message's wParam (MK_ flags).
    std::uint32_t keyState() const { return m_keyState; }
    void setKeyState(std::uint32_t state) { m_keyState = state; }
    // Signed wheel units, 120 per notch.
    double delta() const { return m_delta; }
    void setDelta(double delta) { m_delta = delta; }

    // The grabber; else the scene's key grabber (the wheel goes where the keys go, so a
    // modal panel takes it too); else the target set; else the focus item (no search at the
    // point).
    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    // Focusable items only.
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    std::uint32_t m_keyState = 0;
    double m_delta = 0;
};

// A press and a release over the same item, synthesised by the scene's handler and sent to
// the scene; it reaches clickedItem and bubbles up from there.
class KmMouseClickedEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseClickedEvent)

public:
    KmMouseClickedEvent() = default;
    ~KmMouseClickedEvent() override;

    // Weak: a handler earlier in the dispatch may delete the item.
    KmGraphicsItem* clickedItem() const;
    void setClickedItem(KmGraphicsItem* item);

    // clickedItem, whatever the scene's grabs.
    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    // clickedItem, without computing scene coordinates.
    KmGraphicsItem* prepare(KmGraphicsView* view) override;

private:
    KmWeakPtr<KmRttiObject> m_clickedItem;
};

// Registered with the mouse classes; nothing in the library produces them.
class KmMouseHoverEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseHoverEvent)
public:
    KmMouseHoverEvent() = default;
    ~KmMouseHoverEvent() override;
};

class KmMouseLeaveEvent : public KmMouseEvent {
    KM_OBJECT(KmMouseLeaveEvent)
public:
    KmMouseLeaveEvent() = default;
    ~KmMouseLeaveEvent() override;
};
