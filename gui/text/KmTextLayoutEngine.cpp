#include "gui/text/KmTextLayoutEngine.h"

#include "gui/core/KmMath.h"
#include "gui/text/KmCharFormat.h"
#include "gui/text/KmTextCursor.h"
#include "gui/text/KmTextDocument.h"

#include <cmath>

KM_DEFINE_CLASS(KmTextLayoutEngine, KmRttiObject, kmTag("TLEE"))
KM_REGISTER_CLASS(KmTextLayoutEngine)

bool KmTextLayoutEngine::clearDirty(unsigned mask)
{
    m_flags &= ~(mask & DirtyAll);
    return true;
}

void KmTextLayoutEngine::validate(const KmTextDocument& document)
{
    if (&document != m_cachedDocument || document.revision() != m_cachedRevision) {
        m_runCaches.clear();
        m_cachedDocument = &document;
        m_cachedRevision = document.revision();
    }
    m_runCaches.resize(size_t(document.runCount()));
    for (int run = 0; run < document.runCount(); ++run) {
        RunCache& cache = m_runCaches[size_t(run)];
        const KmCharFormat* format = document.runCharFormat(run);
        const unsigned revision = format ? format->revision() : 0;
        if (cache.format != format || cache.formatRevision != revision) {
            cache.sizes.clear();
            cache.format = format;
            cache.formatRevision = revision;
        }
    }
}

KmSizeF KmTextLayoutEngine::prefixSize(const KmTextDocument& document, int run, int units)
{
    RunCache& cache = m_runCaches[size_t(run)];
    const auto found = cache.sizes.find(units);
    if (found != cache.sizes.end())
        return found->second;
    KmSizeF size;
    if (cache.format) {
        size = cache.format->measure(document.mid(document.runStart(run), units));
        ++m_measureCount;
    }
    cache.sizes.emplace(units, size);
    return size;
}

bool KmTextLayoutEngine::layoutRuns(const KmTextDocument& document, const KmPointF& origin, double width,
                                    List<KmString>& texts, List<KmRectF>& rects, List<KmCharFormat*>& formats)
{
    validate(document);
    double x = origin.x();
    double y = origin.y();
    bool laidOut = false;
    for (int run = 0; run < document.runCount(); ++run) {
        const int start = document.runStart(run);
        const int units = document.runEnd(run) - start;
        if (units <= 0)
            continue;
        const KmSizeF size = prefixSize(document, run, units);
        texts.push_back(document.mid(start, units));
        rects.push_back(KmRectF(x, y, size.width(), size.height()));
        formats.push_back(document.runCharFormat(run));
        laidOut = true;
        x += size.width();
        // The width is compared with the absolute x, so a layout that does not start at x = 0
        // breaks its lines that much earlier.
        if (width < x) {
            y += size.height();
            x = origin.x();
        }
    }
    return laidOut;
}

int KmTextLayoutEngine::positionAt(const KmTextDocument& document, const KmPointF& origin, double x)
{
    validate(document);
    double runX = origin.x();
    for (int run = 0; run < document.runCount(); ++run) {
        const int start = document.runStart(run);
        const int units = document.runEnd(run) - start;
        if (units <= 0)
            continue;
        // Whether the character ending `end` units into the run reaches x. The measured width
        // only grows with the prefix, so the first character that reaches x is found by a
        // binary search over the characters' ends instead of measuring every prefix.
        const auto reaches = [&](int end) {
            return runX + 1.0 + prefixSize(document, run, end).width() - 2.0 >= x;
        };
        if (!reaches(units)) {
            runX += prefixSize(document, run, units).width();
            continue;
        }
        // Only character ends are candidates: never the middle of a pair. high always is one;
        // low is moved onto one, so a middle inside a pair can step back to the pair's start
        // without going below low.
        int low = 1;
        int high = units;
        while (low < high) {
            if (document.isInsidePair(start + low))
                ++low;
            if (low >= high)
                break;
            int middle = low + (high - low) / 2;
            if (document.isInsidePair(start + middle))
                --middle;
            if (reaches(middle))
                high = middle;
            else
                low = middle + 1;
        }
        return document.previousPosition(start + high);
    }
    return document.length();
}

void KmTextLayoutEngine::cursorLine(const KmTextDocument& document, const KmRectF& rect,
                                    const KmTextCursor& cursor, KmPointF& top, KmPointF& bottom)
{
    validate(document);
    top = KmPointF(kmRound(rect.x()), kmRound(rect.y()));
    bottom = KmPointF(kmRound(rect.x()), kmRound(rect.y() + rect.height()));
    int position = cursor.position();
    if (position > document.length())
        position = document.length();
    if (document.length() == 0 || position <= 0) {
        top.setX(top.x() + 1);
        bottom.setX(bottom.x() + 1);
        return;
    }
    double x = rect.x();
    double y = rect.y();
    for (int run = 0; run < document.runCount(); ++run) {
        const int start = document.runStart(run);
        const int end = document.runEnd(run);
        if (start > position)
            break;
        const int part = (end < position ? end : position) - start;
        const KmSizeF size = prefixSize(document, run, part);
        if (start + part == position) {
            top = KmPointF(x + size.width(), y);
            bottom = KmPointF(x + size.width(), y + size.height());
            break;
        }
        x += size.width();
        if (rect.width() < x) {
            y += size.height();
            x = rect.x();
        }
    }
    const double back = position == document.length() ? 3.0 : 2.0;
    top.setX(top.x() - back);
    bottom.setX(bottom.x() - back);
}

void KmTextLayoutEngine::caretLine(const KmTextDocument& document, const KmRectF& rect, KmPointF& top,
                                   KmPointF& bottom)
{
    cursorLine(document, rect, document.cursor(), top, bottom);
}

void KmTextLayoutEngine::selectionRect(const KmTextDocument& document, const KmRectF& rect,
                                       List<KmRectF>& out)
{
    if (!document.hasSelection())
        return;
    KmPointF caretTop;
    KmPointF caretBottom;
    KmPointF anchorTop;
    KmPointF anchorBottom;
    cursorLine(document, rect, document.cursor(), caretTop, caretBottom);
    cursorLine(document, rect, document.anchor(), anchorTop, anchorBottom);
    const bool caretLeft = caretTop.x() <= anchorTop.x();
    const KmPointF& leftTop = caretLeft ? caretTop : anchorTop;
    const KmPointF& rightTop = caretLeft ? anchorTop : caretTop;
    const KmPointF& rightBottom = caretLeft ? anchorBottom : caretBottom;
    out.push_back(KmRectF(leftTop.x(), leftTop.y(), rightTop.x() - leftTop.x() + 1.0,
                          rightBottom.y() - rightTop.y() + 1.0));
}

KmRectF KmTextLayoutEngine::boundingRect(const KmTextDocument& document)
{
    List<KmString> texts;
    List<KmRectF> rects;
    List<KmCharFormat*> formats;
    KmRectF bounds = m_layoutRect;
    layoutRuns(document, KmPointF(m_layoutRect.x(), m_layoutRect.y()), m_layoutRect.width(), texts, rects,
               formats);
    for (const KmRectF& rect : rects)
        bounds = bounds.united(rect);
    return bounds;
}
