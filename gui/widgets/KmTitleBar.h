#pragma once

#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmRowPositioner.h"
#include "gui/widgets/KmImageWidget.h"
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmWidgetItem.h"

class KmEvent;
class KmFrameWindow;
class KmMouseClickedEvent;

// A drawn caption bar for a KmFrameWindow, 50 logical pixels high, across the top of the
// window: an icon ("kmgui:head.png"), the window's caption, and at the right a row of skinned
// buttons that drive the window: "minimum" (minimise), "restore" (hidden), "maximum"
// (maximise) when the window is resizable, and "closed" always. The bar, its icon and its
// caption drag the window (windowDrag 1); the buttons click.
//
// The bar follows its window: it shows the window's current caption, also one set after the
// bar was attached (KmFrameWindow::captionChanged), and "closed" asks the window to close
// through closeRequest(), as Alt+F4 does, so a window that refuses to close stays open.
//
// Attaching: a bar made with a window, or put into a frame window item, attaches to it; it
// then anchors itself to the window's left, right and top edges and builds the button row for
// it. Attaching to another window replaces the row.
//
// Ownership: icon, caption, the row and its buttons are children of the bar, held weakly; the
// window is held weakly and its signal connections never keep either alive.
class KmTitleBar : public KmWidgetItem, public KmSlotReceiver {
    KM_OBJECT(KmTitleBar)

public:
    static constexpr int kHeight = 50;
    static constexpr int kCaptionPixelSize = 18;

    explicit KmTitleBar(KmGraphicsItem* parent = nullptr, KmFrameWindow* window = nullptr);
    ~KmTitleBar() override;

    // Builds the bar for `window` (nothing when it is the window already; null only forgets
    // the window).
    void attach(KmFrameWindow* window);
    KmFrameWindow* frameWindow() const;

    KmLabel* caption() const { return m_caption.data(); }
    KmImageWidget* icon() const { return m_icon.data(); }
    KmRowPositioner* buttonList() const { return m_buttonList.data(); }
    KmPushButton* closeButton() const { return m_closeButton.data(); }
    KmPushButton* maximizeButton() const { return m_maximizeButton.data(); }
    KmPushButton* minimizeButton() const { return m_minimizeButton.data(); }
    KmPushButton* restoreButton() const { return m_restoreButton.data(); }

protected:
    // A new parent that is a frame window attaches the bar to it.
    void itemChanged(int change, const KmVariant& newValue, const KmVariant& oldValue) override;

private:
    KmPushButton* addButton(const char* name, const char* normal, const char* hover, const char* pressed);
    void onButtonClicked(KmGraphicsItem* item, KmMouseClickedEvent* event);
    void onCaptionChanged(KmFrameWindow* window);

    KmWeakPtr<KmLabel> m_caption;
    KmWeakPtr<KmImageWidget> m_icon;
    KmWeakPtr<KmRowPositioner> m_buttonList;
    KmWeakPtr<KmPushButton> m_closeButton;
    KmWeakPtr<KmPushButton> m_maximizeButton;
    KmWeakPtr<KmPushButton> m_minimizeButton;
    KmWeakPtr<KmPushButton> m_restoreButton;
    // The frame window's widget part (its other bases share no weak pointer).
    KmWeakPtr<KmWidgetItem> m_frameWindow;
};
