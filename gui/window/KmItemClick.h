#pragma once

class KmGraphicsItem;

// A click on an item that did not come from the mouse: the keyboard's Enter and Esc and the
// accessible default action press buttons this way. It is the KmMouseClickedEvent a press and
// release over the item's centre would have made, sent through the item's scene, so the
// item's click slots run exactly as for the mouse.
class KmItemClick {
public:
    // Sends the click when the item is in a scene, visible up to the top and enabled. Slots
    // may delete anything, the item and its window included. Returns whether it was sent.
    static bool send(KmGraphicsItem* item);
};
