#pragma once

#include <memory>

#include "gui/core/KmWeakPtr.h"
#include "uninstall/QXUninstallWindow.h"
// The accessors below read weak pointers inline, so their classes are complete here.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"

class KmEvent;
class KmGraphicsItem;
class KmGraphicsPixmapItem;
class KmGraphicsSimpleTextItem;
class KmProgressBar;
class KmPushButton;
class KmTimer;

// The progress window of the interactive removal, shown by the relocated copy: a picture,
// "QX正在离你远去..." and a bar while the file cleaner works on its own thread; when the
// engine reports the end (WM_UNINST_FINISHED) the bar goes, the farewell picture and text
// come, and OK closes the window, which ends the process.
//
// The bar moves on two sources: a 300 ms timer adds 1 % per tick, so that it moves while one
// of the product's programs runs, and the engine's fractions (WM_UNINST_PROGRESS), which can
// only move it forward.
//
// 716 x 427, not resizable, dragged by its background and by the bar. While the removal
// runs the window cannot be closed: its close button is disabled, and Alt+F4 and other
// requests to close are refused; once done, the close button, OK, Enter, Esc and Alt+F4 all
// close it.
//
// The engine's messages count only when the UI adapter says it posted them (`admit`): a
// forged WM_UNINST_FINISHED cannot end the removal early, and the lParam of a forged
// WM_UNINST_PROGRESS is never read nor freed.
//
// Made through its meta-class (the prompt window shares the class tag, so never by tag);
// owned by the UI adapter, which deletes it after the message loop.
class QXMainWindow : public QXUninstallWindow {
    KM_OBJECT(QXMainWindow)

public:
    static constexpr int kWidth = 716;
    static constexpr int kHeight = 427;
    static constexpr int kTickInterval = 300;

    QXMainWindow();
    ~QXMainWindow() override;

    // Shows fraction `value` (clamped to 0 to 1 by the bar), with fill margins that keep the
    // fill image's rounded ends while the fill is narrower than they are.
    void setProgressValue(double value);
    // The fill image's left and right nine-patch margins for `value`.
    static void fillMarginsFor(double value, int* left, int* right);
    // The removal has been reported done.
    bool isDone() const { return m_done; }

    KmTimer* timer() const { return m_timer.get(); }
    KmPushButton* closeButton() const { return m_closeButton.data(); }
    KmPushButton* sureButton() const { return m_sureButton.data(); }
    KmProgressBar* progressBar() const { return m_progressBar.data(); }
    KmGraphicsPixmapItem* picture() const { return m_picture.data(); }
    KmGraphicsSimpleTextItem* message() const { return m_message.data(); }

    // Refused while the removal runs; afterwards the window closes.
    void closeRequest() override;

private:
    void buildItems();
    void finish();

    void onTick();
    void onCloseClicked(KmGraphicsItem* sender, KmEvent* event);
    void engineMessage(UINT message, double fraction) override;

    std::unique_ptr<KmTimer> m_timer;
    KmWeakPtr<KmPushButton> m_closeButton;
    KmWeakPtr<KmPushButton> m_sureButton;
    KmWeakPtr<KmProgressBar> m_progressBar;
    KmWeakPtr<KmGraphicsPixmapItem> m_background;
    KmWeakPtr<KmGraphicsPixmapItem> m_picture;
    KmWeakPtr<KmGraphicsSimpleTextItem> m_message;
    bool m_done = false;
};
