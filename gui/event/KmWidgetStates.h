#pragma once

#include <cstdint>

// What a widget's handler changes on the widget's background: whether it shows the hovered,
// pressed, focused and disabled looks. The widget layer's frame item implements it; the
// handler only points to it.
//
// It also decides, in one place, which state's image a widget shows (visualState): every
// widget that picks an image by state (the frame item's animated skin, the check box's mark)
// asks it instead of repeating the precedence.
class KmWidgetStates {
public:
    // The skin state indexes.
    enum StateIndex {
        NormalState = 0,
        HoverState = 1,
        PressedState = 2,
        FocusState = 3,
        DisabledState = 4,
    };

    virtual void setHovered(bool hovered) = 0;
    virtual void setPressed(bool pressed) = 0;
    virtual void setFocused(bool focused) = 0;
    virtual bool isHovered() const = 0;
    virtual bool isPressed() const = 0;
    virtual bool isFocused() const = 0;
    virtual bool isDisabled() const = 0;

    // The state whose look shows now: disabled, else pressed, else focused, else hovered,
    // else normal. A disabled or hover state whose bit (1 << index) is set in `missingLooks`
    // has nothing to show and is passed over; pressed and focus always win while on.
    int visualState(std::uint32_t missingLooks = 0) const
    {
        if (isDisabled() && !(missingLooks & (1u << DisabledState)))
            return DisabledState;
        if (isPressed())
            return PressedState;
        if (isFocused())
            return FocusState;
        if (isHovered() && !(missingLooks & (1u << HoverState)))
            return HoverState;
        return NormalState;
    }

protected:
    KmWidgetStates() = default;
    // Never deleted through this interface.
    ~KmWidgetStates() = default;
};
