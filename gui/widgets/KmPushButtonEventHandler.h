#pragma once

#include "gui/event/KmWidgetEventHandler.h"

// The push button's handler: the widget handling (pressed look, hover, focus, signals) plus
// the press offset of the button's content while the mouse is down, and Space: pressed (not
// repeated, without Ctrl or Alt) while the button has the focus, it clicks the button once.
// (A frame window takes every key release for itself, so the click cannot wait for the
// release as with Windows buttons; the check box toggles on the press the same way.)
// Handlers of widgets derived from the push button derive from it.
class KmPushButtonEventHandler : public KmWidgetEventHandler {
    KM_OBJECT(KmPushButtonEventHandler)

public:
    explicit KmPushButtonEventHandler(KmGraphicsItem* item = nullptr);
    ~KmPushButtonEventHandler() override;

protected:
    void mouseDown(KmMouseDownEvent* event) override;
    void mouseUp(KmMouseUpEvent* event) override;
    void keyDown(KmKeyDownEvent* event) override;
};
