/*
 * Turns mouse input on a scene into presses, clicks, drags and drops. A press records the pressed
 * item in a scene role and offers a movable item a drag; a move feeds the drag; a release sends
 * the click, the drag end and the drop, and gives back the mouse grab. The scene's roles carry
 * this state from one event to the next, together with a press flag and a count of grabs kept
 * here. Sending an event may destroy the scene and this handler, so a life guard is checked before
 * a method goes on after a send.
 */
#include "gui/event/KmDefaultSceneEventHandler.h"

#include <vector>

#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmEventAcceptedEvent.h"
#include "gui/event/KmEventDispatcher.h"
#include "gui/event/KmEventVirtualTable.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

KM_DEFINE_CLASS(KmDefaultSceneEventHandler, KmSceneEventHandler, kmTag("DSEH"))
KM_REGISTER_CLASS(KmDefaultSceneEventHandler)

KmDefaultSceneEventHandler::KmDefaultSceneEventHandler(KmGraphicsScene* scene)
    : KmSceneEventHandler(scene)
{
}

KmDefaultSceneEventHandler::~KmDefaultSceneEventHandler() = default;

void KmDefaultSceneEventHandler::handleEvent(KmSceneEvent* event)
{
    if (!event || event->isAccepted())
        return;
    using Table = KmEventVirtualTable<KmDefaultSceneEventHandler>;
    using Self = KmDefaultSceneEventHandler;
    static const Table table{
        Table::entry<KmMouseMoveEvent, &Self::mouseMove>(),
        Table::entry<KmMouseDownEvent, &Self::mouseDown>(),
        Table::entry<KmMouseUpEvent, &Self::mouseUp>(),
        Table::entry<KmMouseWheelEvent, &Self::mouseWheel>(),
        Table::entry<KmKeyDownEvent, &Self::keyDown>(),
        Table::entry<KmKeyUpEvent, &Self::keyUp>(),
        Table::entry<KmCharEvent, &Self::charEvent>(),
        Table::entry<KmHoverEnterEvent, &Self::hoverEnter>(),
        Table::entry<KmHoverGainEvent, &Self::hoverGain>(),
        Table::entry<KmHoverLeaveEvent, &Self::hoverLeave>(),
        Table::entry<KmEventAcceptedEvent, &Self::eventAccepted>(),
        Table::entry<KmResizeEvent, &Self::resize>(),
    };
    // The call is the last thing done: the virtual may delete this handler with its scene.
    if (Table::Call call = table.find(event->eventType()))
        call(this, event);
}

// Pops as many grabs as mouseDown pushed and no more, then counts from zero again, so a second
// call does nothing.
void KmDefaultSceneEventHandler::popImplicitGrabs()
{
    KmGraphicsScene* owner = scene();
    if (owner) {
        for (int i = 0; i < m_implicitGrabs; ++i)
            owner->popMouseGrab();
    }
    m_implicitGrabs = 0;
}

// Ends a press whose release was not seen before the next press arrived: drag end first, then a
// release for the pressed item. False means that the handler died on the way and the caller must
// return at once.
bool KmDefaultSceneEventHandler::finishStalePress(KmMouseEvent* press)
{
    KmGraphicsScene* owner = scene();
    if (!m_pressActive || !owner || !press)
        return true;
    m_pressActive = false;
    popImplicitGrabs();
    owner->setRole(KmGraphicsScene::DraggingItemRole, nullptr);
    KmGraphicsItem* dragged = owner->role(KmGraphicsScene::DragItemRole);
    owner->setRole(KmGraphicsScene::DragItemRole, nullptr);
    // Weak, because the drag end sent below may delete the pressed item. The roles are emptied
    // before anything is sent, so handlers find no press or drag under way.
    KmWeakPtr<KmRttiObject> pressed(owner->role(KmGraphicsScene::PressItemRole));
    owner->setRole(KmGraphicsScene::PressItemRole, nullptr);

    // The handler belongs to the scene: once it is gone, so is everything this step uses.
    const KmLifeGuard self(this);
    if (dragged) {
        KmDragEndEvent end(dragged);
        end.initFromMouseEvent(press);
        owner->sendEvent(dragged, &end);
        if (!self)
            return false;
    }
    if (KmGraphicsItem* item = static_cast<KmGraphicsItem*>(pressed.object())) {
        // Only the item phase: through the scene, this release would make a click.
        KmMouseUpEvent release(*press);
        // The copy is made from the new press, so its accepted state, target and acceptor are set
        // afresh for the old item.
        release.ignore();
        release.setTarget(item);
        release.setAcceptor(nullptr);
        release.setResolved(true);
        KmEventDispatcher::instance()->sendToItem(item, &release);
        if (!self)
            return false;
    }
    return true;
}

