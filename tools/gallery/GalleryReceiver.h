#pragma once

#include <functional>

#include "gui/core/KmSlotReceiver.h"

class KmEvent;
class KmGraphicsItem;

// A receiver for one event connection of a gallery section: the sections are functions,
// not objects, so what they want done on an event (a check box toggled, a message box
// answered) is kept here, and the gallery window owns the receivers.
class GalleryReceiver : public KmSlotReceiver {
public:
    using Callback = std::function<void(KmGraphicsItem* sender, KmEvent* event)>;

    explicit GalleryReceiver(Callback callback);
    ~GalleryReceiver() override;

    // The slot: runs the callback, which may delete the sender.
    void onEvent(KmGraphicsItem* sender, KmEvent* event);

private:
    Callback m_callback;
};
