#pragma once

#include "gui/core/KmWeakPtr.h"
#include "uninstall/QXUninstallWindow.h"
// The accessors below read weak pointers inline, so their classes are complete here.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"

class KmEvent;
class KmGraphicsItem;
class KmPushButton;
class QXUninstallControl;

// The first window of an interactive uninstall: asks "确定卸载QX吗？" with OK and Cancel. On OK
// it hides itself and asks the controller to check whether the product runs; if it does, the
// engine sends WM_UNINST_RETRY and the window comes back in its retry state (the retry text
// and a Retry button); once the product is gone the engine sends WM_UNINST_CLOSE and the
// window closes, which ends the process.
//
// 297 x 187, not resizable, dragged by its background, centred when shown. Enter presses the
// focused button or else OK, Esc and Alt+F4 are Cancel.
//
// OK and Retry act once per showing: they are ignored while the window is hidden (the check
// runs; an accessibility client can still press a hidden button) and after the engine has
// asked the window to close (the relocation is under way), so that no second check, and with
// it no second relocation, can start.
//
// The engine's messages count only when the UI adapter says it posted them (`admit`);
// anything else that arrives with those numbers is ignored.
//
// Made through its meta-class (the progress window shares the class tag, so never by tag);
// owned by the UI adapter, which deletes it after the message loop.
class QXPromptWindow : public QXUninstallWindow {
    KM_OBJECT(QXPromptWindow)

public:
    enum State {
        ConfirmState = 0,
        RetryState = 1,
    };
    static constexpr int kWidth = 297;
    static constexpr int kHeight = 187;

    QXPromptWindow();
    ~QXPromptWindow() override;

    // Not owned; OK and Retry call its checkProduct.
    void setControl(QXUninstallControl* control) { m_control = control; }
    QXUninstallControl* control() const { return m_control; }

    int state() const { return m_state; }
    // 0: the question; 1: the retry text, and OK becomes "重试" for good.
    void setState(int state);

    KmPushButton* okButton() const { return m_okButton.data(); }
    KmGraphicsItem* labels() const { return m_labels.data(); }

    // Alt+F4, the taskbar, another program's WM_CLOSE: Cancel.
    void closeRequest() override;

private:
    void buildItems();
    bool isShownNow() const;

    void onOkClicked(KmGraphicsItem* sender, KmEvent* event);
    void onCancelClicked(KmGraphicsItem* sender, KmEvent* event);
    void onMinimumClicked(KmGraphicsItem* sender, KmEvent* event);
    void engineMessage(UINT message, double fraction) override;

    QXUninstallControl* m_control = nullptr;
    KmWeakPtr<KmPushButton> m_okButton;
    KmWeakPtr<KmGraphicsItem> m_labels;
    int m_state = ConfirmState;
    // The two children of labels; the state shows one of them.
    KmWeakPtr<KmGraphicsItem> m_confirmPanel;
    KmWeakPtr<KmGraphicsItem> m_retryPanel;
    // The window was closed, or told to close: OK and Retry do nothing any more.
    bool m_closing = false;
};
