#pragma once

#include <cstdint>

#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/widgets/KmGraphicsFrameItem.h"

class KmEventSignalDispatch;
class KmWidgetEventHandler;

// Base of every widget (push button, progress bar, frame window, labels, edits). A widget
// never paints itself: its look is its background, a KmGraphicsFrameItem child that fills it,
// and whatever children the subclass adds above. Its event handler, a KmWidgetEventHandler,
// turns hover, press and focus into the background's states and offers every event first to
// the widget's per-event-class signals (eventSignals), where application code connects its
// actions, a click being a KmMouseClickedEvent there.
//
// A widget takes focus on click, accepts the left button, hover events and focus, and stops
// the mouse-target and click-focus searches at itself.
//
// Ownership: the background is an ordinary child (the frame window moves it elsewhere in its
// own tree), so it is held weakly; the handler is the item's.
class KmWidgetItem : public KmGraphicsItem {
    KM_OBJECT(KmWidgetItem)

public:
    // Values of windowDrag.
    enum WindowDrag {
        // A press on this widget never drags the window.
        NoWindowDrag = 0,
        // A press on this widget drags the window.
        DragsWindow = 1,
        // Any other value leaves the decision to the widgets above; this is one.
        InheritWindowDrag = -1,
    };

    // Set on every widget. Nothing in the library reads it; it marks an item as a widget for
    // whoever looks at the flags (a debugger, a dump of the tree).
    static constexpr std::uint32_t WidgetMarker = 0x400000;

    explicit KmWidgetItem(KmGraphicsItem* parent = nullptr);
    ~KmWidgetItem() override;

    int windowDrag() const { return m_windowDrag; }
    void setWindowDrag(int windowDrag) { m_windowDrag = windowDrag; }
    // Whether a press on `item` drags the window: the first widget from `item` up through its
    // parents whose windowDrag is 0 or 1 decides; items that are not widgets are passed over;
    // without a decision the window does not move.
    static bool dragsWindow(const KmGraphicsItem* item);

    // The skin item; null only when it could not be made or was deleted by someone else.
    KmGraphicsFrameItem* background() const { return m_background.data(); }

    // The widget's handler while it is the one the widget installed (or another
    // KmWidgetEventHandler); null otherwise.
    KmWidgetEventHandler* widgetEventHandler() const;
    // Replaces the widget's handler with `handler` (owned by the widget from now on), which
    // takes over the previous widget handler's background and signals, so everything
    // connected through eventSignals stays connected. Null is ignored. The previous handler
    // is deleted (after its own handling, when it is running).
    void setWidgetEventHandler(KmWidgetEventHandler* handler);
    // The handler's per-event-class signals, created on first request; null when the widget
    // has no widget handler.
    KmEventSignalDispatch* eventSignals() override;

    bool isWidget() const override { return true; }

private:
    int m_windowDrag = NoWindowDrag;
    KmWeakPtr<KmGraphicsFrameItem> m_background;
};
