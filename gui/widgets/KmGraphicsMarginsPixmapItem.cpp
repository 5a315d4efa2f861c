#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

#include <algorithm>

#include "gui/app/KmPainter.h"
#include "gui/core/KmMath.h"

KM_DEFINE_CLASS(KmGraphicsMarginsPixmapItem, KmGraphicsItem, kmTag("GMPP"))
KM_REGISTER_CLASS(KmGraphicsMarginsPixmapItem)

KmGraphicsMarginsPixmapItem::KmGraphicsMarginsPixmapItem(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmGraphicsItem(parent, scene)
{
}

KmGraphicsMarginsPixmapItem::~KmGraphicsMarginsPixmapItem()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

void KmGraphicsMarginsPixmapItem::setPixmap(const KmImage& image)
{
    m_pixmap = image;
    resize(image.width(), image.height());
    update();
}

void KmGraphicsMarginsPixmapItem::setPixmap(const KmString& key)
{
    setPixmap(KmImage(key));
}

void KmGraphicsMarginsPixmapItem::setPixmap(const char* key)
{
    setPixmap(KmImage(key));
}

void KmGraphicsMarginsPixmapItem::setMargins(int left, int top, int right, int bottom)
{
    setMargins(KmMargins(left, top, right, bottom));
}

void KmGraphicsMarginsPixmapItem::setMargins(const KmMargins& margins)
{
    if (margins == m_margins)
        return;
    m_margins = margins;
    update();
}

void KmGraphicsMarginsPixmapItem::setDrawCenter(bool drawCenter)
{
    if (drawCenter == m_drawCenter)
        return;
    m_drawCenter = drawCenter;
    update();
}

void KmGraphicsMarginsPixmapItem::paint(KmPainter* painter, const KmItemPaintOption*)
{
    const KmRectF area = rect();
    if (!painter || m_pixmap.isNull() || !(area.width() > 0) || !(area.height() > 0))
        return;
    const int imageWidth = m_pixmap.width();
    const int imageHeight = m_pixmap.height();
    if (m_margins.isNull()) {
        painter->drawImage(area.x(), area.y(), area.width(), area.height(), m_pixmap);
        return;
    }
    if (kmFuzzyEqual(area.width(), imageWidth) && kmFuzzyEqual(area.height(), imageHeight)) {
        painter->drawImage(area.x(), area.y(), imageWidth, imageHeight, m_pixmap);
        return;
    }

    // A negative margin would make the painter copy from outside the image.
    const int left = std::max(0, m_margins.left());
    const int top = std::max(0, m_margins.top());
    const int right = std::max(0, m_margins.right());
    const int bottom = std::max(0, m_margins.bottom());
    const KmRect target = area.toRect();
    // Corners are copied at their natural size: margins wider than the item would put them
    // outside it.
    const bool clipped = left + right > target.width() || top + bottom > target.height();
    if (clipped) {
        painter->save();
        painter->setClipRect(KmRectF(target), KmPainter::IntersectClip);
    }
    painter->drawBorderImage(target, m_pixmap, left, top, right, bottom);
    if (clipped)
        painter->restore();
    if (!m_drawCenter)
        return;

    // The centre lines up with the frame just drawn, so it uses the same whole pixels.
    const int targetWidth = target.width() - left - right;
    const int targetHeight = target.height() - top - bottom;
    int sourceWidth = imageWidth - left - right;
    int sourceHeight = imageHeight - top - bottom;
    // A stretched centre is filtered with its neighbours: without its last column (row) the
    // filter would pull the first column (row) of the right (bottom) border into it.
    if (targetWidth != sourceWidth && right > 0 && sourceWidth > 1)
        --sourceWidth;
    if (targetHeight != sourceHeight && bottom > 0 && sourceHeight > 1)
        --sourceHeight;
    if (targetWidth <= 0 || targetHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    painter->drawImage(KmRectF(target.x() + left, target.y() + top, targetWidth, targetHeight), m_pixmap,
                       KmRectF(left, top, sourceWidth, sourceHeight));
}
