#pragma once

#include <memory>

#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmMargins.h"
#include "gui/widgets/KmWidgetItem.h"

// One line of text centred in a widget whose size follows the text: the text's measured size
// plus the text margins (2 logical pixels on each side). The label follows every change of
// the text's size, a new pixel size or font set on textItem() included.
//
// A label takes no input: it never takes focus, accepts no mouse button and stops no search,
// so a press on it goes to whatever lies below it. Its windowDrag is the widget default (0);
// a title bar sets its caption's to 1.
//
// Ownership: the text item is a child, held weakly (code outside may delete it); the watch
// that follows its size is the label's own.
class KmLabel : public KmWidgetItem {
    KM_OBJECT(KmLabel)

public:
    explicit KmLabel(KmGraphicsItem* parent = nullptr);
    ~KmLabel() override;

    // Sets the text and resizes the label to it.
    void setText(const KmString& text);
    KmString text() const;
    // The text item, for its pixel size and colour; null only when it could not be made or
    // was deleted by someone else.
    KmGraphicsSimpleTextItem* textItem() const { return m_textItem.data(); }
    const KmMargins& textMargins() const { return m_textMargins; }

    // The label's size becomes the text's plus the margins; the text stays centred.
    void adjustSize();

private:
    class TextWatch;

    KmWeakPtr<KmGraphicsSimpleTextItem> m_textItem;
    KmMargins m_textMargins{2, 2, 2, 2};
    std::unique_ptr<TextWatch> m_textWatch;
    // Set while adjustSize resizes the label: the text is re-centred then, which is no
    // change of its size.
    bool m_adjusting = false;
};
