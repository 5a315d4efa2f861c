#include "gui/widgets/KmScrollBar.h"

#include <algorithm>
#include <cmath>

#include <windows.h>

#include "gui/app/KmImage.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmItemEventHandler.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
// KmPushButton reads its icon and label inline.
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmScrollArea.h"
#include "gui/widgets/KmScrollBarEventHandler.h"

KM_DEFINE_CLASS(KmScrollBar, KmWidgetItem, kmTag("SLBR"))
KM_REGISTER_CLASS(KmScrollBar)

namespace {

// Below this a length or a range counts as none: no division by it.
constexpr double kTiny = 0.00001;

} // namespace

KmScrollBar::KmScrollBar(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    m_area = kmCast<KmScrollArea>(parent);
    // The thumb hands its focus to the bar, so Tab must go on from the bar as it does from a
    // button, or a keyboard user who reaches a bar can never leave it.
    setFlag(TabMovesFocus, true);
    if (KmGraphicsFrameItem* frame = background()) {
        frame->setStateImage(KmGraphicsFrameItem::NormalState, "kmgui:scroll_bk.png");
        m_thickness = frame->stateImage(KmGraphicsFrameItem::NormalState).width();
    }
    // The bar's own handler adds the wheel and the track presses to the widget's reactions.
    if (KmScrollBarEventHandler* handler = new KmScrollBarEventHandler(this)) {
        handler->setFrameItem(background(), background());
        setEventHandler(handler);
    }
    if (KmPushButton* thumb = new KmPushButton(this)) {
        thumb->setName(KmString("thumb"));
        thumb->setObjectName(KmString("thumb"));
        thumb->setFlag(Movable, true);
        if (KmGraphicsFrameItem* frame = thumb->background()) {
            frame->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:slider_hover.png");
            frame->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:slider_pressdown.png");
            frame->setStateImage(KmGraphicsFrameItem::FocusState, "kmgui:edit_focus.png");
            frame->setStateImage(KmGraphicsFrameItem::DisabledState, "kmgui:edit_disable.png");
        }
        // Sets the thumb's size from the image; the orientation then gives it its length.
        thumb->setImage("kmgui:slider_normal.png");
        thumb->setFocusProxy(this);
        if (KmItemEventHandler* handler = thumb->eventHandler())
            handler->connect(KmDragMoveEvent::staticMetaObject(), &KmScrollBar::onThumbDragMove);
        m_thumb = thumb;
    }
    setOrientation(Vertical);
}

KmScrollBar::~KmScrollBar()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

KmPushButton* KmScrollBar::thumb() const
{
    return m_thumb.data();
}

KmScrollArea* KmScrollBar::area() const
{
    return m_area.data();
}

void KmScrollBar::setOrientation(int orientation)
{
    if (orientation != Horizontal && orientation != Vertical)
        return;
    m_orientation = orientation;
    // The skin is drawn for a vertical bar; a horizontal one turns its nine-patch margins.
    if (KmGraphicsFrameItem* frame = background()) {
        if (isVertical())
            frame->setMargins(0, 3, 0, 3);
        else
            frame->setMargins(3, 0, 3, 0);
    }
    if (isVertical())
        setWidth(m_thickness);
    else
        setHeight(m_thickness);
    if (KmPushButton* thumb = m_thumb.data()) {
        if (KmGraphicsFrameItem* frame = thumb->background()) {
            if (isVertical())
                frame->setMargins(0, 6, 0, 6);
            else
                frame->setMargins(6, 0, 6, 0);
        }
        const KmImage image = thumb->background()
            ? thumb->background()->stateImage(KmGraphicsFrameItem::NormalState)
            : KmImage();
        KmAnchors* anchors = thumb->anchors();
        if (anchors)
            anchors->clear();
        if (isVertical()) {
            thumb->resize(image.width(), kThumbLength);
            if (anchors)
                anchors->setHorizontalCenter(KmAnchorLine(this, KmAnchorLine::HCenter));
        } else {
            thumb->resize(kThumbLength, image.width());
            if (anchors)
                anchors->setVerticalCenter(KmAnchorLine(this, KmAnchorLine::VCenter));
        }
    }
    placeThumb();
}

double KmScrollBar::leadingMargin() const
{
    KmPushButton* thumb = m_thumb.data();
    KmAnchors* anchors = thumb ? thumb->anchorsIfAny() : nullptr;
    if (!anchors)
        return 0;
    return isVertical() ? anchors->topMargin() : anchors->leftMargin();
}

double KmScrollBar::trailingMargin() const
{
    KmPushButton* thumb = m_thumb.data();
    KmAnchors* anchors = thumb ? thumb->anchorsIfAny() : nullptr;
    if (!anchors)
        return 0;
    return isVertical() ? anchors->bottomMargin() : anchors->rightMargin();
}

