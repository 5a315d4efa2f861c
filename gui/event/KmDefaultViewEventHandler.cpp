#include "gui/event/KmDefaultViewEventHandler.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/event/KmEventVirtualTable.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

KM_DEFINE_CLASS(KmDefaultViewEventHandler, KmViewEventHandler, kmTag("DVEH"))
KM_REGISTER_CLASS(KmDefaultViewEventHandler)

KmDefaultViewEventHandler::KmDefaultViewEventHandler(KmGraphicsView* view)
    : KmViewEventHandler(view)
{
    syncScene();
}

KmDefaultViewEventHandler::~KmDefaultViewEventHandler()
{
    markDying();
    markReceiverDying();
    if (KmGraphicsScene* observed = KmSceneObserver::scene())
        observed->removeObserver(this);
}

void KmDefaultViewEventHandler::removeFrom(KmGraphicsItem::ItemList& list, KmGraphicsItem* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

KmGraphicsScene* KmDefaultViewEventHandler::trackedScene() const
{
    KmGraphicsScene* shown = view() ? view()->scene() : nullptr;
    return shown && shown == KmSceneObserver::scene() ? shown : nullptr;
}

void KmDefaultViewEventHandler::syncScene()
{
    KmGraphicsScene* wanted = view() ? view()->scene() : nullptr;
    KmGraphicsScene* observed = KmSceneObserver::scene();
    if (wanted == observed)
        return;
    if (observed) {
        // The scene left behind keeps no hover item of ours: nobody would ever clear it.
        if (!m_hoverStack.empty() && observed->role(KmGraphicsScene::HoverItemRole) == m_hoverStack.back())
            observed->setRole(KmGraphicsScene::HoverItemRole, nullptr);
        observed->removeObserver(this);
    }
    m_hoverStack.clear();
    m_itemsUnderMouse.clear();
    if (wanted)
        wanted->addObserver(this);
}

void KmDefaultViewEventHandler::sceneChanged(int code, KmGraphicsScene*, KmGraphicsItem* item)
{
    if (code != ItemAboutToBeRemoved || !item)
        return;
    removeFrom(m_itemsUnderMouse, item);
    removeFrom(m_hoverStack, item);
}

void KmDefaultViewEventHandler::sceneDetached(KmGraphicsScene*)
{
    m_hoverStack.clear();
    m_itemsUnderMouse.clear();
}

void KmDefaultViewEventHandler::handleEvent(KmSceneEvent* event)
{
    if (!event || event->isAccepted())
        return;
    syncScene();
    using Table = KmEventVirtualTable<KmDefaultViewEventHandler>;
    using Self = KmDefaultViewEventHandler;
    // Wheel and double-click events select nothing.
    static const Table table{
        Table::entry<KmMouseMoveEvent, &Self::mouseMove>(),
        Table::entry<KmMouseDownEvent, &Self::mouseDown>(),
        Table::entry<KmMouseUpEvent, &Self::mouseUp>(),
        Table::entry<KmKeyDownEvent, &Self::keyDown>(),
        Table::entry<KmKeyUpEvent, &Self::keyUp>(),
        Table::entry<KmCharEvent, &Self::charEvent>(),
        Table::entry<KmHoverEnterEvent, &Self::hoverEnter>(),
        Table::entry<KmHoverGainEvent, &Self::hoverGain>(),
        Table::entry<KmHoverLeaveEvent, &Self::hoverLeave>(),
        Table::entry<KmResizeEvent, &Self::resize>(),
        Table::entry<KmPaintEvent, &Self::paint>(),
        Table::entry<KmUpdateHoverEvent, &Self::updateHover>(),
    };
    if (event->isA(KmMouseEvent::staticMetaObject())) {
        m_itemsUnderMouse.clear();
        if (KmGraphicsScene* scene = trackedScene())
            scene->invalidateItemsAtCache();
    }
    // The call is the last thing done: the virtual may delete this handler.
    if (Table::Call call = table.find(event->eventType()))
        call(this, event);
}

void KmDefaultViewEventHandler::updateHoverRole()
{
    if (KmGraphicsScene* scene = trackedScene())
        scene->setRole(KmGraphicsScene::HoverItemRole, m_hoverStack.empty() ? nullptr : m_hoverStack.back());
}

bool KmDefaultViewEventHandler::sendHover(KmGraphicsItem* item, bool enter)
{
    KmGraphicsView* shownBy = view();
    if (!shownBy)
        return true;
    const KmLifeGuard self(this);
    if (enter) {
        KmHoverEnterEvent event;
        shownBy->sendEvent(item, &event);
    } else {
        KmHoverLeaveEvent event;
        shownBy->sendEvent(item, &event);
    }
    return self.isAlive();
}

bool KmDefaultViewEventHandler::popHoverAbove(KmGraphicsItem* anchor)
{
    KmWeakPtr<KmRttiObject> anchorGuard(anchor);
    KmGraphicsScene* const scene = trackedScene();
    while (!m_hoverStack.empty()) {
        // Re-read after every leave: its handler may have deleted the anchor, or items of
        // the stack (which the scene then took off it).
        KmGraphicsItem* top = m_hoverStack.back();
        if (anchor && !anchorGuard.isNull() && top == anchor)
            break;
        m_hoverStack.pop_back();
        if (!top->testFlag(KmGraphicsItem::AcceptsHover))
            continue;
        if (!sendHover(top, false))
            return false;
        if (trackedScene() != scene)
            break;
    }
    return true;
}

bool KmDefaultViewEventHandler::trackHover(KmMouseEvent* event)
{
    KmGraphicsScene* const scene = trackedScene();
    if (!scene || scene->mouseGrabberItem())
        return true;
    if (m_itemsUnderMouse.empty()) {
        event->mapToScene(view());
        m_itemsUnderMouse = scene->itemsAt(event->scenePos());
    }

    KmGraphicsItem* hovered = nullptr;
    for (KmGraphicsItem* item : m_itemsUnderMouse) {
        if (item->testFlag(KmGraphicsItem::AcceptsHover)) {
            hovered = item;
            break;
        }
    }
    if (!hovered && !m_itemsUnderMouse.empty()) {
        for (KmGraphicsItem* up = m_itemsUnderMouse.front()->parentItem(); up; up = up->parentItem()) {
            if (up->testFlag(KmGraphicsItem::AcceptsHover)) {
                hovered = up;
                break;
            }
        }
    }

    // The deepest hovered item that stays: the first AcceptsHover item at or above the
    // common ancestor of the old innermost entry and the new one, in the same top-level tree.
    KmGraphicsItem* anchor = nullptr;
    if (hovered && !m_hoverStack.empty()) {
        KmGraphicsItem* inner = m_hoverStack.back();
        KmGraphicsItem* common = nullptr;
        if (inner == hovered || inner->isAncestorOf(hovered))
            common = inner;
        else if (hovered->isAncestorOf(inner))
            common = hovered;
        else
            common = hovered->commonAncestorItem(inner);
        while (common && !common->testFlag(KmGraphicsItem::AcceptsHover))
            common = common->parentItem();
        if (common && common->topLevelItem() == hovered->topLevelItem()
            && std::find(m_hoverStack.begin(), m_hoverStack.end(), common) != m_hoverStack.end())
            anchor = common;
    }

    const KmLifeGuard self(this);
    KmWeakPtr<KmRttiObject> hoveredGuard(hovered);
    KmWeakPtr<KmRttiObject> anchorGuard(anchor);
    if (!popHoverAbove(anchor))
        return false;
    if (trackedScene() != scene)
        return true;

    hovered = static_cast<KmGraphicsItem*>(hoveredGuard.object());
    anchor = static_cast<KmGraphicsItem*>(anchorGuard.object());
    // The anchor must still end the stack, or the chain below it has nothing to hang on.
    if (anchor && (m_hoverStack.empty() || m_hoverStack.back() != anchor))
        anchor = nullptr;
    if (!anchor && !m_hoverStack.empty() && !popHoverAbove(nullptr))
        return false;
    if (hovered && hovered->scene() == scene && trackedScene() == scene) {
        // From the outermost item below the anchor down to the hovered one; weak, because
        // each enter may delete the items still to come.
        std::vector<KmWeakPtr<KmRttiObject>, KmPoolAllocator<KmWeakPtr<KmRttiObject>>> chain;
        for (KmGraphicsItem* up = hovered; up && up != anchor; up = up->parentItem())
            chain.push_back(KmWeakPtr<KmRttiObject>(up));
        for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
            KmGraphicsItem* item = static_cast<KmGraphicsItem*>(entry->object());
            if (!item || item->scene() != scene || trackedScene() != scene)
                break;
            // An earlier enter may have moved the item elsewhere: the stack stays one chain.
            KmGraphicsItem* expectedParent = m_hoverStack.empty() ? nullptr : m_hoverStack.back();
            if (item->parentItem() != expectedParent)
                break;
            m_hoverStack.push_back(item);
            if (item->testFlag(KmGraphicsItem::AcceptsHover) && !sendHover(item, true))
                return false;
        }
    }
    updateHoverRole();
    return true;
}

