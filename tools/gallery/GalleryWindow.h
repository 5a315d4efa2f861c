#pragma once

#include <memory>
#include <vector>

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmFrameWindow.h"

#include "tools/gallery/GalleryReceiver.h"

class KmEvent;
class KmLabel;
class KmMetaClass;
class KmWidgetItem;

// The widget gallery's one window: a resizable frame window ("galleryWindow") with a title
// bar that shows every section of GalleryRegistry in its order, one under the other, each
// under its heading,
// and at the bottom a text that names the last widget acted on ("lastActionText"), so that a
// person, a screen reader or a test sees what each click, key and default action did.
//
// Sizes are logical pixels; the window is kWidth x kHeight and centred when first shown.
// Every item it and its sections make has an object name.
class GalleryWindow : public KmFrameWindow {
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 660;
    // Where the sections begin, below the title bar, and their left margin.
    static constexpr double kContentTop = 58;
    static constexpr double kMargin = 20;

    GalleryWindow();
    ~GalleryWindow() override;

    // Makes clicks on `widget` (mouse, Enter, Space, default action) show in the last-action
    // text as "clicked " and the widget's object name.
    void watch(KmWidgetItem* widget);
    // Shows `text` as the last action.
    void noteAction(const KmString& text);
    KmString lastAction() const;
    // Runs `callback` on every event of `eventClass` that reaches `item`'s signals, for as
    // long as the window lives; false when the item has no signals.
    bool listen(KmGraphicsItem* item, const KmMetaClass* eventClass, GalleryReceiver::Callback callback);
    // The first item named `name` in any of the window's layers, or null.
    KmGraphicsItem* findItem(const KmString& name) const;

    // The item holding the sections.
    KmGraphicsItem* content() const { return m_content.data(); }

private:
    void buildFrame();
    void buildSections();
    void onWatchedClicked(KmGraphicsItem* item, KmEvent* event);

    KmWeakPtr<KmGraphicsItem> m_content;
    KmWeakPtr<KmLabel> m_lastAction;
    std::vector<std::unique_ptr<GalleryReceiver>> m_receivers;
};
