#pragma once

#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmDefaultItemEventHandler.h"

class KmEventSignalDispatch;
class KmWidgetStates;

// The handler every widget installs. Each event is first emitted through the widget's
// per-event-class signals (where application code connects, e.g. to KmMouseClickedEvent);
// unless a slot accepted it, the default handling turns hover, press and focus into looks of
// the widget's background and lets a Movable widget be dragged.
//
// A slot may delete the widget, the handler (by replacing it) or the signals: the handler
// then stops without touching any of them.
//
// Extending a widget's behaviour: derive from this handler (or from the widget's own handler)
// and override its virtuals, calling the base for the widget states; install it with
// KmWidgetItem::setWidgetEventHandler, which keeps what the previous handler held for the
// widget: the background it drives and the signals application code connected to.
class KmWidgetEventHandler : public KmDefaultItemEventHandler {
    KM_OBJECT(KmWidgetEventHandler)

public:
    // Cursor stack operations of the window layer: push the current cursor and show
    // `cursorId`, and pop back to the previous one.
    using PushCursor = void (*)(int cursorId);
    using PopCursor = void (*)();
    // The cursor a Movable widget shows while hovered (the hand).
    static constexpr int kMoveCursor = 13;

    explicit KmWidgetEventHandler(KmGraphicsItem* item = nullptr);
    // Deletes the signals, and gives back the cursor it pushed (the widget is going, or
    // its handler is being replaced, while hovered).
    ~KmWidgetEventHandler() override;

    // The background item and its states; the item is held weakly.
    void setFrameItem(KmGraphicsItem* frameItem, KmWidgetStates* states);
    KmGraphicsItem* frameItem() const;

    // The widget's signals, created on first request (null on exhaustion).
    KmEventSignalDispatch* signalDispatch();
    KmEventSignalDispatch* signalDispatchIfAny() const { return m_signalDispatch; }

    // Takes over what `previous` holds for its widget: the background and its states, and
    // the signals with every connection made on them (previous keeps none; signals this
    // handler had are replaced). Used when one widget handler replaces another.
    void takeOver(KmWidgetEventHandler* previous);

    // Installed by the window layer; without them hovering changes no cursor.
    static void setCursorHooks(PushCursor push, PopCursor pop);

    void handleEvent(KmSceneEvent* event) override;
    // A widget disabled while hovered gets no leave: its pushed cursor goes back now.
    void setEnabled(bool enabled) override;

    // Whether this handler pushed the move cursor and has not popped it yet.
    bool hasPushedCursor() const { return m_cursorPushed; }
    // Pops the cursor this handler pushed, if it did; the stack is one shallower again.
    void releaseCursor();

protected:
    void mouseDown(KmMouseDownEvent* event) override;
    void mouseUp(KmMouseUpEvent* event) override;
    void hoverEnter(KmHoverEnterEvent* event) override;
    void hoverLeave(KmHoverLeaveEvent* event) override;
    void mouseMove(KmMouseMoveEvent* event) override;
    void focusIn(KmFocusInEvent* event) override;
    void focusOut(KmFocusOutEvent* event) override;
    void dragStart(KmDragStartEvent* event) override;
    void dragMove(KmDragMoveEvent* event) override;
    void dragEnd(KmDragEndEvent* event) override;

private:
    // The background's states while the background lives; null otherwise.
    KmWidgetStates* states() const;
    // Movable widgets other than frame windows show the move cursor while hovered.
    bool showsMoveCursor() const;

    KmWeakPtr<KmRttiObject> m_frameItem;
    KmWidgetStates* m_frameStates = nullptr;
    KmEventSignalDispatch* m_signalDispatch = nullptr;
    // One push per hover at most, and one pop for it: hiding the widget, clearing Movable,
    // disabling or deleting it while hovered must not leave the stack one deeper.
    bool m_cursorPushed = false;
};