void KmDefaultViewEventHandler::hoverEnter(KmHoverEnterEvent*)
{
    updateHoverRole();
}

void KmDefaultViewEventHandler::hoverLeave(KmHoverLeaveEvent*)
{
    updateHoverRole();
}

void KmDefaultViewEventHandler::hoverGain(KmHoverGainEvent*) {}

void KmDefaultViewEventHandler::mouseMove(KmMouseMoveEvent* event)
{
    trackHover(event);
}

void KmDefaultViewEventHandler::mouseUp(KmMouseUpEvent* event)
{
    trackHover(event);
}

void KmDefaultViewEventHandler::mouseDown(KmMouseDownEvent* event)
{
    KmGraphicsScene* scene = trackedScene();
    if (!scene)
        return;
    const KmLifeGuard self(this);
    // A press whose release never came (the capture was lost) still holds its grabs; they
    // would freeze hover and click focus for this press.
    if (auto* sceneHandler = kmCast<KmDefaultSceneEventHandler>(scene->eventHandler())) {
        sceneHandler->finishStalePress(event);
        if (!self)
            return;
        scene = trackedScene();
        if (!scene)
            return;
    }
    if (!trackHover(event))
        return;
    scene = trackedScene();
    if (!scene || scene->mouseGrabberItem())
        return;

    KmGraphicsItem* clicked = nullptr;
    for (KmGraphicsItem* item : m_itemsUnderMouse) {
        if (item->testFlag(KmGraphicsItem::Focusable) && item->isEnabled()
            && (item->focusPolicy() & KmGraphicsItem::ClickFocus)) {
            clicked = item;
            break;
        }
        if (item->testFlag(KmGraphicsItem::StopsFocusSearch))
            break;
    }
    if (clicked) {
        if (!clicked->hasFocus())
            scene->setFocusItem(clicked, KmFocusEvent::MouseFocusReason);
    } else {
        scene->setFocusItem(nullptr, KmFocusEvent::MouseFocusReason);
    }
}

