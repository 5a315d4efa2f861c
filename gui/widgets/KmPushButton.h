#pragma once

#include "gui/core/KmPointF.h"
#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmWidgetItem.h"

class KmGraphicsPixmapItem;
class KmGraphicsSimpleTextItem;
class KmSceneEvent;

// Behaviour is extended by deriving from its handler (KmPushButtonEventHandler), which the
// constructor installs.
//
// A skinned button: the background shows one image per state (normal, hover, pressed, and
// whichever others are set), and above it a content item holds an optional icon and an
// optional text, side by side or stacked. While the mouse is down the content moves by the
// press offset. A click is a KmMouseClickedEvent on eventSignals().
//
// Layout: the content fills the button. In a row, the icon sits at the content's left edge
// and the text right of it (or at the left edge without an icon), both centred vertically;
// in a column the icon sits at the top and the text under it, both centred horizontally.
// centerText instead centres a text alone.
//
// Ownership: content, icon and text are children (the icon and text of the content); they
// are held weakly, since code outside may delete them.
class KmPushButton : public KmWidgetItem {
    KM_OBJECT(KmPushButton)

public:
    // The default skin: the library's four-character button, nine-patch margins 3.
    explicit KmPushButton(KmGraphicsItem* parent = nullptr);
    ~KmPushButton() override;

    // The normal image; the button takes its size (0 x 0 for a key that does not resolve).
    void setImage(const KmString& key);
    void setImage(const char* key);
    // The image of one state (KmGraphicsFrameItem::StateIndex) on the background.
    void setStateImage(int index, const KmString& key);
    void setStateImage(int index, const char* key);

    // Shows the icon, creating it on first use, and lays icon and text out again.
    void setIcon(const KmString& key);
    void setIcon(const char* key);
    // Shows the text, creating the label on first use (and then laying it out).
    void setText(const KmString& text);
    // The label's text; empty without a label.
    KmString text() const;
    // A text alone, centred in the button: the icon is deleted for good (a later setIcon
    // makes a new one) and the label, created if needed, is centred in the content. Text
    // set later stays centred.
    void centerText();

    bool isHorizontal() const { return m_horizontal; }
    // Row (true) or column; lays icon and text out again.
    void setHorizontal(bool horizontal);
    // With both icon and text: the icon's leading gap, the gap before the text and the space
    // after it (left margins and the text's right margin in a row, top margins and the
    // text's right margin in a column).
    void setSpacing(double iconGap, double textGap, double textTrailing);
    // With both icon and text: the button's width (row) or height (column) becomes what icon,
    // text and their margins take.
    void adjustSize();

    KmGraphicsItem* content() const { return m_content.data(); }
    KmGraphicsPixmapItem* icon() const { return m_icon.data(); }
    // The text item, for its pixel size and colour; null before the first text.
    KmGraphicsSimpleTextItem* label() const { return m_label.data(); }

    const KmPointF& pressOffset() const { return m_pressOffset; }
    // How far the content moves while the mouse is down; (1, 1) by default.
    void setPressOffset(const KmPointF& offset) { m_pressOffset = offset; }
    // Whether the content is moved by the press offset now.
    bool isContentOffset() const { return m_contentOffset; }
    // Moves the content by the press offset (pressed) or back; the button's handler calls it
    // on mouse down and up.
    void offsetContent(bool pressed);

private:
    KmGraphicsPixmapItem* ensureIcon();
    KmGraphicsSimpleTextItem* ensureLabel(bool* created);
    void layoutContent();

    KmWeakPtr<KmGraphicsItem> m_content;
    KmWeakPtr<KmGraphicsPixmapItem> m_icon;
    KmWeakPtr<KmGraphicsSimpleTextItem> m_label;
    bool m_horizontal = true;
    // Set by centerText until an icon comes back.
    bool m_centered = false;
    bool m_contentOffset = false;
    KmPointF m_pressOffset{1, 1};
};
