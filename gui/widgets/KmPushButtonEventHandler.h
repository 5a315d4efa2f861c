#pragma once

#include "gui/event/KmWidgetEventHandler.h"

// The push button's handler: the widget handling (pressed look, hover, focus, signals) plus
// the press offset of the button's content while the mouse is down. Handlers of widgets
// derived from the push button derive from it.
class KmPushButtonEventHandler : public KmWidgetEventHandler {
    KM_OBJECT(KmPushButtonEventHandler)

public:
    explicit KmPushButtonEventHandler(KmGraphicsItem* item = nullptr);
    ~KmPushButtonEventHandler() override;

protected:
    void mouseDown(KmMouseDownEvent* event) override;
    void mouseUp(KmMouseUpEvent* event) override;
};
