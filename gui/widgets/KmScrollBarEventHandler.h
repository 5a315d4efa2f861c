#pragma once

#include "gui/event/KmWidgetEventHandler.h"

// The handler of a KmScrollBar: a widget handler that also turns the mouse wheel and presses
// on the track beside the thumb into steps of the bar (KmScrollBar::wheel, pressTrack). Bound
// to a bar; on any other item it behaves as the plain widget handler.
class KmScrollBarEventHandler : public KmWidgetEventHandler {
    KM_OBJECT(KmScrollBarEventHandler)

public:
    explicit KmScrollBarEventHandler(KmGraphicsItem* item = nullptr);
    ~KmScrollBarEventHandler() override;

protected:
    void mouseWheel(KmMouseWheelEvent* event) override;
    void mouseDown(KmMouseDownEvent* event) override;
};
