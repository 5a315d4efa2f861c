#include "gui/text/edit/KmGraphicsEditText.h"

#include "gui/app/KmPainter.h"
#include "gui/text/KmCharFormat.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/KmTextLayoutEngine.h"
#include "gui/text/edit/KmInputFocusPainter.h"
#include "gui/text/edit/KmSimpleEdit.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(KmGraphicsEditText, KmGraphicsItem, kmTag("GETT"))
KM_REGISTER_CLASS(KmGraphicsEditText)

namespace {

// Wide enough for any line an edit holds (65,537 units of the widest glyphs), so the layout
// never breaks the single line.
const double kLineWidth = 1.0e9;
// Lines at least this long are drawn from their visible part only.
int g_sliceThreshold = 1024;

// Whether a run drawn in `box` can touch `clip`.
bool reaches(const KmRectF& box, const KmRectF& clip)
{
    const double slack = box.height() + 2;
    return box.left() - slack < clip.right() && clip.left() < box.right() + slack && box.top() - slack < clip.bottom()
        && clip.top() < box.bottom() + slack;
}

} // namespace

// The skin's edit face is a dark grey (about 40, 40, 44): light grey text, a white caret and
// a translucent blue selection read on it at well above 4.5:1.
const KmColor KmGraphicsEditText::kDefaultTextColor{230, 230, 230, 255};
const KmColor KmGraphicsEditText::kDefaultCaretColor{255, 255, 255, 255};
const KmColor KmGraphicsEditText::kDefaultSelectionColor{64, 140, 255, 110};

int KmGraphicsEditText::setSliceThreshold(int units)
{
    const int previous = g_sliceThreshold;
    g_sliceThreshold = units;
    return previous;
}

KmGraphicsEditText::KmGraphicsEditText(KmGraphicsItem* parent)
    : KmGraphicsItem(parent)
    , m_document(new KmTextDocument)
    , m_layout(new KmTextLayoutEngine)
{
    setName(KmString("graphicsEditText"));
    setFlag(ClipsSelf);
    setTextColor(kDefaultTextColor);
}

KmGraphicsEditText::~KmGraphicsEditText()
{
    markDying();
}

KmRectF KmGraphicsEditText::textRect() const
{
    const KmRectF own = rect();
    return KmRectF(own.x() + std::round(m_scrollOffset.x()), own.y(), kLineWidth, own.height());
}

void KmGraphicsEditText::setScrollX(double x)
{
    const double offset = std::round(x < 0 ? x : 0.0);
    if (offset == m_scrollOffset.x())
        return;
    m_scrollOffset.setX(offset);
    update();
}

void KmGraphicsEditText::caretLine(KmPointF* top, KmPointF* bottom) const
{
    if (!m_document || !m_layout)
        return;
    m_layout->caretLine(*m_document, textRect(), *top, *bottom);
}

KmRectF KmGraphicsEditText::caretRect() const
{
    if (!m_document || !m_layout)
        return KmRectF();
    KmPointF top;
    KmPointF bottom;
    caretLine(&top, &bottom);
    // A one-pixel pen off whole pixels (or under a display scale) covers up to two columns
    // and reaches half a pixel past each end; two pixels on every side hold all of it.
    constexpr double kMargin = 2;
    const double left = std::floor(std::min(top.x(), bottom.x()) - kMargin);
    const double right = std::ceil(std::max(top.x(), bottom.x()) + kMargin);
    const double upper = std::floor(std::min(top.y(), bottom.y()) - kMargin);
    const double lower = std::ceil(std::max(top.y(), bottom.y()) + kMargin);
    return KmRectF(left, upper, right - left, lower - upper);
}

void KmGraphicsEditText::updateCaret()
{
    const KmRectF area = caretRect();
    if (area.width() > 0 && area.height() > 0)
        update(area);
}

int KmGraphicsEditText::positionAt(double x) const
{
    if (!m_document || !m_layout)
        return 0;
    const KmRectF text = textRect();
    return m_layout->positionAt(*m_document, KmPointF(text.x(), text.y()), x);
}

void KmGraphicsEditText::ensureCaretVisible()
{
    if (!m_document || !m_layout)
        return;
    if (m_document->cursor().position() == 0) {
        setScrollX(0);
        return;
    }
    const KmRectF own = rect();
    const KmRectF unscrolled(own.x(), own.y(), kLineWidth, own.height());
    KmPointF top;
    KmPointF bottom;
    m_layout->caretLine(*m_document, unscrolled, top, bottom);
    // The caret's column counted from the item's left edge, without scrolling.
    const double caret = top.x() - own.x();
    // One pixel of room on each side, so the caret line itself is never clipped.
    const double right = own.width() - 2;
    double offset = std::round(m_scrollOffset.x());
    if (caret + offset > right)
        offset = right - caret;
    if (caret + offset < 1)
        offset = 1 - caret;
    // Text that got shorter pulls back in from the left rather than leaving a gap at the
    // right while some of it is scrolled out.
    KmTextCursor end(m_document.get());
    end.moveToEnd();
    KmPointF endTop;
    KmPointF endBottom;
    m_layout->cursorLine(*m_document, unscrolled, end, endTop, endBottom);
    const double textEnd = endTop.x() - own.x();
    if (textEnd + offset < right)
        offset = right - textEnd;
    setScrollX(offset);
}

