#pragma once

#include <cstdint>

#include "gui/app/KmColor.h"
#include "gui/app/KmImage.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmWidgetStates.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/widgets/KmMargins.h"

class KmGraphicsMarginsPixmapItem;

// The skin of a widget: a fill colour under a stack of per-state nine-patch images (normal,
// hover, pressed, focus, disabled). Each state image is a child KmGraphicsMarginsPixmapItem
// that fills this item, with the state's index as its z-value, so a pressed image covers a
// hover image and a focus image covers both. The normal image always shows; the others show
// while their state is on. Hover fades in (150 ms) and out (380 ms); the other states switch
// at once (fadeMask chooses).
//
// A state image with several frames (an animated PNG or GIF) advances on the process-wide
// KmFrameTicker while it is the current image.
//
// The widget event handler drives the hover, press and focus states through KmWidgetStates.
//
// Ownership: the state children are owned as children; the fades are owned by themselves
// (they delete themselves when they stop, and they stop when their child goes).
class KmGraphicsFrameItem : public KmGraphicsItem, public KmWidgetStates {
    KM_OBJECT(KmGraphicsFrameItem)

public:
    enum StateIndex {
        NormalState = 0,
        HoverState = 1,
        PressedState = 2,
        FocusState = 3,
        DisabledState = 4,
        // A slot no state turns on; its image never shows.
        ReservedState = 5,
        StateCount = 6,
    };

    enum StateFlag : std::uint8_t {
        Disabled = 0x01,
        Hovered = 0x02,
        Pressed = 0x04,
        Focused = 0x08,
        // The state images draw their stretched centre.
        StretchCenter = 0x10,
        // A state change repaints the whole item (not only the state image that changed).
        RepaintOnStateChange = 0x20,
    };

    static constexpr int kFadeInDuration = 150;
    static constexpr int kFadeOutDuration = 380;
    // KmEasingCurve::InOutQuad.
    static constexpr int kFadeEasing = 3;

    explicit KmGraphicsFrameItem(KmGraphicsItem* parent = nullptr);
    // Leaves the frame ticker.
    ~KmGraphicsFrameItem() override;

    // Gives state `index` (a StateIndex) its image, creating its child on first use (hidden
    // unless it is the normal image; an existing child keeps its visibility). Then restarts
    // the frame animation and repaints. An index outside 0 to 5 is refused with a debug
    // message. A null image (a key that does not resolve) leaves a child that draws nothing.
    void setStateImage(int index, const KmImage& image);
    void setStateImage(int index, const KmString& key);
    void setStateImage(int index, const char* key);
    // The image of state `index`; a null image when it has none.
    KmImage stateImage(int index) const;
    // The child showing state `index`, or null before its first image.
    KmGraphicsMarginsPixmapItem* stateItem(int index) const;

    const KmMargins& margins() const { return m_margins; }
    // The nine-patch margins of every state image, present and future.
    void setMargins(int left, int top, int right, int bottom);
    void setMargins(const KmMargins& margins);

    const KmColor& fillColor() const { return m_fillColor; }
    // Painted under the images when its alpha is not 0; transparent by default.
    void setFillColor(const KmColor& color);

    std::uint8_t stateFlags() const { return m_stateFlags; }
    bool isHovered() const override { return (m_stateFlags & Hovered) != 0; }
    bool isPressed() const override { return (m_stateFlags & Pressed) != 0; }
    bool isFocused() const override { return (m_stateFlags & Focused) != 0; }
    bool isDisabled() const override { return (m_stateFlags & Disabled) != 0; }
    void setHovered(bool on) override;
    void setPressed(bool on) override;
    void setFocused(bool on) override;
    // Shows the disabled image (index 4) over the others. Widgets do not call it from their
    // enabled state: a disabled widget keeps the look of its current state.
    void setDisabled(bool on);

    bool repaintsOnStateChange() const { return (m_stateFlags & RepaintOnStateChange) != 0; }
    void setRepaintOnStateChange(bool on);
    bool stretchesCenter() const { return (m_stateFlags & StretchCenter) != 0; }
    // Whether the state images draw their centre; given to every state child.
    void setStretchCenter(bool on);

    // Bit i set: state image i fades in and out; clear: it switches at once. Bit 1 (hover)
    // only, by default.
    std::uint16_t fadeMask() const { return m_fadeMask; }
    void setFadeMask(std::uint16_t mask) { m_fadeMask = mask; }

    // The image whose frames are animated now: that of visualState, where a disabled or hover
    // state without a valid image is passed over.
    KmImage currentImage() const;
    // Shows the current image's next frame and schedules the one after it. The frame ticker
    // calls it when the frame's time is up.
    virtual void advanceFrame();

    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

private:
    // Sets or clears `flag` and shows or hides the image of `index` accordingly.
    void changeState(std::uint8_t flag, int index, bool on);
    KmGraphicsMarginsPixmapItem* ensureStateItem(int index);
    void showStateItem(int index, bool on);
    void restartFrameAnimation();

    std::uint8_t m_stateFlags = StretchCenter | RepaintOnStateChange;
    KmMargins m_margins;
    KmColor m_fillColor{0, 0, 0, 0};
    std::uint16_t m_fadeMask = 1u << HoverState;
    // Weak, because a state child is an ordinary child that code outside may delete.
    KmWeakPtr<KmGraphicsMarginsPixmapItem> m_stateItems[StateCount];
};
