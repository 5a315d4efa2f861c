#pragma once

class KmGraphicsItem;

// What an item needs of an animation that targets it. The animations themselves (their
// clock, values and easing) live in the event layer above; an item only keeps the list of
// those that target it, so that it can tell them when it goes away.
//
// The item never owns its animations.
class KmItemAnimation {
public:
    // The animation was entered in `item`'s list (KmGraphicsItem::attachAnimation).
    virtual void attachedToItem(KmGraphicsItem* item) = 0;
    // The animation left `item`'s list; it must not touch the item any more.
    virtual void detachedFromItem(KmGraphicsItem* item) = 0;
    // `item` is being destroyed: the animation stops. It is detached right after.
    virtual void stopForItem(KmGraphicsItem* item) = 0;

protected:
    KmItemAnimation() = default;
    // Not deleted through this interface: the animation's owner deletes it.
    ~KmItemAnimation() = default;
};
