#pragma once

#include "gui/app/KmColor.h"
#include "gui/app/KmFont.h"
#include "gui/core/KmString.h"
#include "gui/scene/KmGraphicsItem.h"

// One line of text in a font and colour. The rectangle is the text's measured bounding box
// (laid out at (0, 0), trailing spaces counted), so it changes with the text and the pixel
// size but not with the colour.
//
// The font starts as a copy of the process-wide default font at construction time; later
// changes of the default do not reach existing items.
class KmGraphicsSimpleTextItem : public KmGraphicsItem {
    KM_OBJECT(KmGraphicsSimpleTextItem)

public:
    explicit KmGraphicsSimpleTextItem(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    ~KmGraphicsSimpleTextItem() override;

    const KmString& text() const { return m_text; }
    // Stores the text, measures it into the rectangle and repaints.
    void setText(const KmString& text);

    const KmFont& font() const { return m_font; }
    // Takes the whole description (family, style, size, colour), measures and repaints.
    void setFont(const KmFont& font);
    double pixelSize() const { return m_font.size(); }
    // The font's size in pixels; measures and repaints.
    void setPixelSize(double size);
    const KmColor& color() const { return m_font.color(); }
    // The text's colour; repaints without measuring.
    void setColor(const KmColor& color);

    // KmPainter::Alignment, applied both horizontally and vertically within the rectangle.
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);

    void paint(KmPainter* painter, const KmItemPaintOption* option) override;

private:
    void remeasure();

    KmString m_text;
    KmFont m_font;
    int m_alignment = 0;
};
