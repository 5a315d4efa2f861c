#include "gui/event/KmPaintEvent.h"

KM_DEFINE_CLASS(KmPaintEvent, KmSceneEvent, 0)
KM_DEFINE_CLASS(KmEraseBkgndEvent, KmSceneEvent, 0)
KM_REGISTER_CLASS(KmPaintEvent)
KM_REGISTER_CLASS(KmEraseBkgndEvent)

KmPaintEvent::KmPaintEvent(KmRttiObject* window, const KmRectF& updateRect, KmPainter* painter)
    : m_updateRect(updateRect)
    , m_painter(painter)
{
    m_window.reset(window);
}

KmPaintEvent::~KmPaintEvent() = default;
KmEraseBkgndEvent::~KmEraseBkgndEvent() = default;
