#include "gui/window/KmCursor.h"

KM_DEFINE_CLASS(KmCursor, KmRttiObject, kmTag("CUOR"))
KM_REGISTER_CLASS(KmCursor)

KmCursor::KmCursor(int shape)
    : m_shapeNumber(shape)
{
    KmCursorManager* manager = KmCursorManager::instance();
    m_shape = manager ? manager->record(shape) : nullptr;
}

KmCursor::~KmCursor() = default;

void KmCursor::apply() const
{
    if (KmCursorManager* manager = KmCursorManager::instance())
        manager->setCursor(m_shapeNumber);
}
