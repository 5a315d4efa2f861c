#pragma once

// What a widget's handler changes on the widget's background: whether it shows the hovered,
// pressed and focused looks. The widget layer's frame item implements it; the handler only
// points to it.
class KmWidgetStates {
public:
    virtual void setHovered(bool hovered) = 0;
    virtual void setPressed(bool pressed) = 0;
    virtual void setFocused(bool focused) = 0;

protected:
    KmWidgetStates() = default;
    // Never deleted through this interface.
    ~KmWidgetStates() = default;
};
