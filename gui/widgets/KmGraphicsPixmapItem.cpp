#include "gui/widgets/KmGraphicsPixmapItem.h"

#include "gui/app/KmPainter.h"

KM_DEFINE_CLASS(KmGraphicsPixmapItem, KmGraphicsItem, kmTag("GPPM"))
KM_REGISTER_CLASS(KmGraphicsPixmapItem)

KmGraphicsPixmapItem::KmGraphicsPixmapItem(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmGraphicsItem(parent, scene)
{
}

KmGraphicsPixmapItem::~KmGraphicsPixmapItem()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

void KmGraphicsPixmapItem::setPixmap(const KmImage& image)
{
    m_pixmap = image;
    setRect(KmRectF(0, 0, image.width(), image.height()));
    update();
}

void KmGraphicsPixmapItem::setPixmap(const KmString& key)
{
    setPixmap(KmImage(key));
}

void KmGraphicsPixmapItem::setPixmap(const char* key)
{
    setPixmap(KmImage(key));
}

void KmGraphicsPixmapItem::setOffset(const KmPointF& offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

void KmGraphicsPixmapItem::paint(KmPainter* painter, const KmItemPaintOption*)
{
    if (!painter || m_pixmap.isNull() || !(width() > 0) || !(height() > 0))
        return;
    const KmPoint origin = m_offset.toPoint();
    painter->drawImage(origin.x(), origin.y(), width(), height(), m_pixmap);
}
