#include "gui/widgets/KmGraphicsSimpleTextItem.h"

#include "gui/app/KmPainter.h"

KM_DEFINE_CLASS(KmGraphicsSimpleTextItem, KmGraphicsItem, kmTag("GSTM"))
KM_REGISTER_CLASS(KmGraphicsSimpleTextItem)

KmGraphicsSimpleTextItem::KmGraphicsSimpleTextItem(KmGraphicsItem* parent, KmGraphicsScene* scene)
    : KmGraphicsItem(parent, scene)
{
}

KmGraphicsSimpleTextItem::~KmGraphicsSimpleTextItem()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

void KmGraphicsSimpleTextItem::setText(const KmString& text)
{
    m_text = text;
    remeasure();
}

void KmGraphicsSimpleTextItem::setFont(const KmFont& font)
{
    m_font = font;
    remeasure();
}

void KmGraphicsSimpleTextItem::setPixelSize(double size)
{
    m_font.setSize(size);
    remeasure();
}

void KmGraphicsSimpleTextItem::setColor(const KmColor& color)
{
    if (color == m_font.color())
        return;
    m_font.setColor(color);
    update();
}

void KmGraphicsSimpleTextItem::setAlignment(int alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void KmGraphicsSimpleTextItem::remeasure()
{
    // The old area is repainted by setRect when the size changes; a text of the same size
    // still needs its new glyphs drawn.
    setRect(KmFont::measure(m_font, m_text));
    update();
}

void KmGraphicsSimpleTextItem::paint(KmPainter* painter, const KmItemPaintOption*)
{
    if (!painter || m_text.isEmpty() || !(width() > 0) || !(height() > 0))
        return;
    painter->drawText(rect(), m_text, m_font, m_alignment);
}
