#include "gui/widgets/KmGraphicsFrameItem.h"

#include <vector>

#include "gui/app/KmPainter.h"
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmLifeGuard.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/event/KmEasingCurve.h"
#include "gui/event/KmPropertyAnimation.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmItemAnimation.h"
#include "gui/widgets/KmFrameTicker.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

KM_DEFINE_CLASS(KmGraphicsFrameItem, KmGraphicsItem, kmTag("KGFM"))
KM_REGISTER_CLASS(KmGraphicsFrameItem)

namespace {

// Stops every animation that targets `item`. Stopping one may delete others (through their
// state handlers), so each is looked up again in the item's live list before it is stopped.
void stopAnimationsOn(KmGraphicsItem* item)
{
    const auto snapshot = item->animations();
    for (KmItemAnimation* animation : snapshot) {
        const auto& live = item->animations();
        bool present = false;
        for (KmItemAnimation* candidate : live)
            present = present || candidate == animation;
        // stopForItem stops an animation of this item and nothing else.
        if (present)
            animation->stopForItem(item);
    }
}

} // namespace

KmGraphicsFrameItem::KmGraphicsFrameItem(KmGraphicsItem* parent)
    : KmGraphicsItem(parent)
{
    setName(KmString("frameitem"));
}

KmGraphicsFrameItem::~KmGraphicsFrameItem()
{
    // The item's destruction calls out (listeners, the scene, the fades of its children):
    // weak pointers to it read null from the start.
    markDying();
    if (KmFrameTicker* ticker = KmFrameTicker::existing())
        ticker->unschedule(this);
}

void KmGraphicsFrameItem::setStateImage(int index, const KmImage& image)
{
    KmGraphicsMarginsPixmapItem* child = ensureStateItem(index);
    if (!child)
        return;
    child->setPixmap(image);
    restartFrameAnimation();
    update();
}

void KmGraphicsFrameItem::setStateImage(int index, const KmString& key)
{
    if (index < 0 || index >= StateCount) {
        ensureStateItem(index);
        return;
    }
    setStateImage(index, KmImage(key));
}

void KmGraphicsFrameItem::setStateImage(int index, const char* key)
{
    setStateImage(index, KmString(key));
}

KmImage KmGraphicsFrameItem::stateImage(int index) const
{
    KmGraphicsMarginsPixmapItem* child = stateItem(index);
    return child ? child->pixmap() : KmImage();
}

KmGraphicsMarginsPixmapItem* KmGraphicsFrameItem::stateItem(int index) const
{
    if (index < 0 || index >= StateCount)
        return nullptr;
    return m_stateItems[index].data();
}

KmGraphicsMarginsPixmapItem* KmGraphicsFrameItem::ensureStateItem(int index)
{
    if (index < 0 || index >= StateCount) {
        KmDebugMessage(0) << "KmGraphicsFrameItem::setStateImage: no state" << index;
        return nullptr;
    }
    if (KmGraphicsMarginsPixmapItem* existing = m_stateItems[index].data())
        return existing;
    KmGraphicsMarginsPixmapItem* child = new KmGraphicsMarginsPixmapItem(this);
    if (!child)
        return nullptr;
    child->setZValue(index);
    child->setMargins(m_margins);
    child->setDrawCenter(stretchesCenter());
    if (index != NormalState)
        child->setVisible(false);
    if (KmAnchors* anchors = child->anchors())
        anchors->setFill(this);
    m_stateItems[index] = child;
    return child;
}

void KmGraphicsFrameItem::setMargins(int left, int top, int right, int bottom)
{
    setMargins(KmMargins(left, top, right, bottom));
}

void KmGraphicsFrameItem::setMargins(const KmMargins& margins)
{
    m_margins = margins;
    for (const KmWeakPtr<KmGraphicsMarginsPixmapItem>& child : m_stateItems) {
        if (child)
            child->setMargins(margins);
    }
    update();
}

void KmGraphicsFrameItem::setFillColor(const KmColor& color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    update();
}

void KmGraphicsFrameItem::setHovered(bool on)
{
    changeState(Hovered, HoverState, on);
}

void KmGraphicsFrameItem::setPressed(bool on)
{
    changeState(Pressed, PressedState, on);
}

