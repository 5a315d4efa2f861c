#include "gui/widgets/KmProgressBar.h"

#include <cmath>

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
    fill->setWidth(std::trunc(innerWidth * m_value / m_maximum));
}
