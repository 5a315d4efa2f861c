/*
 * Offers each event to the widget's signals first and, unless a slot accepted it, lets the base
 * class handle it. The overrides here then turn press, hover and focus into states of the
 * background, and drag moves into a new position. The background is held weakly and looked up
 * through states() on each use, so it may disappear at any time. A flag pairs each cursor push
 * with one pop, whichever path ends the hover.
 */
#include "gui/event/KmWidgetEventHandler.h"

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/event/KmWidgetStates.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmWidgetEventHandler, KmDefaultItemEventHandler, kmTag("KMEH"))
KM_REGISTER_CLASS(KmWidgetEventHandler)

namespace {

// Shared by all handlers, and null until setCursorHooks is called.
KmWidgetEventHandler::PushCursor g_pushCursor = nullptr;
KmWidgetEventHandler::PopCursor g_popCursor = nullptr;

} // namespace

KmWidgetEventHandler::KmWidgetEventHandler(KmGraphicsItem* item)
    : KmDefaultItemEventHandler(item)
{
}

KmWidgetEventHandler::~KmWidgetEventHandler()
{
    releaseCursor();
    delete m_signalDispatch;
}

void KmWidgetEventHandler::releaseCursor()
{
    if (!m_cursorPushed)
        return;
    // Cleared before calling out, so a repeated or nested call cannot pop a second time.
    m_cursorPushed = false;
    if (g_popCursor)
        g_popCursor();
}

void KmWidgetEventHandler::setEnabled(bool enabled)
{
    KmDefaultItemEventHandler::setEnabled(enabled);
    if (!enabled)
        releaseCursor();
}

void KmWidgetEventHandler::setCursorHooks(PushCursor push, PopCursor pop)
{
    g_pushCursor = push;
    g_popCursor = pop;
}

void KmWidgetEventHandler::setFrameItem(KmGraphicsItem* frameItem, KmWidgetStates* states)
{
    m_frameItem.reset(frameItem);
    // A raw pointer that is valid only while the frame item lives, which is why states() checks
    // the weak pointer before returning it.
    m_frameStates = frameItem ? states : nullptr;
}

void KmWidgetEventHandler::takeOver(KmWidgetEventHandler* previous)
{
    // Taking over from itself would delete its own signals below.
    if (!previous || previous == this)
        return;
    // The background is shared with `previous`, but the signals move, so only one handler deletes
    // them. A pushed cursor is not taken over: `previous` pops its own when it is destroyed.
    setFrameItem(previous->frameItem(), previous->states());
    if (previous->m_signalDispatch) {
        // The previous handler may be dispatching through these signals right now (a slot
        // that replaces the handler); the dispatch object itself stays alive, only its owner
        // changes.
        delete m_signalDispatch;
        m_signalDispatch = previous->m_signalDispatch;
        previous->m_signalDispatch = nullptr;
    }
}

KmGraphicsItem* KmWidgetEventHandler::frameItem() const
{
    return static_cast<KmGraphicsItem*>(m_frameItem.object());
}

KmWidgetStates* KmWidgetEventHandler::states() const
{
    return m_frameItem.isNull() ? nullptr : m_frameStates;
}

KmEventSignalDispatch* KmWidgetEventHandler::signalDispatch()
{
    if (!m_signalDispatch)
        m_signalDispatch = new KmEventSignalDispatch(item());
    return m_signalDispatch;
}

bool KmWidgetEventHandler::showsMoveCursor() const
{
    KmGraphicsItem* owner = item();
    return owner && owner->testFlag(KmGraphicsItem::Movable) && !owner->isWindowRoot();
}

void KmWidgetEventHandler::handleEvent(KmSceneEvent* event)
{
    if (!event)
        return;
    if (m_signalDispatch) {
        // A slot may delete the widget and this handler with it, or replace the handler.
        const KmLifeGuard self(this);
        const bool accepted = m_signalDispatch->dispatch(item(), event);
        // `self` is tested first: once the handler is gone, the base call below would run on a
        // deleted object.
        if (!self || accepted || event->isAccepted())
            return;
    }
    KmDefaultItemEventHandler::handleEvent(event);
}

void KmWidgetEventHandler::mouseDown(KmMouseDownEvent* event)
{
    if (KmWidgetStates* frame = states())
        frame->setPressed(true);
    event->accept();
}

void KmWidgetEventHandler::mouseUp(KmMouseUpEvent* event)
{
    if (KmWidgetStates* frame = states())
        frame->setPressed(false);
    event->accept();
}

void KmWidgetEventHandler::hoverEnter(KmHoverEnterEvent* event)
{
    event->accept();
    if (KmGraphicsItem* owner = item())
        owner->update();
    if (KmWidgetStates* frame = states())
        frame->setHovered(true);
    // The flag makes a second enter without a leave push nothing, so a single pop still restores
    // the stack.
    if (showsMoveCursor() && g_pushCursor && !m_cursorPushed) {
        m_cursorPushed = true;
        g_pushCursor(kMoveCursor);
    }
}

void KmWidgetEventHandler::hoverLeave(KmHoverLeaveEvent* event)
{
    event->accept();
    if (KmGraphicsItem* owner = item())
        owner->update();
    if (KmWidgetStates* frame = states())
        frame->setHovered(false);
    // The pop belongs to the push, whatever the widget's flags are now.
    releaseCursor();
}

void KmWidgetEventHandler::mouseMove(KmMouseMoveEvent*)
{
    // A widget that stopped being Movable (or was hidden) while the pointer stayed on it gets
    // no leave; the next move over it shows what is under the pointer again.
    if (m_cursorPushed) {
        KmGraphicsItem* owner = item();
        // Only the cursor is given back here; the hovered state stays until a leave arrives.
        if (!showsMoveCursor() || !owner || !owner->isVisibleTo(nullptr))
            releaseCursor();
    }
}

// Unlike the mouse and hover handlers, the focus handlers leave the event unaccepted.
void KmWidgetEventHandler::focusIn(KmFocusInEvent*)
{
    if (KmGraphicsItem* owner = item())
        owner->update();
    if (KmWidgetStates* frame = states())
        frame->setFocused(true);
}

void KmWidgetEventHandler::focusOut(KmFocusOutEvent*)
{
    if (KmGraphicsItem* owner = item())
        owner->update();
    if (KmWidgetStates* frame = states())
        frame->setFocused(false);
}

void KmWidgetEventHandler::dragStart(KmDragStartEvent* event)
{
    event->accept();
}

void KmWidgetEventHandler::dragMove(KmDragMoveEvent* event)
{
    event->accept();
    // The delta is added to the current position, so moves accumulate: (10, 20) with delta (3, -1)
    // becomes (13, 19).
    if (KmGraphicsItem* owner = item())
        owner->setPos(owner->pos() + KmPointF(event->moveDelta()));
}

void KmWidgetEventHandler::dragEnd(KmDragEndEvent* event)
{
    // Nothing to place here, as each move has already set the position.
    event->accept();
}
