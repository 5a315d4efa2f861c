#include "gui/widgets/KmProgressBar.h"

#include <algorithm>
#include <cmath>

#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

KM_DEFINE_CLASS(KmProgressBar, KmWidgetItem, kmTag("PSBR"))
KM_REGISTER_CLASS(KmProgressBar)

KmProgressBar::KmProgressBar(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    setName(KmString("progressBar"));
    if (KmGraphicsMarginsPixmapItem* fill = new KmGraphicsMarginsPixmapItem(this)) {
        fill->setName(KmString("rect"));
        m_fill = fill;
    }
    resize(120, 22);
    if (KmGraphicsFrameItem* frame = background()) {
        frame->setMargins(3, 3, 3, 3);
        frame->setStateImage(KmGraphicsFrameItem::NormalState, "kmgui:edit_normal.png");
        frame->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:edit_hover.png");
        frame->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:edit_pressdown.png");
        frame->setStateImage(KmGraphicsFrameItem::FocusState, "kmgui:edit_focus.png");
        frame->setStateImage(KmGraphicsFrameItem::DisabledState, "kmgui:edit_disable.png");
    }
}

KmProgressBar::~KmProgressBar()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

void KmProgressBar::setValue(double value)
{
    // NaN compares false with everything and would pass both clamps unchanged.
    if (std::isnan(value))
        value = m_minimum;
    value = std::fmin(value, m_maximum);
    value = std::fmax(value, m_minimum);
    m_value = value;
    updateFill();
}

void KmProgressBar::setInsets(int left, int top, int right, int bottom)
{
    setInsets(KmMargins(left, top, right, bottom));
}

void KmProgressBar::setInsets(const KmMargins& insets)
{
    m_insets = insets;
    updateFill();
}

void KmProgressBar::setFillImage(const KmString& key)
{
    KmGraphicsMarginsPixmapItem* fill = m_fill.data();
    if (!fill)
        return;
    fill->setPixmap(key);
    fill->setMargins(1, 0, 10, 0);
    // The image gave the fill its own width; the value decides it.
    updateFill();
}

void KmProgressBar::setFillImage(const char* key)
{
    setFillImage(KmString(key));
}

void KmProgressBar::setFillMargins(int left, int top, int right, int bottom)
{
    if (KmGraphicsMarginsPixmapItem* fill = m_fill.data())
        fill->setMargins(left, top, right, bottom);
}

void KmProgressBar::itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue)
{
    KmWidgetItem::itemChanged(change, newValue, oldValue);
    if (change == GeometryChange)
        updateFill();
}

void KmProgressBar::updateFill()
{
    KmGraphicsMarginsPixmapItem* fill = m_fill.data();
    if (!fill || !(m_maximum > 0.000001))
        return;
    const KmRect bar = rect().toRect();
    const int innerWidth = bar.width() - m_insets.left() - m_insets.right();
    const int innerHeight = bar.height() - m_insets.top() - m_insets.bottom();
    if (innerWidth <= 0 || innerHeight <= 0)
        return;
    const double width = std::trunc(innerWidth * m_value / m_maximum);
    const KmRectF old = fill->rect();
    const KmRectF changed = stepArea(old, width);
    if (changed.isEmpty()) {
        fill->setWidth(width);
        return;
    }
    fill->setRectRepainting(KmRectF(0, 0, width, old.height()), changed);
}

KmRectF KmProgressBar::stepArea(const KmRectF& old, double width) const
{
    // The fill is a nine-patch whose length alone changes: the left part and the centre up
    // to the old end's cap look the same at both lengths when the centre is alike in every
    // column (it is stretched, so otherwise every pixel of it moves), and the frame's upper
    // and lower edges are repeated from the left. What changes is the band between the two
    // ends, with the cap at the shorter one. Anything else repaints the whole fill.
    const KmGraphicsMarginsPixmapItem* fill = m_fill.data();
    if (!fill || old.x() != 0 || old.y() != 0 || old.width() == width)
        return KmRectF();
    const KmImage& image = fill->pixmap();
    const KmMargins& margins = fill->margins();
    if (image.isNull() || margins.isNull())
        return KmRectF();
    const int left = std::max(0, margins.left());
    const int top = std::max(0, margins.top());
    const int right = std::max(0, margins.right());
    const int bottom = std::max(0, margins.bottom());
    const double shorter = std::fmin(old.width(), width);
    const double longer = std::fmax(old.width(), width);
    // Shorter than its margins the fill is cut, and at its image's own size it is drawn as
    // the image in one piece: neither looks like the nine-patch at other lengths.
    if (shorter < left + right || old.width() == image.width() || width == image.width()
        || old.height() < top + bottom)
        return KmRectF();
    const KmRect centre(left, top, image.width() - left - right, image.height() - top - bottom);
    if (centre.width() <= 0 || centre.height() <= 0)
        return KmRectF();
    // Each window showing the bar draws the image meant for its scale.
    if (!image.isUniformAt(centre, KmImageData::UniformColumns, 1.0))
        return KmRectF();
    if (KmGraphicsScene* scene = this->scene()) {
        for (KmGraphicsView* view : scene->views()) {
            const double scale = std::max(view->scale(), view->deviceScale());
            if (!image.isUniformAt(centre, KmImageData::UniformColumns, scale))
                return KmRectF();
        }
    }
    return KmRectF(shorter - right, 0, longer - (shorter - right), old.height());
}
