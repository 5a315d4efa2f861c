#pragma once

#include "gui/core/KmPoint.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmSceneEvent.h"

// Dragging a Movable item: the scene's handler sends a start when such an item is pressed,
// a move for each mouse move while the press lasts, and an end on release, all addressed to
// the dragged item; then a drop to whatever accepts drops under the pointer.
class KmSceneDragEvent : public KmSceneEvent {
    KM_OBJECT(KmSceneDragEvent)

public:
    // `dragSource` is the item dragged; the event is addressed to it.
    explicit KmSceneDragEvent(KmGraphicsItem* dragSource = nullptr);
    ~KmSceneDragEvent() override;

    const KmPoint& screenPos() const { return m_screenPos; }
    void setScreenPos(const KmPoint& pos) { m_screenPos = pos; }
    const KmPoint& clientPos() const { return m_clientPos; }
    void setClientPos(const KmPoint& pos) { m_clientPos = pos; }
    const KmPoint& viewportPos() const { return m_viewportPos; }
    void setViewportPos(const KmPoint& pos) { m_viewportPos = pos; }
    const KmPoint& scenePos() const { return m_scenePos; }
    void setScenePos(const KmPoint& pos) { m_scenePos = pos; }
    int button() const { return m_button; }
    void setButton(int button) { m_button = button; }

    // Takes the mouse event's view, button and positions (its scene position computed
    // first).
    virtual void initFromMouseEvent(KmMouseEvent* mouseEvent);
    // Movable items only.
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    KmPoint m_screenPos;
    KmPoint m_clientPos;
    KmPoint m_viewportPos;
    KmPoint m_scenePos;
    int m_button = KmMouseEvent::NoButton;
};

class KmDragStartEvent : public KmSceneDragEvent {
    KM_OBJECT(KmDragStartEvent)
public:
    explicit KmDragStartEvent(KmGraphicsItem* dragSource = nullptr) : KmSceneDragEvent(dragSource) {}
    ~KmDragStartEvent() override;
};

class KmDragMoveEvent : public KmSceneDragEvent {
    KM_OBJECT(KmDragMoveEvent)

public:
    explicit KmDragMoveEvent(KmGraphicsItem* dragSource = nullptr) : KmSceneDragEvent(dragSource) {}
    ~KmDragMoveEvent() override;

    // The mouse move's delta and scene position.
    const KmPoint& moveDelta() const { return m_moveDelta; }
    void setMoveDelta(const KmPoint& delta) { m_moveDelta = delta; }
    const KmPoint& movePos() const { return m_movePos; }
    void setMovePos(const KmPoint& pos) { m_movePos = pos; }

private:
    KmPoint m_moveDelta;
    KmPoint m_movePos;
};

class KmDragEndEvent : public KmSceneDragEvent {
    KM_OBJECT(KmDragEndEvent)
public:
    explicit KmDragEndEvent(KmGraphicsItem* dragSource = nullptr) : KmSceneDragEvent(dragSource) {}
    ~KmDragEndEvent() override;
};

// The drop at the end of a drag, sent to the scene: it goes to the topmost item under the
// pointer that accepts drops (never the dragged item itself), whatever grabs the mouse.
class KmDragDropEvent : public KmMouseEvent {
    KM_OBJECT(KmDragDropEvent)

public:
    KmDragDropEvent() = default;
    ~KmDragDropEvent() override;

    KmGraphicsItem* dragSource() const;
    void setDragSource(KmGraphicsItem* item);

    // The same fields from another drop.
    virtual void copyDrop(const KmDragDropEvent& drop);
    // Takes the mouse event's view, button and positions (its scene position computed
    // first).
    virtual void initFromMouseEvent(KmMouseEvent* mouseEvent);
    // The same from a drag event (the end of the drag this drop finishes).
    void initFromDragEvent(const KmSceneDragEvent& drag);

    // The target set; else the search at scenePos. Grabs do not matter.
    KmGraphicsItem* resolveTarget(KmGraphicsScene* scene) override;
    // Visible, enabled items that accept drops, other than the dragged item.
    bool acceptsItem(KmGraphicsItem* item) override;

private:
    KmWeakPtr<KmRttiObject> m_dragSource;
};
