#pragma once

#include "gui/widgets/KmPushButtonEventHandler.h"

// The check box's handler: the push button's handling, then the mark of the new state after
// every change of hover, press and focus; a click or Space (pressed, not repeated, while the
// box has the focus) toggles the box.
class KmCheckBoxEventHandler : public KmPushButtonEventHandler {
    KM_OBJECT(KmCheckBoxEventHandler)

public:
    explicit KmCheckBoxEventHandler(KmGraphicsItem* item = nullptr);
    ~KmCheckBoxEventHandler() override;

protected:
    void mouseDown(KmMouseDownEvent* event) override;
    void mouseUp(KmMouseUpEvent* event) override;
    void mouseClicked(KmMouseClickedEvent* event) override;
    void keyDown(KmKeyDownEvent* event) override;
    void hoverEnter(KmHoverEnterEvent* event) override;
    void hoverLeave(KmHoverLeaveEvent* event) override;
    void focusIn(KmFocusInEvent* event) override;
    void focusOut(KmFocusOutEvent* event) override;

private:
    void updateIcon();
};
