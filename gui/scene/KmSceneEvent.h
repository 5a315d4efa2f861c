#pragma once

#include <cstdint>

#include "gui/core/KmEvent.h"
#include "gui/core/KmWeakPtr.h"

class KmGraphicsItem;
class KmGraphicsScene;
class KmGraphicsView;

// Base of every concrete event: an event addressed to an item of a scene, entering through a
// view. The concrete classes (mouse, key, hover, drag, window and paint events) live in the
// event layer; the scene graph builds and sends only focus events (KmFocusEvent.h).
//
// The target, the acceptor and the view are weak: a handler may destroy any of them during
// the dispatch, and they then read null.
class KmSceneEvent : public KmEvent {
    KM_OBJECT(KmSceneEvent)

public:
    KmSceneEvent() = default;
    KmSceneEvent(const KmSceneEvent& other) = default;
    KmSceneEvent& operator=(const KmSceneEvent& other) = default;
    ~KmSceneEvent() override;

    KmGraphicsItem* target() const;
    void setTarget(KmGraphicsItem* item);
    KmGraphicsItem* acceptor() const;
    void setAcceptor(KmGraphicsItem* item);
    KmGraphicsView* view() const;
    void setView(KmGraphicsView* view);

    // Parent levels climbed and child levels descended in the current dispatch.
    int bubbleDepth() const { return m_bubbleDepth; }
    void setBubbleDepth(int depth) { m_bubbleDepth = depth; }
    int tunnelDepth() const { return m_tunnelDepth; }
    void setTunnelDepth(int depth) { m_tunnelDepth = depth; }

    // Computes the event's scene coordinates from its view coordinates (nothing here).
    virtual void mapToScene(KmGraphicsView* view);
    // Computes the event's item coordinates for `item` (nothing here).
    virtual void mapToItem(KmGraphicsItem* item);
    // The item the event goes to in `scene`: here the target the producer set (may be null).
    virtual KmGraphicsItem* resolveTarget(KmGraphicsScene* scene);
    // mapToScene(view), then resolveTarget on the view's scene.
    virtual KmGraphicsItem* prepare(KmGraphicsView* view);
    // Whether `item`'s handler may receive the event (always, here).
    virtual bool acceptsItem(KmGraphicsItem* item);

private:
    KmWeakPtr<KmRttiObject> m_target;
    KmWeakPtr<KmRttiObject> m_acceptor;
    KmWeakPtr<KmRttiObject> m_view;
    int m_bubbleDepth = 0;
    int m_tunnelDepth = 0;
};