void KmDefaultSceneEventHandler::mouseDown(KmMouseDownEvent* event)
{
    KmGraphicsScene* owner = scene();
    if (!owner)
        return;
    if (!finishStalePress(event))
        return;
    popImplicitGrabs();
    // A drag that ended without a move after it must not hold back the click of this press.
    owner->setRole(KmGraphicsScene::DraggingItemRole, nullptr);
    m_pressActive = true;

    // A first choice only: when an item accepts the press, eventAccepted puts the acceptor in this
    // role instead.
    KmGraphicsItem* pressed = event->resolveTarget(owner);
    owner->setRole(KmGraphicsScene::PressItemRole, pressed);
    if (!pressed)
        return;
    // A movable item is offered the drag at the press itself and takes no implicit grab. The drag
    // role goes to the start event's acceptor, which need not be the pressed item.
    if (pressed->testFlag(KmGraphicsItem::Movable)) {
        event->setTarget(pressed);
        KmDragStartEvent start(pressed);
        start.initFromMouseEvent(event);
        const KmLifeGuard self(this);
        owner->sendEvent(pressed, &start);
        if (!self)
            return;
        owner->setRole(KmGraphicsScene::DragItemRole, start.acceptor());
    } else if (event->acceptsItem(pressed) && (pressed->focusPolicy() & KmGraphicsItem::ClickFocus)) {
        ++m_implicitGrabs;
        owner->grabMouse(pressed, true);
    }
}

void KmDefaultSceneEventHandler::mouseMove(KmMouseMoveEvent* event)
{
    KmGraphicsScene* owner = scene();
    if (!owner)
        return;
    KmGraphicsItem* dragged = owner->role(KmGraphicsScene::DragItemRole);
    if (!dragged) {
        owner->setRole(KmGraphicsScene::DraggingItemRole, nullptr);
        return;
    }
    event->setTarget(dragged);
    // Any move with a drag item, however small, marks the press as a drag, and mouseUp then sends
    // no click. The mark outlasts the release until the next press or a move without a drag item.
    owner->setRole(KmGraphicsScene::DraggingItemRole, dragged);
    KmDragMoveEvent move(dragged);
    move.initFromMouseEvent(event);
    move.setMovePos(event->scenePos());
    move.setMoveDelta(event->moveDelta());
    owner->sendEvent(dragged, &move);
}

