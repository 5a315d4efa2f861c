#include "gui/widgets/KmGraphicsSimpleTextItem.h"

#include "gui/app/KmPainter.h"

KM_DEFINE_CLASS(KmGraphicsSimpleTextItem, KmGraphicsItem, kmTag("GSTM"))
KM_REGISTER_CLASS(KmGraphicsSimpleTextItem)

namespace {

// How much wider than the item's rectangle its text is laid out (see paint).
constexpr double kLineWidthTolerance = 0.01;

} // namespace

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
    // The rectangle is the measured box, and GDI+ breaks a line that is wider than its layout
    // box by any amount: a width measured as 37.333332 for a line that needs 37.3333333 puts
    // the last character on a second line. A hundredth of a pixel more is invisible and keeps
    // a measured line whole; a narrower rectangle that anchors give the item still wraps.
    KmRectF layout = rect();
    layout.setWidth(layout.width() + kLineWidthTolerance);
    painter->drawText(layout, m_text, m_font, m_alignment);
}
