#pragma once

#include "gui/app/KmColor.h"
#include "gui/core/KmPointF.h"
#include "gui/scene/KmGraphicsItem.h"

#include <memory>

class KmTextDocument;
class KmTextLayoutEngine;

// The text of a single-line edit box: an item that owns the document and its layout
// engine, and draws the text runs, the caret (through the process's focus painter, so it
// blinks) and the selection, clipped to itself.
//
// The text is laid out on one line from the item's top left corner, shifted by the
// horizontal scroll offset (never positive, whole pixels), which keeps the caret inside the
// item. Coordinates are the item's own, in logical pixels.
//
// Colours: the text colour is that of the document's default character format; the caret
// and the selection have colours of their own. The defaults read on the library's dark edit
// skin.
class KmGraphicsEditText : public KmGraphicsItem {
    KM_OBJECT(KmGraphicsEditText)

public:
    static const KmColor kDefaultTextColor;
    static const KmColor kDefaultCaretColor;
    static const KmColor kDefaultSelectionColor;

    explicit KmGraphicsEditText(KmGraphicsItem* parent = nullptr);
    ~KmGraphicsEditText() override;

    KmTextDocument* document() const { return m_document.get(); }
    KmTextLayoutEngine* layout() const { return m_layout.get(); }

    const KmPointF& scrollOffset() const { return m_scrollOffset; }
    // Clamped to 0 or less and rounded to whole pixels; repaints on change.
    void setScrollX(double x);
    // Sets the offset so that the caret lies inside the item: 0 with the caret at 0, and
    // never more empty space right of the text than the caret needs.
    void ensureCaretVisible();

    // The caret line in item coordinates, scroll offset included.
    void caretLine(KmPointF* top, KmPointF* bottom) const;
    // The rectangle (item coordinates) that holds every pixel the caret line can touch, its
    // anti-aliased edges included; empty without a document.
    KmRectF caretRect() const;
    // Repaints the caret's rectangle only: a blink changes nothing else, and repainting the
    // whole box would draw every skin image under it again.
    void updateCaret();
    // The position under the item-local x coordinate (scroll offset taken off).
    int positionAt(double x) const;

    KmColor textColor() const;
    void setTextColor(const KmColor& color);
    const KmColor& caretColor() const { return m_caretColor; }
    void setCaretColor(const KmColor& color);
    const KmColor& selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const KmColor& color);

    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

    // Lines of at least this many units (1024 unless changed) are drawn from the part that
    // can be seen only; returns the previous value. For tests that compare both ways.
    static int setSliceThreshold(int units);

private:
    // The rectangle the text is laid out in: the item's, moved by the scroll offset and as
    // wide as a line needs (a single-line edit never breaks its text).
    KmRectF textRect() const;
    // Draws only the characters of a long single-run line that can be seen, placed from the
    // caret; false (nothing drawn) when the line is short or that is not possible.
    bool paintVisibleSlice(KmPainter* painter, const KmRectF& text, const KmPointF& caretTop);

    std::unique_ptr<KmTextDocument> m_document;
    std::unique_ptr<KmTextLayoutEngine> m_layout;
    KmPointF m_scrollOffset;
    KmColor m_caretColor = kDefaultCaretColor;
    KmColor m_selectionColor = kDefaultSelectionColor;
};
