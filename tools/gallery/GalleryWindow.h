#pragma once

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmFrameWindow.h"

class KmEvent;
class KmGraphicsSimpleTextItem;
class KmWidgetItem;

// The widget gallery's one window: a resizable frame window ("galleryWindow") that shows
// every section of GalleryRegistry in its order, one under the other, each under its heading,
// and at the bottom a text that names the last widget acted on ("lastActionText"), so that a
// person, a screen reader or a test sees what each click, key and default action did.
//
// Sizes are logical pixels; the window is kWidth x kHeight and centred when first shown.
// Every item it and its sections make has an object name.
class GalleryWindow : public KmFrameWindow {
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 560;
    // Where the sections begin, below the caption band, and their left margin.
    static constexpr double kContentTop = 44;
    static constexpr double kMargin = 20;

    GalleryWindow();
    ~GalleryWindow() override;

    // Makes clicks on `widget` (mouse, Enter, Space, default action) show in the last-action
    // text as "clicked " and the widget's object name.
    void watch(KmWidgetItem* widget);
    // Shows `text` as the last action.
    void noteAction(const KmString& text);
    KmString lastAction() const;

    // The item holding the sections.
    KmGraphicsItem* content() const { return m_content.data(); }

private:
    void buildCaption();
    void buildSections();
    void onWatchedClicked(KmGraphicsItem* item, KmEvent* event);
    void onCloseClicked(KmGraphicsItem* item, KmEvent* event);

    KmWeakPtr<KmGraphicsItem> m_content;
    KmWeakPtr<KmGraphicsSimpleTextItem> m_lastAction;
};