void KmDefaultSceneEventHandler::mouseUp(KmMouseUpEvent* event)
{
    KmGraphicsScene* owner = scene();
    if (!owner)
        return;
    m_pressActive = false;
    const KmLifeGuard self(this);

    // The release ends the press: a later release without a press of its own (one posted by
    // another program, say) must not click the last pressed item again.
    KmGraphicsItem* const pressed = owner->role(KmGraphicsScene::PressItemRole);
    owner->setRole(KmGraphicsScene::PressItemRole, nullptr);
    if (pressed) {
        if (event->resolveTarget(owner) == pressed) {
            event->setTarget(pressed);
            // The test below reads itemPos, which has to be in the pressed item's coordinates by
            // then.
            event->mapToItem(pressed);
            // An item hidden since the press may still hold its grab; it is not clicked.
            if (pressed->isVisibleTo(nullptr) && pressed->rect().contains(KmPointF(event->itemPos()))
                && !owner->role(KmGraphicsScene::DraggingItemRole)) {
                // Without a move in between, an item that accepted a drag is still clicked, and
                // gets its drag end afterwards.
                KmMouseClickedEvent click;
                click.setClickedItem(pressed);
                click.setView(event->view());
                click.setNonClient(event->isNonClient());
                click.setHitTestCode(event->hitTestCode());
                click.setScreenPos(event->screenPos());
                click.setClientPos(event->clientPos());
                click.setViewportPos(event->viewportPos());
                click.setScenePos(event->scenePos());
                click.setButton(event->button());
                owner->sendEvent(&click);
                if (!self)
                    return;
            }
        } else {
            // The release happened over another item: the pressed item still hears it, and
            // the item under the pointer does not. Only the item phase: through the scene
            // this copy would be taken for a release over the pressed item.
            KmMouseUpEvent release(*event);
            release.ignore();
            release.setTarget(pressed);
            release.setAcceptor(nullptr);
            release.setResolved(true);
            KmEventDispatcher::instance()->sendToItem(pressed, &release);
            if (!self)
                return;
            event->accept();
        }
    }

    // Read only now, since the handlers called above may have changed the role. It is cleared
    // before sending, so a nested release does not end the same drag twice.
    if (KmGraphicsItem* dragged = owner->role(KmGraphicsScene::DragItemRole)) {
        event->setTarget(dragged);
        owner->setRole(KmGraphicsScene::DragItemRole, nullptr);
        KmWeakPtr<KmRttiObject> draggedGuard(dragged);
        KmDragEndEvent end(dragged);
        end.initFromMouseEvent(event);
        owner->sendEvent(dragged, &end);
        if (!self)
            return;
        // A dragged item deleted by its drag end has nothing left to drop.
        if (draggedGuard) {
            // The drop goes to the scene without a target item, naming the dragged item as its
            // source, after that item has heard its drag end.
            KmDragDropEvent drop;
            drop.initFromDragEvent(end);
            drop.setDragSource(dragged);
            owner->sendEvent(&drop);
            if (!self)
                return;
        }
    }

    if (m_implicitGrabs != 0) {
        popImplicitGrabs();
        // Hover stood still while the grab lasted; every view looks again where the mouse is.
        std::vector<KmWeakPtr<KmRttiObject>, KmPoolAllocator<KmWeakPtr<KmRttiObject>>> views;
        // A copy of the list with weak pointers: a hover update may delete a view or change the
        // list while the loop runs.
        for (KmGraphicsView* view : owner->views())
            views.push_back(KmWeakPtr<KmRttiObject>(view));
        for (const KmWeakPtr<KmRttiObject>& entry : views) {
            KmGraphicsView* view = static_cast<KmGraphicsView*>(entry.object());
            if (!view)
                continue;
            // A new event for each view, so that one view accepting it does not silence it for the
            // next.
            KmUpdateHoverEvent update(event);
            view->sendEvent(&update);
            if (!self)
                return;
        }
    }
}

void KmDefaultSceneEventHandler::eventAccepted(KmEventAcceptedEvent* event)
{
    KmSceneEvent* accepted = event->acceptedEvent();
    KmGraphicsScene* owner = scene();
    if (!accepted || !owner)
        return;
    const KmMetaClass* type = accepted->eventType();
    // A press on an icon inside a button, accepted by the button, moves the role from the icon to
    // the button. An accepted release changes nothing; for other kinds the notification itself is
    // accepted.
    if (type == KmMouseDownEvent::staticMetaObject())
        owner->setRole(KmGraphicsScene::PressItemRole, accepted->acceptor());
    else if (type != KmMouseUpEvent::staticMetaObject())
        event->accept();
}

// Empty, but listed in the table, so a derived handler has only to override them.
void KmDefaultSceneEventHandler::mouseWheel(KmMouseWheelEvent*) {}
void KmDefaultSceneEventHandler::keyDown(KmKeyDownEvent*) {}
void KmDefaultSceneEventHandler::keyUp(KmKeyUpEvent*) {}
void KmDefaultSceneEventHandler::charEvent(KmCharEvent*) {}
void KmDefaultSceneEventHandler::hoverEnter(KmHoverEnterEvent*) {}
void KmDefaultSceneEventHandler::hoverGain(KmHoverGainEvent*) {}
void KmDefaultSceneEventHandler::hoverLeave(KmHoverLeaveEvent*) {}
void KmDefaultSceneEventHandler::resize(KmResizeEvent*) {}
