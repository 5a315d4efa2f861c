#pragma once

#include "gui/core/KmPoolAllocated.h"
#include "gui/scene/KmEventRouter.h"

class KmGraphicsItem;
class KmGraphicsScene;
class KmGraphicsView;
class KmSceneEvent;

// Routes every event through its three phases: the view's handler, the scene's handler, and
// the items, from the resolved target up through its parents (bubbling) or, for events that
// propagate to children, down through its subtree (tunnelling). A phase ends the dispatch as
// soon as the event is accepted.
//
// Any handler may delete anything: its item, its own handler (by replacing it), the scene,
// the view. The dispatcher holds weak references to the view, the scene and each item it is
// about to call out for, checks them after every call, and stops as soon as one is gone:
// nothing more is delivered and no acceptor is recorded for a deleted item. Tunnelling walks
// a snapshot of each item's children, so handlers may add or remove children meanwhile.
//
// One process-wide instance, made on first use; it installs itself as the scene graph's
// event router before main runs. GUI thread only.
class KmEventDispatcher final : public KmEventRouter, public KmPoolAllocated {
public:
    static KmEventDispatcher* instance();

    KmEventDispatcher() = default;
    ~KmEventDispatcher() = default;

    // The whole road: the view phase, then (unless accepted, and while the view lives) the
    // event's scene coordinates and the scene phase.
    void dispatch(KmGraphicsView* view, KmSceneEvent* event) override;
    // The scene phase, then the item phase on the target the event resolves in the scene.
    void sendToScene(KmGraphicsScene* scene, KmSceneEvent* event) override;
    // The item phase alone, starting at `item`.
    void sendToItem(KmGraphicsItem* item, KmSceneEvent* event);

private:
    KmEventDispatcher(const KmEventDispatcher&) = delete;
    KmEventDispatcher& operator=(const KmEventDispatcher&) = delete;

    void bubble(KmGraphicsItem* item, KmSceneEvent* event);
    void tunnel(KmGraphicsItem* item, KmSceneEvent* event);
    // Gives `event` to `item`'s handler when the rules let it; returns false when the
    // dispatch must stop because the item, its scene or the event's view went away.
    bool offer(KmGraphicsItem* item, KmSceneEvent* event, bool nested, unsigned nestedFlag, bool* delivered);
    // The event was accepted by `item`: it becomes the acceptor and the item's scene hears.
    void accepted(KmGraphicsItem* item, KmSceneEvent* event);
};
