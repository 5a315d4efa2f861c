/*
 * Registers the widget event classes and keeps a message box event's button through a weak
 * pointer.
 */
#include "gui/event/KmWidgetEvent.h"

#include "gui/scene/KmGraphicsItem.h"

KM_DEFINE_CLASS(KmWidgetEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmTextEditEvent, KmWidgetEvent, 0)
KM_DEFINE_CLASS(KmMessageBoxEvent, KmWidgetEvent, 0)
KM_DEFINE_CLASS(KmCheckBoxEvent, KmWidgetEvent, 0)
KM_REGISTER_CLASS(KmWidgetEvent)
KM_REGISTER_CLASS(KmTextEditEvent)
KM_REGISTER_CLASS(KmMessageBoxEvent)
KM_REGISTER_CLASS(KmCheckBoxEvent)

KmWidgetEvent::~KmWidgetEvent() = default;
KmTextEditEvent::~KmTextEditEvent() = default;
KmMessageBoxEvent::~KmMessageBoxEvent() = default;
KmCheckBoxEvent::~KmCheckBoxEvent() = default;

KmGraphicsItem* KmMessageBoxEvent::button() const
{
    // The pointer is typed KmRttiObject; the cast holds because setButton, its only writer, takes
    // a KmGraphicsItem.
    return static_cast<KmGraphicsItem*>(m_button.object());
}

void KmMessageBoxEvent::setButton(KmGraphicsItem* button)
{
    m_button.reset(button);
}
