#pragma once

#include <memory>
#include <vector>

#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmRowPositioner.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
// KmPushButton.h reads its weakly held parts inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmWidgetItem.h"

class KmEvent;

// An in-window modal panel: a title row (icon, title, close button), a message row (icon,
// text) and OK and Cancel buttons on a panel with rounded corners and its own drop shadow,
// over the whole of its parent (made for a frame window's popup layer).
//
// Use:
//     KmMessageBox* box = new KmMessageBox(window->popupLayer());
//     box->setTitle(...); box->setMessage(...); box->setFrameImage("uninstall:panel.png", 12);
//     box->eventSignals()->connect(this, &MyWindow::onAnswer); // (KmGraphicsItem*, KmMessageBoxEvent*)
//     box->setVisible(true);
// OK, Cancel or close (a click, Enter for OK, Esc for Cancel, or an accessible default
// action) hides the box, reports the button once in a KmMessageBoxEvent sent to the box, and
// deletes the box after the current event (unless a handler of the event deleted it first):
// hold it weakly.
//
// A press on the panel (not on its buttons) drags the window; a press outside the panel does
// not, so that it arrives as a click.
//
// While the box is shown it is modal: the mouse reaches only the box (it covers its parent
// and stops the target search); it is the scene's key grabber, so keys, characters, Tab and
// the wheel go to it, and the frame window leaves Enter and Esc to it; accessible actions on
// items outside it are refused. Shown, it takes the focus, and gives it back when hidden.
// Keys: Enter presses the box's focused button, else OK; Esc presses Cancel; Tab and
// Shift+Tab go round OK, Cancel and close. Answered by a key, the box keeps the keys until
// that key is released, so that its character and release reach nothing under it. A click outside the panel flashes the shadow for a second
// (the property "flash" counting from 1 to 30; even values show the shadow, so it ends
// shown); a click during a flash does nothing.
//
// Size: the panel is 340 x 200, shrunk to fit inside the box with kPanelMargin on every side,
// so that its buttons always lie inside a small window; the message row is clipped to the
// space between the title row and the buttons. The shadow lies under the panel, clipped to the
// outside of the panel's rounded shape, so the panel's pixels are the same with and without it.
//
// Ownership: every part is a child item (held weakly, since code outside may delete them).
class KmMessageBox : public KmWidgetItem, public KmSlotReceiver {
    KM_OBJECT(KmMessageBox)
    KM_PROPERTIES(KmMessageBox)

public:
    static constexpr int kPanelWidth = 340;
    static constexpr int kPanelHeight = 200;
    // Space kept free around the panel inside the box: the shadow's reach.
    static constexpr int kPanelMargin = 8;
    static constexpr int kCornerRadius = 6;
    static constexpr int kFlashFrom = 1;
    static constexpr int kFlashTo = 30;
    static constexpr int kFlashDuration = 1000;

    explicit KmMessageBox(KmGraphicsItem* parent = nullptr);
    ~KmMessageBox() override;

    // ---- Parts ------------------------------------------------------------------------
    KmGraphicsMarginsPixmapItem* frame() const { return m_frame.data(); }
    KmWidgetItem* panel() const { return m_panel.data(); }
    KmGraphicsMarginsPixmapItem* shadow() const { return m_shadow.data(); }
    KmGraphicsPixmapItem* titleIcon() const { return m_titleIcon.data(); }
    KmGraphicsSimpleTextItem* titleText() const { return m_titleText.data(); }
    KmRowPositioner* contentRow() const { return m_contentRow.data(); }
    KmGraphicsPixmapItem* messageIcon() const { return m_messageIcon.data(); }
    KmGraphicsSimpleTextItem* messageText() const { return m_messageText.data(); }
    KmPushButton* closeButton() const { return m_closeButton.data(); }
    KmPushButton* okButton() const { return m_okButton.data(); }
    KmPushButton* cancelButton() const { return m_cancelButton.data(); }

    // ---- Content ----------------------------------------------------------------------
    void setTitle(const KmString& title);
    void setTitleIcon(const KmString& key);
    void setMessage(const KmString& text);
    void setMessageIcon(const KmString& key);
    // The panel's image, a nine-patch with `margin` on every side.
    void setFrameImage(const KmString& key, int margin);

    // ---- Flash ------------------------------------------------------------------------
    int flash() const { return m_flash; }
    // Stores the value; the shadow shows for an even value and hides for an odd one.
    void setFlash(int value);
    // Whether a flash is running (any animation targets the box).
    bool isFlashing() const;

    // Whether the box has answered (one of its buttons was taken); it is then hidden and
    // about to go.
    bool isFinished() const { return m_finished; }

private:
    class Watcher;
    friend class Watcher;

    void build();
    // The panel's size for the box's current size, and its rounded clip.
    void fitPanel();
    // Takes or gives back the keys as the box is shown or hidden.
    void updateModality();
    // Answers with `button`: hide, report, delete later. Once only.
    void finish(KmPushButton* button);

    void onButtonClicked(KmGraphicsItem* sender, KmEvent* event);
    void onBoxClicked(KmGraphicsItem* sender, KmEvent* event);
    void onKeyDown(KmGraphicsItem* sender, KmEvent* event);
    void onKeyUp(KmGraphicsItem* sender, KmEvent* event);
    // OK, Cancel and close, those shown and enabled, in Tab order.
    std::vector<KmPushButton*> buttons() const;
    // Focus to the button after (or before) `current`, or to the first (last) one.
    void focusNextButton(bool forward, KmPushButton* current);
    void onSwallowed(KmGraphicsItem* sender, KmEvent* event);

    KmWeakPtr<KmGraphicsMarginsPixmapItem> m_frame;
    KmWeakPtr<KmWidgetItem> m_panel;
    KmWeakPtr<KmGraphicsMarginsPixmapItem> m_shadow;
    // The shadow's parent, clipped to the outside of the panel.
    KmWeakPtr<KmGraphicsItem> m_shadowLayer;
    KmWeakPtr<KmGraphicsPixmapItem> m_titleIcon;
    KmWeakPtr<KmGraphicsSimpleTextItem> m_titleText;
    KmWeakPtr<KmRowPositioner> m_contentRow;
    KmWeakPtr<KmGraphicsPixmapItem> m_messageIcon;
    KmWeakPtr<KmGraphicsSimpleTextItem> m_messageText;
    KmWeakPtr<KmPushButton> m_closeButton;
    KmWeakPtr<KmPushButton> m_okButton;
    KmWeakPtr<KmPushButton> m_cancelButton;
    KmWeakPtr<KmGraphicsItem> m_contentArea;
    int m_flash = 0;
    bool m_finished = false;
    // The key (Enter or Esc) that answered the box until it is released: the box keeps the
    // keys until then, so that the key's character and release reach nothing under it.
    unsigned m_heldKey = 0;
    // The focus item when the box was shown, given the focus back when it hides.
    KmWeakPtr<KmGraphicsItem> m_focusBefore;
    // The key grabber when the box was shown (another box under this one), given the keys
    // back when this one hides while it still shows.
    KmWeakPtr<KmGraphicsItem> m_grabberBefore;
    std::unique_ptr<Watcher> m_watcher;
};
