#pragma once

#include "gui/window/KmAccessibleItem.h"

// The accessible interface of the widgets that show something and take no action of their
// own: a label (static text, valued and, without an object name, named by its text), an
// image widget (image, valued by its image key, empty for an image that did not resolve)
// and a title bar (title bar, valued and, without an object name, named by the caption it
// shows; its buttons are push buttons of their own). Each class's factory is installed
// before main runs.
class KmAccessibleStaticWidget : public KmAccessibleItem {
public:
    KmAccessibleStaticWidget(KmGraphicsItem* item, int role);
    ~KmAccessibleStaticWidget() override;

protected:
    KmString valueText() const override;
    KmString fallbackName() const override;
    // None of these widgets has an action: a press on a label goes to what lies below it,
    // and a title bar's commands are its buttons.
    bool canPerform(int action) const override;

public:
    // No action, so no action text either.
    KmString actionText(int action, int kind, int child) const override;
};
