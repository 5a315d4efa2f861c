#include "gui/widgets/KmGraphicsRectItem.h"

#include "gui/app/KmPainter.h"

KM_DEFINE_CLASS(KmGraphicsRectItem, KmGraphicsItem, kmTag("GRTM"))
KM_REGISTER_CLASS(KmGraphicsRectItem)

KmGraphicsRectItem::KmGraphicsRectItem(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmGraphicsItem(parent, scene)
{
}

KmGraphicsRectItem::~KmGraphicsRectItem()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

void KmGraphicsRectItem::setColor(const KmColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void KmGraphicsRectItem::paint(KmPainter* painter, const KmItemPaintOption*)
{
    if (!painter || rect().isEmpty())
        return;
    painter->fillRect(rect(), m_color);
}
