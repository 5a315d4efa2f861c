#pragma once

// KmPushButton.h reads its weakly held parts inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"

// A check box: a push button without a background whose icon is a check mark chosen from
// its checked state and its visual state (KmWidgetStates::visualState of the background,
// which stays hidden but still follows hover, press and focus). A click, Space while it has
// the focus, or an accessible default action toggles it; every change of the checked state
// is reported once, as a KmCheckBoxEvent sent to the box itself (connect to it on
// eventSignals).
//
// Layout: the mark, then the text, with gaps of 2 pixels before each and after the text;
// the box's width is what they take, set whenever the mark or the text changes and never by
// a change of state alone. The box takes the focus on click and with Tab.
class KmCheckBox : public KmPushButton {
    KM_OBJECT(KmCheckBox)

public:
    explicit KmCheckBox(KmGraphicsItem* parent = nullptr);
    ~KmCheckBox() override;

    bool isChecked() const { return m_checkedState == 1; }
    int checkedState() const { return m_checkedState; }
    // Stores the state, shows its mark and sends one KmCheckBoxEvent; nothing when the state
    // does not change. The event's handlers may delete the box.
    void setChecked(bool checked);
    // The text beside the mark; the box is resized to fit.
    void setText(const KmString& text);
    // Another image in place of the mark until the next state change; the box is resized.
    void setIcon(const KmString& key);

    // Shows the mark of the current checked and visual state. The box's handler calls it
    // after every state change of the background.
    void updateIcon();
    // The mark's resource key for checked state `checked` and visual state `state`
    // (KmWidgetStates::StateIndex); focus shows the pressed mark.
    static const char* markKey(bool checked, int state);

private:
    int m_checkedState = 0;
    // The mark shown now (one of markKey's), or null after another icon was set.
    const char* m_markKey = nullptr;
};