double KmScrollBar::trackLength() const
{
    KmPushButton* thumb = m_thumb.data();
    const double thumbLength = thumb ? (isVertical() ? thumb->height() : thumb->width()) : 0;
    const double length = isVertical() ? height() : width();
    return length - thumbLength - leadingMargin() - trailingMargin();
}

void KmScrollBar::placeThumb()
{
    KmPushButton* thumb = m_thumb.data();
    if (!thumb)
        return;
    // On whole pixels, so that its skin is drawn crisp wherever the value puts it.
    const double along = leadingMargin() + std::round(trackLength() * m_value);
    if (!std::isfinite(along))
        return;
    if (isVertical())
        thumb->setY(along);
    else
        thumb->setX(along);
}

void KmScrollBar::tellArea()
{
    KmScrollArea* owner = m_area.data();
    if (!owner || !(m_maximum - m_minimum >= kTiny))
        return;
    const double fraction = m_value / (m_maximum - m_minimum);
    if (isVertical())
        owner->setVerticalFraction(fraction);
    else
        owner->setHorizontalFraction(fraction);
}

void KmScrollBar::setValue(double value)
{
    m_value = value;
    // Telling the area may run anything its content reacts with; the bar is held weakly.
    const KmWeakPtr<KmScrollBar> self(this);
    placeThumb();
    if (self.isNull())
        return;
    tellArea();
}

void KmScrollBar::stepBack(double d)
{
    if (!(m_value > m_minimum))
        return;
    setValue(std::clamp(m_value - d, m_minimum, m_maximum));
}

void KmScrollBar::stepForward(double d)
{
    if (!(m_value < m_maximum))
        return;
    setValue(std::clamp(m_value + d, m_minimum, m_maximum));
}

void KmScrollBar::scrollBy(double d)
{
    if (!std::isfinite(d) || d == 0)
        return;
    if (d > 0)
        stepForward(d);
    else
        stepBack(-d);
}

double KmScrollBar::limitedStep(double fraction, double pixels) const
{
    KmScrollArea* owner = m_area.data();
    if (!owner)
        return fraction;
    const double overflow = owner->overflow(m_orientation);
    if (!(overflow > kTiny) || !(pixels > 0))
        return fraction;
    return std::min(fraction, pixels / overflow);
}

double KmScrollBar::wheelStep() const
{
    KmScrollArea* owner = m_area.data();
    if (!owner)
        return m_step;
    const double overflow = owner->overflow(m_orientation);
    const double page = owner->pageLength(m_orientation);
    if (!(overflow > kTiny) || !(page > 0))
        return m_step;
    // As every Windows list does: the lines a notch scrolls are the user's setting ("Roll
    // the mouse wheel to scroll", 3 unless changed).
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        lines = 3;
    return wheelPixels(lines, owner->lineStep(), page) / overflow;
}

double KmScrollBar::wheelPixels(unsigned lines, double lineStep, double page)
{
    if (!(page > 0))
        return 0;
    if (lines == WHEEL_PAGESCROLL)
        return page;
    return std::min(page, double(lines) * lineStep);
}

double KmScrollBar::trackStep() const
{
    KmScrollArea* owner = m_area.data();
    return owner ? limitedStep(m_step, owner->pageLength(m_orientation)) : m_step;
}

void KmScrollBar::wheel(double delta)
{
    if (!std::isfinite(delta) || delta == 0)
        return;
    // Away from the user (positive) scrolls back towards the start.
    scrollBy(-delta / kWheelDeltaPerStep * wheelStep());
}

void KmScrollBar::pressTrack(const KmPointF& pos)
{
    KmPushButton* thumb = m_thumb.data();
    if (!thumb)
        return;
    const double at = isVertical() ? pos.y() : pos.x();
    const double leading = isVertical() ? thumb->y() : thumb->x();
    const double trailing = leading + (isVertical() ? thumb->height() : thumb->width());
    if (at > trailing)
        stepForward(trackStep());
    else if (at < leading)
        stepBack(trackStep());
}

void KmScrollBar::itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue)
{
    KmWidgetItem::itemChanged(change, newValue, oldValue);
    if (change == GeometryChange)
        placeThumb();
}

void KmScrollBar::onThumbDragMove(KmGraphicsItem* thumb, KmSceneEvent* event)
{
    KmDragMoveEvent* move = kmCast<KmDragMoveEvent>(event);
    KmScrollBar* bar = thumb ? kmCast<KmScrollBar>(thumb->parentItem()) : nullptr;
    if (!move || !bar)
        return;
    // The thumb follows the value, never the mouse directly.
    move->accept();
    const double delta = bar->isVertical() ? move->moveDelta().y() : move->moveDelta().x();
    const double track = bar->trackLength();
    if (delta == 0 || !(bar->width() > kTiny) || !(bar->height() > kTiny) || !(track > kTiny))
        return;
    bar->scrollBy(delta / track);
}