KmColor KmGraphicsEditText::textColor() const
{
    KmCharFormat* format = m_document ? m_document->charFormat(0) : nullptr;
    return format ? format->font().color() : kDefaultTextColor;
}

void KmGraphicsEditText::setTextColor(const KmColor& color)
{
    KmCharFormat* format = m_document ? m_document->charFormat(0) : nullptr;
    if (!format || format->font().color() == color)
        return;
    KmFont font = format->font();
    font.setColor(color);
    format->setFont(font);
    update();
}

void KmGraphicsEditText::setCaretColor(const KmColor& color)
{
    if (m_caretColor == color)
        return;
    m_caretColor = color;
    update();
}

void KmGraphicsEditText::setSelectionColor(const KmColor& color)
{
    if (m_selectionColor == color)
        return;
    m_selectionColor = color;
    update();
}

bool KmGraphicsEditText::paintVisibleSlice(KmPainter* painter, const KmRectF& text, const KmPointF& caretTop)
{
    const KmTextDocument& doc = *m_document;
    const int length = doc.length();
    KmCharFormat* format = doc.runCount() == 1 ? doc.runCharFormat(0) : nullptr;
    if (length < g_sliceThreshold || !format)
        return false;
    const KmString all = doc.toString();
    const wchar_t* units = all.constData();
    const int caret = doc.cursor().position();
    // The caret line stands 1 pixel right of the start, and 3 (at the end) or 2 pixels left
    // of the end of the text before the caret.
    const double prefix = caret == 0 ? 0.0 : caretTop.x() - text.x() + (caret == length ? 3 : 2);
    const double caretX = text.x() + prefix;
    const KmRectF own = rect();
    double average = caret > 0 ? prefix / caret : format->measureChar(L'x').width();
    if (average < 1)
        average = 1;
    auto pairStart = [&](int position) {
        return position > 0 && position < length && units[position] >= 0xDC00 && units[position] <= 0xDFFF ? position - 1
                                                                                                         : position;
    };
    // Back from the caret until the slice reaches the left edge: its start is where the whole
    // prefix less the slice ends (the measuring's padding cancels out).
    int back = static_cast<int>((caretX - own.x()) / average * 1.5) + 16;
    int start = 0;
    double startX = text.x();
    for (int attempt = 0; attempt < 4; ++attempt) {
        start = pairStart(caret - back > 0 ? caret - back : 0);
        startX = caretX - format->measureChars(units + start, caret - start).width();
        if (start == 0 || startX <= own.x())
            break;
        back *= 2;
    }
    if (start > 0 && startX > own.x())
        return false;
    const int ahead = static_cast<int>((own.x() + own.width() - caretX) / average * 1.5) + 16;
    const int end = pairStart(caret + ahead < length ? caret + ahead : length);
    if (end > start)
        format->drawChars(*painter, KmPointF(start == 0 ? text.x() : startX, text.y()), units + start, end - start);
    return true;
}

void KmGraphicsEditText::paint(KmPainter* painter, const KmItemPaintOption*)
{
    if (!painter || !m_document || !m_layout)
        return;
    const KmRectF text = textRect();
    KmPointF top;
    KmPointF bottom;
    m_layout->caretLine(*m_document, text, top, bottom);
    // A long line is drawn from the part around the caret that can be seen: drawing (and
    // laying out) all of a 10,000-unit line for 200 pixels of it would cost every keystroke
    // time in proportion to the whole text.
    if (!paintVisibleSlice(painter, text, top)) {
        KmTextLayoutEngine::List<KmString> texts;
        KmTextLayoutEngine::List<KmRectF> rects;
        KmTextLayoutEngine::List<KmCharFormat*> formats;
        m_layout->layoutRuns(*m_document, KmPointF(text.x(), text.y()), text.width(), texts, rects, formats);
        // Runs wholly outside the clip are left out: a blink repaints a few columns, and a
        // drawn run costs the whole run whatever the clip. Glyphs may reach past their
        // advance box (overhangs, anti-aliasing), so the box is widened by its height first.
        const KmRectF clip = painter->clipBoundingRect();
        for (size_t i = 0; i < texts.size() && i < rects.size() && i < formats.size(); ++i) {
            if (formats[i] && reaches(rects[i], clip))
                formats[i]->draw(*painter, rects[i], texts[i]);
        }
    }
    if (KmInputFocusPainter* focusPainter = KmInputFocusPainter::instance())
        focusPainter->paintCaret(painter, this, top, bottom, m_caretColor);

    KmTextLayoutEngine::List<KmRectF> selection;
    m_layout->selectionRect(*m_document, text, selection);
    for (const KmRectF& area : selection)
        painter->fillRect(area, m_selectionColor);
}
