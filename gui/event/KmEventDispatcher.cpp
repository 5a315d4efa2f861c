#include "gui/event/KmEventDispatcher.h"

#include <vector>

#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmSingleton.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmEventAcceptedEvent.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmItemEventHandler.h"
#include "gui/scene/KmSceneEvent.h"
#include "gui/scene/KmSceneEventHandler.h"
#include "gui/scene/KmViewEventHandler.h"

namespace {

KmEventRouter* provideDispatcher()
{
    return KmEventDispatcher::instance();
}

// The scene graph sends its events (focus changes, sendEvent of views and scenes) through
// whatever router is installed; linking this layer installs the dispatcher.
[[maybe_unused]] const bool g_routerInstalled = (KmEventRouter::setProvider(&provideDispatcher), true);

} // namespace

KmEventDispatcher* KmEventDispatcher::instance()
{
    return KmSingleton<KmEventDispatcher>::instance();
}

void KmEventDispatcher::dispatch(KmGraphicsView* view, KmSceneEvent* event)
{
    if (!view || !event)
        return;
    event->setView(view);
    if (KmViewEventHandler* handler = view->eventHandler()) {
        KmWeakPtr<KmRttiObject> viewGuard(view);
        handler->deliver(event);
        // A view deleted by its handler ends the road here: its scene may have gone with it.
        if (event->isAccepted() || !viewGuard)
            return;
    }
    event->mapToScene(view);
    sendToScene(view->scene(), event);
}

void KmEventDispatcher::sendToScene(KmGraphicsScene* scene, KmSceneEvent* event)
{
    if (!scene || !event)
        return;
    if (KmSceneEventHandler* handler = scene->eventHandler()) {
        KmWeakPtr<KmRttiObject> sceneGuard(scene);
        const bool hadView = event->view() != nullptr;
        handler->deliver(event);
        if (event->isAccepted() || !sceneGuard || (hadView && !event->view()))
            return;
    }
    KmGraphicsItem* target = event->resolveTarget(scene);
    if (!target)
        return;
    sendToItem(target, event);
}

void KmEventDispatcher::sendToItem(KmGraphicsItem* item, KmSceneEvent* event)
{
    if (!item || !event)
        return;
    event->mapToItem(item);
    if (event->flags() & KmEvent::PropagateToChildren)
        tunnel(item, event);
    else
        bubble(item, event);
}

bool KmEventDispatcher::offer(KmGraphicsItem* item, KmSceneEvent* event, bool nested, unsigned nestedFlag, bool* delivered)
{
    *delivered = false;
    KmItemEventHandler* handler = item->eventHandler();
    if (!handler || !event->acceptsItem(item))
        return true;
    if (nested && (handler->handlerFlags() & nestedFlag) == 0)
        return true;

    KmGraphicsScene* scene = item->scene();
    KmWeakPtr<KmRttiObject> itemGuard(item);
    KmWeakPtr<KmRttiObject> sceneGuard(scene);
    const bool hadView = event->view() != nullptr;
    // May delete the handler (an item replacing its own handler), the item, the scene or
    // the view.
    handler->deliver(event);
    if (!itemGuard || (scene && !sceneGuard) || (hadView && !event->view()))
        return false;
    // An item taken out of its scene by the handler is not followed into its new place.
    if (item->scene() != scene)
        return false;
    *delivered = true;
    return true;
}

void KmEventDispatcher::accepted(KmGraphicsItem* item, KmSceneEvent* event)
{
    event->setAcceptor(item);
    KmGraphicsScene* scene = item->scene();
    if (!scene)
        return;
    KmEventAcceptedEvent notice(event);
    sendToScene(scene, &notice);
}

void KmEventDispatcher::bubble(KmGraphicsItem* item, KmSceneEvent* event)
{
    const int base = event->bubbleDepth();
    KmGraphicsItem* current = item;
    for (int level = 0; current; ++level) {
        event->setBubbleDepth(base + level);
        bool delivered = false;
        if (!offer(current, event, event->bubbleDepth() != 0, KmItemEventHandler::ReceivesBubbling, &delivered))
            break;
        if (delivered && event->isAccepted()) {
            event->setBubbleDepth(base);
            // The last call out: whatever it deletes, nothing here is touched afterwards.
            accepted(current, event);
            return;
        }
        current = current->parentItem();
    }
    event->setBubbleDepth(base);
}

void KmEventDispatcher::tunnel(KmGraphicsItem* item, KmSceneEvent* event)
{
    struct Entry {
        KmWeakPtr<KmRttiObject> item;
        int depth;
    };
    std::vector<Entry, KmPoolAllocator<Entry>> pending;
    pending.push_back(Entry{KmWeakPtr<KmRttiObject>(item), 0});
    KmGraphicsScene* const scene = item->scene();
    const int base = event->tunnelDepth();

    // Depth first, each item before its children and the topmost child first, as a walk over
    // an explicit list: item trees may be deeper than the stack.
    while (!pending.empty()) {
        const Entry entry = pending.back();
        pending.pop_back();
        KmGraphicsItem* current = static_cast<KmGraphicsItem*>(entry.item.object());
        // Deleted or moved away by an earlier handler of this walk.
        if (!current || current->scene() != scene)
            continue;
        event->setTunnelDepth(base + entry.depth);
        bool delivered = false;
        if (!offer(current, event, event->tunnelDepth() != 0, KmItemEventHandler::ReceivesTunnelling, &delivered))
            break;
        if (delivered && event->isAccepted()) {
            event->setTunnelDepth(base);
            accepted(current, event);
            return;
        }
        current->ensureChildrenSorted();
        // A snapshot of the children as they are now; pushed lowest first, so that the
        // topmost is taken next.
        for (KmGraphicsItem* child : current->childItems())
            pending.push_back(Entry{KmWeakPtr<KmRttiObject>(child), entry.depth + 1});
    }
    event->setTunnelDepth(base);
}
