/*
 * Forwards each event to the stored callback; the destructor marks the receiver dying before that
 * callback is destroyed.
 */
#include "tools/gallery/GalleryReceiver.h"

#include <utility>

GalleryReceiver::GalleryReceiver(Callback callback)
    : m_callback(std::move(callback))
{
}

GalleryReceiver::~GalleryReceiver()
{
    markReceiverDying();
}

void GalleryReceiver::onEvent(KmGraphicsItem* sender, KmEvent* event)
{
    if (m_callback)
        m_callback(sender, event);
}
