#include "gui/widgets/KmGraphicsRectItem.h"

#include "gui/app/KmPainter.h"

#include <cmath>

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

KmRectF KmGraphicsRectItem::opaqueArea() const
{
    // Where paint fills, and nowhere else: the rectangle cut to the bounding rectangle.
    return m_color.alpha() == 255 ? rect().intersected(boundingRect()) : KmRectF();
}

void KmGraphicsRectItem::paint(KmPainter* painter, const KmItemPaintOption*)
{
    if (!painter || rect().isEmpty())
        return;
    // A rectangle far larger than what is repainted (a list's background thousands of rows
    // long) is filled only where the clip lets it show: the rasteriser would otherwise walk
    // all of it. Cut on whole pixels outward, so the edges blend exactly as uncut.
    const KmRectF clip = painter->clipBoundingRect();
    // Nothing outside the bounding rectangle, which is all the scene repaints when the item
    // moves: a scroll area's content is told the part its viewport shows, and a fill beyond
    // it (under the area's bars) would keep its old pixels there after a scroll.
    KmRectF fill = rect().intersected(boundingRect());
    if (fill.isEmpty())
        return;
    if (!clip.isEmpty() && !clip.contains(fill)) {
        const KmRectF outward(KmPointF(std::floor(clip.left()) - 1, std::floor(clip.top()) - 1),
                              KmPointF(std::ceil(clip.right()) + 1, std::ceil(clip.bottom()) + 1));
        fill = fill.intersected(outward);
        if (fill.isEmpty())
            return;
    }
    painter->fillRect(fill, m_color);
}
