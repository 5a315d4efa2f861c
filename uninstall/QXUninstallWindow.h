#pragma once

#include <windows.h>

#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmFrameWindow.h"

class KmGraphicsItem;
class KmResizeEvent;
class KmWindowEvent;
class QXUninstallUI;
enum class QXWindowRole;

// What the prompt and the progress window have in common: the opening of their construction
// (text size, the uninstaller's images, caption, name, a fixed size, dragged by the
// background), a fixed size that every resize restores, and the engine's messages, which
// reach a window only after the UI adapter has said that it posted them.
//
// This class has no meta-class of its own: the two windows are made through theirs, whose
// base is KmFrameWindow, so that the class tree seen by the library (isA, the accessible
// factories) is the one the windows have always had.
//
// A subclass connects the handlers (connectWindowHandlers) where its construction is done,
// and marks itself as a dying receiver in its own destructor, before its members go: this
// class's destructor runs too late for that.
class QXUninstallWindow : public KmFrameWindow {
public:
    struct Setup {
        // Which of the engine's messages are this window's.
        QXWindowRole role;
        const char* objectName;
        int width;
        int height;
        // The library's default text size for the items made afterwards.
        int fontSize;
    };

    // Not owned; the engine's messages are checked with it.
    void setUninstallUI(QXUninstallUI* ui) { m_ui = ui; }
    QXUninstallUI* uninstallUI() const { return m_ui; }

protected:
    explicit QXUninstallWindow(const Setup& setup);
    ~QXUninstallWindow() override;

    static KmAnchorLine line(KmGraphicsItem* item, KmAnchorLine::Line which)
    {
        return KmAnchorLine(item, which);
    }

    // Connects the window's KmWindowEvent to the message filter and its KmResizeEvent to the
    // handler that restores the fixed size.
    void connectWindowHandlers();

    // An engine message that the adapter says it posted to this window and that has not been
    // received before; `fraction` is the done fraction of WM_UNINST_PROGRESS (0 otherwise).
    // The window event stays unaccepted: the message goes on to default processing.
    virtual void engineMessage(UINT message, double fraction) = 0;

private:
    void onWindowMessage(KmGraphicsItem* sender, KmWindowEvent* message);
    void onResized(KmGraphicsItem* sender, KmResizeEvent* resized);

    QXWindowRole m_role;
    int m_width;
    int m_height;
    QXUninstallUI* m_ui = nullptr;
};
