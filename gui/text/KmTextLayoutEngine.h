#pragma once

#include "gui/app/KmForward.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSizeF.h"
#include "gui/core/KmString.h"
#include "gui/text/KmForward.h"

#include <map>
#include <vector>

// Lays a document's runs out, finds the position under an x coordinate, and gives the caret
// line and the selection rectangle. Coordinates are pixels in whatever space the caller's
// rectangle and origin are in.
//
// Lines break only between runs: a run goes on the current line, and once the line's x has
// passed the available width the next run starts a new line.
//
// Measurements of a run's prefixes are remembered until the document or a run's format
// changes (KmTextDocument::revision, KmCharFormat::revision), so that repeated hit tests and
// caret lines over an unchanged text (a drag-selection, a blinking caret) measure nothing
// again; a hit test measures only the prefixes its binary search visits.
class KmTextLayoutEngine : public KmRttiObject {
    KM_OBJECT(KmTextLayoutEngine)
public:
    // The dirty bits of `flags`, kept for the edit controls that mark their layout.
    enum DirtyBit {
        DirtyLayout = 1,
        DirtyCaret = 2,
        DirtySelection = 4,
        DirtyAll = 7,
    };

    template <class T>
    using List = std::vector<T, KmPoolAllocator<T>>;

    KmTextLayoutEngine() = default;
    ~KmTextLayoutEngine() override = default;

    unsigned flags() const { return m_flags; }
    void markDirty(unsigned mask) { m_flags |= mask & DirtyAll; }
    // Clears the dirty bits set in `mask`; always true.
    virtual bool clearDirty(unsigned mask);

    const KmRectF& layoutRect() const { return m_layoutRect; }
    void setLayoutRect(const KmRectF& rect) { m_layoutRect = rect; }

    // The selection between the document's caret and anchor, as rectangles appended to
    // `out`; nothing when the selection is empty.
    virtual void selectionRect(const KmTextDocument& document, const KmRectF& rect, List<KmRectF>& out);
    // The caret line of the document's caret cursor in `rect`.
    virtual void caretLine(const KmTextDocument& document, const KmRectF& rect, KmPointF& top,
                           KmPointF& bottom);
    // Each run with text, in order: its text, its rectangle and its format, starting at
    // `origin` and breaking lines past `width`. True when any run was laid out.
    virtual bool layoutRuns(const KmTextDocument& document, const KmPointF& origin, double width,
                            List<KmString>& texts, List<KmRectF>& rects, List<KmCharFormat*>& formats);
    // The position under `x` when the text starts at `origin`: the first character whose
    // right end reaches `x`, where a run's characters are measured from the run's start and
    // the run lies after the runs before it on one line (its prefix's width, plus 1, minus 2,
    // from the run's x); the length when none does. Never a position inside a surrogate pair.
    virtual int positionAt(const KmTextDocument& document, const KmPointF& origin, double x);
    // The layout rectangle united with every run's rectangle laid out in it.
    virtual KmRectF boundingRect(const KmTextDocument& document);
    // The caret line of `cursor` in `rect`: from `top` to `bottom`, one or two pixels left of
    // the end of the text before the cursor (at rect's x + 1 at the very start).
    virtual void cursorLine(const KmTextDocument& document, const KmRectF& rect, const KmTextCursor& cursor,
                            KmPointF& top, KmPointF& bottom);

    // How many measurements the engine has asked its formats for since it was made; for the
    // tests and benchmarks that check measuring stays incremental.
    long long measureCount() const { return m_measureCount; }

private:
    // The size of the first `units` units of run `run`, remembered.
    KmSizeF prefixSize(const KmTextDocument& document, int run, int units);
    void validate(const KmTextDocument& document);

    struct RunCache {
        const KmCharFormat* format = nullptr;
        unsigned formatRevision = 0;
        std::map<int, KmSizeF, std::less<int>, KmPoolAllocator<std::pair<const int, KmSizeF>>> sizes;
    };

    unsigned m_flags = 0;
    KmRectF m_layoutRect;
    const KmTextDocument* m_cachedDocument = nullptr;
    unsigned m_cachedRevision = 0;
    List<RunCache> m_runCaches;
    long long m_measureCount = 0;
};