void KmGraphicsFrameItem::setFocused(bool on)
{
    changeState(Focused, FocusState, on);
}

void KmGraphicsFrameItem::setDisabled(bool on)
{
    changeState(Disabled, DisabledState, on);
}

void KmGraphicsFrameItem::setRepaintOnStateChange(bool on)
{
    m_stateFlags = on ? std::uint8_t(m_stateFlags | RepaintOnStateChange)
                      : std::uint8_t(m_stateFlags & ~RepaintOnStateChange);
}

void KmGraphicsFrameItem::setStretchCenter(bool on)
{
    m_stateFlags = on ? std::uint8_t(m_stateFlags | StretchCenter) : std::uint8_t(m_stateFlags & ~StretchCenter);
    for (const KmWeakPtr<KmGraphicsMarginsPixmapItem>& child : m_stateItems) {
        if (child)
            child->setDrawCenter(on);
    }
}

void KmGraphicsFrameItem::changeState(std::uint8_t flag, int index, bool on)
{
    if (((m_stateFlags & flag) != 0) == on)
        return;
    m_stateFlags = on ? std::uint8_t(m_stateFlags | flag) : std::uint8_t(m_stateFlags & ~flag);
    restartFrameAnimation();
    if (repaintsOnStateChange())
        update();
    showStateItem(index, on);
}

void KmGraphicsFrameItem::showStateItem(int index, bool on)
{
    KmGraphicsMarginsPixmapItem* child = stateItem(index);
    if (!child || child->pixmap().isNull())
        return;
    // The fade that may still be running would go on writing the opacity after this change.
    stopAnimationsOn(child);
    if (!(m_fadeMask & (1u << index))) {
        // A child faded out stays visible at opacity 0; shown at once it must be opaque.
        child->setOpacity(1.0);
        child->setVisible(on);
        return;
    }
    child->setVisible(true);
    KmPropertyAnimation* fade = new KmPropertyAnimation(child, KmString("opacity"));
    if (!fade) {
        // Without memory for the fade the state still has to show.
        child->setOpacity(on ? 1.0 : 0.0);
        return;
    }
    fade->setEasingCurve(KmEasingCurve(kFadeEasing));
    fade->setDuration(on ? kFadeInDuration : kFadeOutDuration);
    fade->setStartValue(KmVariant(on ? 0.0 : 1.0));
    fade->setEndValue(KmVariant(on ? 1.0 : 0.0));
    fade->start(KmAbstractAnimation::DeleteWhenStopped);
}

KmImage KmGraphicsFrameItem::currentImage() const
{
    std::uint32_t missing = 0;
    if (stateImage(DisabledState).isNull())
        missing |= 1u << DisabledState;
    if (stateImage(HoverState).isNull())
        missing |= 1u << HoverState;
    return stateImage(visualState(missing));
}

void KmGraphicsFrameItem::restartFrameAnimation()
{
    KmImage image = currentImage();
    KmFrameTicker* ticker = KmFrameTicker::instance();
    if (!ticker)
        return;
    if (image.isNull() || image.frameCount() < 2) {
        ticker->unschedule(this);
        return;
    }
    if (image.frameDelay() > 0) {
        ticker->schedule(this, image.frameDelay());
        return;
    }
    // Frames without a delay are passed over, each at most once, up to one that has one.
    const KmLifeGuard self(this);
    const int frames = image.frameCount();
    for (int i = 0; i < frames && image.frameDelay() <= 0; ++i) {
        advanceFrame();
        if (!self)
            return;
    }
}

void KmGraphicsFrameItem::advanceFrame()
{
    KmImage image = currentImage();
    if (image.isNull() || image.frameCount() < 2)
        return;
    image.setActiveFrame(image.activeFrame() + 1);
    if (KmFrameTicker* ticker = KmFrameTicker::instance())
        ticker->schedule(this, image.frameDelay());
    update();
}

void KmGraphicsFrameItem::paint(KmPainter* painter, const KmItemPaintOption*)
{
    if (!painter || m_fillColor.alpha() == 0)
        return;
    const KmRect pixels = rect().toRect();
    if (pixels.isEmpty())
        return;
    painter->fillRect(KmRectF(pixels), m_fillColor);
}