void KmDefaultViewEventHandler::mouseWheel(KmMouseWheelEvent*) {}

void KmDefaultViewEventHandler::keyDown(KmKeyDownEvent* event)
{
    KmGraphicsScene* scene = trackedScene();
    if (!scene || scene->role(KmGraphicsScene::KeyGrabberRole))
        return;
    KmGraphicsItem* focus = scene->focusItem();
    if (focus && !focus->testFlag(KmGraphicsItem::TabMovesFocus))
        return;
    if (event->virtualKey() != VK_TAB)
        return;
    if (event->hasModifier(KmKeyEvent::ControlModifier) || event->hasModifier(KmKeyEvent::AltModifier))
        return;
    const bool next = !event->hasModifier(KmKeyEvent::ShiftModifier);
    // The focus change calls out; only the event, which lives on its producer's stack, is
    // touched afterwards.
    if (scene->focusNextPrevChild(next))
        event->accept();
}

void KmDefaultViewEventHandler::keyUp(KmKeyUpEvent*) {}
void KmDefaultViewEventHandler::charEvent(KmCharEvent*) {}

void KmDefaultViewEventHandler::resize(KmResizeEvent* event)
{
    KmGraphicsView* shownBy = view();
    if (!shownBy)
        return;
    // The client area is in device pixels; the scene shows it in logical ones.
    const KmRectF area(0, 0, event->clientSize().width(), event->clientSize().height());
    const double scale = shownBy->scale();
    shownBy->setGeometry(area);
    shownBy->setSceneRect(KmRectF(0, 0, area.width() / scale, area.height() / scale));
    if (!popHoverAbove(nullptr))
        return;
    updateHoverRole();
    if (KmGraphicsScene* scene = trackedScene())
        scene->clearFocus();
}

void KmDefaultViewEventHandler::paint(KmPaintEvent* event)
{
    KmGraphicsView* shownBy = view();
    if (shownBy && event->painter())
        shownBy->drawViewPort(event->painter(), event->updateRect());
    event->accept();
}

void KmDefaultViewEventHandler::updateHover(KmUpdateHoverEvent* event)
{
    event->accept();
    if (KmMouseEvent* mouse = event->mouseEvent())
        trackHover(mouse);
}
