/*
 * Measuring and drawing each narrow down to one function: the character and unit-array forms build
 * a KmString and pass it to measure or draw, which hand m_font to KmFont or the painter. These
 * calls are virtual, so overriding measure also changes the rectangle drawChars uses. Revisions
 * come from one counter shared by the whole process.
 */
#include "gui/text/KmCharFormat.h"

#include "gui/app/KmPainter.h"

KM_DEFINE_CLASS(KmCharFormat, KmRttiObject, kmTag("CFMT"))
KM_REGISTER_CLASS(KmCharFormat)

namespace {
unsigned g_lastRevision = 0;
} // namespace

unsigned KmCharFormat::nextRevision()
{
    // Zero is what an empty layout cache holds, so it is never handed out.
    if (++g_lastRevision == 0)
        ++g_lastRevision;
    return g_lastRevision;
}

KmCharFormat::KmCharFormat()
    : m_font(KmFont::defaultFont())
    , m_revision(nextRevision())
{
}

KmCharFormat::KmCharFormat(const KmFont& font)
    : m_font(font)
    , m_revision(nextRevision())
{
}

void KmCharFormat::setFont(const KmFont& font)
{
    m_font = font;
    // A new number is taken even when the same font is set again, so remembered measurements are
    // dropped without comparing fonts.
    m_revision = nextRevision();
}

KmSizeF KmCharFormat::measure(const KmString& text) const
{
    const KmRectF box = KmFont::measure(m_font, text);
    return KmSizeF(box.width(), box.height());
}

KmSizeF KmCharFormat::measureChars(const wchar_t* units, int count) const
{
    // Null or non-positive input is measured as an empty string, so the result is whatever measure
    // gives for no text.
    if (!units || count <= 0)
        return measure(KmString());
    return measure(KmString(units, count));
}

KmSizeF KmCharFormat::measureChar(wchar_t unit) const
{
    return measureChars(&unit, 1);
}

void KmCharFormat::draw(KmPainter& painter, const KmRectF& rect, const KmString& text) const
{
    if (rect.isEmpty())
        return;
    painter.drawText(rect, text, m_font);
}

void KmCharFormat::drawChars(KmPainter& painter, const KmPointF& position, const wchar_t* units,
                             int count) const
{
    if (!units || count <= 0)
        return;
    const KmString text(units, count);
    draw(painter, KmRectF(position, measure(text)), text);
}

void KmCharFormat::drawChar(KmPainter& painter, const KmPointF& position, wchar_t unit) const
{
    drawChars(painter, position, &unit, 1);
}
