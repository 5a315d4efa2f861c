/*
 * Places and sizes one item from lines of its parent and siblings, and keeps it there as they
 * change. The setters check and store a target, count the reference so that the target is watched,
 * then run a layout pass; itemChanged runs the same passes when a watched item changes. A fill
 * overrides centerIn, and either overrides the single lines. The passes share the offsets, a
 * nesting guard against loops, and m_applying, which mutes the item's echo of its own update.
 * Setting geometry can delete the item and this object, so each pass checks a weak pointer before
 * touching members again.
 */
#include "gui/scene/KmAnchors.h"

#include <cmath>

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmMath.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/scene/KmGraphicsItem.h"

namespace {

// Half of a width or height as anchors count it: an odd whole part rounds up.
double half(double extent)
{
    const double whole = std::trunc(extent);
    // Only the whole part decides odd or even, but the fraction stays in the result: 5 gives 3,
    // 4.5 gives 2.25 and 5.5 gives 3.25.
    const long long integral = static_cast<long long>(whole);
    return (integral % 2 == 0) ? extent / 2 : (extent + 1) / 2;
}

bool isHorizontal(KmAnchorLine::Line line)
{
    return line == KmAnchorLine::Left || line == KmAnchorLine::Right || line == KmAnchorLine::HCenter;
}

// Baseline counts as a vertical line, so a top edge may be anchored to a target's baseline, and a
// baseline to a target's top.
bool isVertical(KmAnchorLine::Line line)
{
    return line == KmAnchorLine::Top || line == KmAnchorLine::Bottom || line == KmAnchorLine::VCenter
        || line == KmAnchorLine::Baseline;
}

// A line's position relative to its own item (what it is when the item is the parent).
double relativePosition(const KmGraphicsItem* item, KmAnchorLine::Line line)
{
    const KmRectF r = item->rect();
    switch (line) {
    case KmAnchorLine::Left:
    case KmAnchorLine::Top:
        return 0;
    case KmAnchorLine::Right:
        return r.width();
    case KmAnchorLine::Bottom:
        return r.height();
    case KmAnchorLine::HCenter:
        return half(r.width());
    case KmAnchorLine::VCenter:
        return half(r.height());
    case KmAnchorLine::Baseline:
        return item->baselineOffset();
    default:
        return 0;
    }
}

// A line's position in its item's parent's coordinates.
double absolutePosition(const KmGraphicsItem* item, KmAnchorLine::Line line)
{
    const double origin = isHorizontal(line) ? item->x() : item->y();
    return origin + relativePosition(item, line);
}

} // namespace

// This watch on the own item has no entry in m_dependencies, which is why removeDependency makes
// an exception for it.
KmAnchors::KmAnchors(KmGraphicsItem* item)
    : KmItemChangeListener(Geometry | Destroyed | Position)
    , m_item(item)
{
    // The anchors follow changes of their own item's size too.
    watch(item);
}

KmAnchors::~KmAnchors()
{
    unwatchAll();
}

// ---- Lines -----------------------------------------------------------------------------

void KmAnchors::setLeft(const KmAnchorLine& line) { setLine(KmAnchorLine::Left, line); }
void KmAnchors::setRight(const KmAnchorLine& line) { setLine(KmAnchorLine::Right, line); }
void KmAnchors::setHorizontalCenter(const KmAnchorLine& line) { setLine(KmAnchorLine::HCenter, line); }
void KmAnchors::setTop(const KmAnchorLine& line) { setLine(KmAnchorLine::Top, line); }
void KmAnchors::setBottom(const KmAnchorLine& line) { setLine(KmAnchorLine::Bottom, line); }
void KmAnchors::setVerticalCenter(const KmAnchorLine& line) { setLine(KmAnchorLine::VCenter, line); }
void KmAnchors::setBaseline(const KmAnchorLine& line) { setLine(KmAnchorLine::Baseline, line); }

namespace {
// The result indexes m_lines, and lineOfIndex in clearReferencesTo lists the lines in the same
// order, so the two must change together. A value that is not exactly one line gives -1, which
// setLine ignores without a report.
int indexOf(KmAnchorLine::Line line)
{
    switch (line) {
    case KmAnchorLine::Left:
        return 0;
    case KmAnchorLine::Right:
        return 1;
    case KmAnchorLine::Top:
        return 2;
    case KmAnchorLine::Bottom:
        return 3;
    case KmAnchorLine::VCenter:
        return 4;
    case KmAnchorLine::HCenter:
        return 5;
    case KmAnchorLine::Baseline:
        return 6;
    default:
        return -1;
    }
}
} // namespace

void KmAnchors::report(const char* text) const
{
    KmDebugMessage() << (m_item ? m_item->name() : KmString()) << text << "\n";
}

bool KmAnchors::isParentOrSibling(const KmGraphicsItem* target) const
{
    if (!target || !m_item)
        return false;
    // Two items without a parent count as siblings. An item also passes as its own sibling, so
    // callers have to test for self separately.
    return target == m_item->parentItem() || target->parentItem() == m_item->parentItem();
}

bool KmAnchors::checkTarget(KmAnchorLine::Line which, const KmAnchorLine& target) const
{
    if (!target.item()) {
        report("Cannot anchor to a null item.");
        return false;
    }
    if (isHorizontal(which) && !isHorizontal(target.line())) {
        report("Cannot anchor a horizontal edge to a vertical edge.");
        return false;
    }
    if (isVertical(which) && !isVertical(target.line())) {
        report("Cannot anchor a vertical edge to a horizontal edge.");
        return false;
    }
    if (!isParentOrSibling(target.item())) {
        report("Cannot anchor to an item that isn't a parent or sibling.");
        return false;
    }
    if (target.item() == m_item) {
        report("Cannot anchor item to self.");
        return false;
    }
    return true;
}

void KmAnchors::setLine(KmAnchorLine::Line which, const KmAnchorLine& target)
{
    const int index = indexOf(which);
    // Setting the same line again causes no layout. An empty line given in place of a set one is
    // refused by checkTarget, so a single line can't be removed this way.
    if (index < 0 || target == m_lines[index])
        return;
    if (!checkTarget(which, target))
        return;
    // The combination is tried on a copy, so a refused one leaves the anchors as they were. Two
    // lines on an axis already fix both size and position: with left and hcenter set, right is
    // refused.
    const std::uint32_t used = m_usedAnchors | which;
    const std::uint32_t horizontal = KmAnchorLine::Left | KmAnchorLine::Right | KmAnchorLine::HCenter;
    const std::uint32_t vertical = KmAnchorLine::Top | KmAnchorLine::Bottom | KmAnchorLine::VCenter;
    if ((used & horizontal) == horizontal) {
        report("Cannot specify left, right, and hcenter anchors.");
        return;
    }
    if ((used & vertical) == vertical) {
        report("Cannot specify top, bottom, and vcenter anchors.");
        return;
    }
    // A baseline fixes y by itself and gives no height, so it is kept apart from the three other
    // vertical lines. updateVertical relies on this when it looks at the baseline last.
    if ((used & KmAnchorLine::Baseline) && (used & vertical)) {
        report("Baseline anchor cannot be used in conjunction with top, bottom, or vcenter anchors.");
        return;
    }
    m_usedAnchors = used;
    // The new reference is counted before the old one is dropped: re-targeting to another
    // line of the same item must not stop watching that item in between.
    KmGraphicsItem* const previous = m_lines[index].item();
    m_lines[index] = target;
    addDependency(target.item());
    removeDependency(previous);
    if (isHorizontal(which))
        updateHorizontal();
    else
        updateVertical();
}

// Forgets the targets but keeps the offsets. No layout runs, so the item stays where the last pass
// put it. Each slot is emptied before its reference is dropped, so no slot still names an item
// whose count has gone.
void KmAnchors::clear()
{
    for (KmAnchorLine& line : m_lines) {
        KmGraphicsItem* const previous = line.item();
        line = KmAnchorLine();
        removeDependency(previous);
    }
    m_usedAnchors = 0;
    KmGraphicsItem* const fill = m_fill;
    KmGraphicsItem* const centerIn = m_centerIn;
    m_fill = nullptr;
    m_centerIn = nullptr;
    removeDependency(fill);
    removeDependency(centerIn);
}

void KmAnchors::setFill(KmGraphicsItem* item)
{
    // Null is a valid argument and removes the fill. updateFill then does nothing: the item keeps
    // its last geometry, and lines set earlier take effect again only at their next update.
    if (item == m_fill)
        return;
    if (item && item == m_item) {
        report("Cannot anchor item to self.");
        return;
    }
    if (item && !isParentOrSibling(item)) {
        report("Cannot anchor to an item that isn't a parent or sibling.");
        return;
    }
    KmGraphicsItem* const previous = m_fill;
    m_fill = item;
    addDependency(item);
    removeDependency(previous);
    updateFill();
}

// While a fill is set, the new target is stored and watched but moves nothing, because
// updateCenterIn stops when m_fill is set.
void KmAnchors::setCenterIn(KmGraphicsItem* item)
{
    if (item == m_centerIn)
        return;
    if (item && item == m_item) {
        report("Cannot anchor item to self.");
        return;
    }
    if (item && !isParentOrSibling(item)) {
        report("Cannot anchor to an item that isn't a parent or sibling.");
        return;
    }
    KmGraphicsItem* const previous = m_centerIn;
    m_centerIn = item;
    addDependency(item);
    removeDependency(previous);
    updateCenterIn();
}

// Lines, fill and centerIn are counted together: left and right on the same item give 2, and an
// item not referred to gives 0.
int KmAnchors::dependencyCount(KmGraphicsItem* item) const
{
    return m_dependencies.value(item, 0);
}

void KmAnchors::addDependency(KmGraphicsItem* target)
{
    if (!target)
        return;
    // Only the first reference starts a watch; further ones just raise the count, so an item used
    // by several lines is watched once.
    int* count = m_dependencies.find(target);
    if (count) {
        ++*count;
        return;
    }
    m_dependencies.insert(target, 1);
    watch(target);
}

void KmAnchors::removeDependency(KmGraphicsItem* target)
{
    // A null or uncounted target is ignored, which lets callers pass the previous target of a slot
    // without checking whether it had one.
    if (!target)
        return;
    int* count = m_dependencies.find(target);
    if (!count)
        return;
    if (--*count > 0)
        return;
    m_dependencies.remove(target);
    // The own item stays watched whatever the lines say.
    if (target != m_item)
        unwatch(target);
}

void KmAnchors::clearReferencesTo(KmGraphicsItem* target)
{
    static const KmAnchorLine::Line lineOfIndex[LineCount] = {
        KmAnchorLine::Left,    KmAnchorLine::Right,   KmAnchorLine::Top,     KmAnchorLine::Bottom,
        KmAnchorLine::VCenter, KmAnchorLine::HCenter, KmAnchorLine::Baseline,
    };
    for (int i = 0; i < LineCount; ++i) {
        if (m_lines[i].item() == target) {
            m_lines[i] = KmAnchorLine();
            // The bit goes together with the line; otherwise the passes would still choose their
            // branch by an anchor that has no target.
            m_usedAnchors &= ~std::uint32_t(lineOfIndex[i]);
        }
    }
    if (m_fill == target)
        m_fill = nullptr;
    if (m_centerIn == target)
        m_centerIn = nullptr;
    // The whole count goes at once, however many slots referred to the target, since all of them
    // have just been emptied.
    m_dependencies.remove(target);
}

// ---- Offsets ---------------------------------------------------------------------------

void KmAnchors::setLeftMargin(double value) { setOffset(LeftMargin, value); }
void KmAnchors::setRightMargin(double value) { setOffset(RightMargin, value); }
void KmAnchors::setTopMargin(double value) { setOffset(TopMargin, value); }
void KmAnchors::setBottomMargin(double value) { setOffset(BottomMargin, value); }
void KmAnchors::setHorizontalCenterOffset(double value) { setOffset(HorizontalCenterOffset, value); }
void KmAnchors::setVerticalCenterOffset(double value) { setOffset(VerticalCenterOffset, value); }
void KmAnchors::setBaselineOffset(double value) { setOffset(BaselineOffset, value); }

void KmAnchors::setOffset(Offset which, double value)
{
    if (m_offsets[which] == value)
        return;
    // Stored even when it has no effect yet. A margin changed while only centerIn is set leads to
    // updateHorizontal or updateVertical, which return at once; the value is used when lines or a
    // fill apply later.
    m_offsets[which] = value;
    const bool horizontal = which == LeftMargin || which == RightMargin || which == HorizontalCenterOffset;
    // Center offsets re-run centerIn, and the other offsets re-run the fill. If the matching one
    // isn't set, the lines of the offset's own axis are laid out instead.
    if (which == HorizontalCenterOffset || which == VerticalCenterOffset) {
        if (m_centerIn) {
            updateCenterIn();
            return;
        }
    } else if (m_fill) {
        updateFill();
        return;
    }
    if (horizontal)
        updateHorizontal();
    else
        updateVertical();
}

void KmAnchors::setMargins(double value)
{
    // A margin follows the common value if it is 0 or still equals the old common value. With an
    // old value of 4 and the left margin at 10, setting 8 makes right, top and bottom 8 (if they
    // were 4 or 0) and leaves left at 10.
    const double old = m_offsets[Margins];
    if (value == old)
        return;
    KmWeakPtr<KmRttiObject> item(m_item);
    // Each through its own setter, so each may lay the item out; a margin set on its own
    // keeps its value.
    if (m_offsets[RightMargin] == 0 || m_offsets[RightMargin] == old)
        setRightMargin(value);
    // The setter may have led to the deletion of the item and of this object, so no member may be
    // read before this check. The same holds after each setter below.
    if (!item)
        return;
    if (m_offsets[LeftMargin] == 0 || m_offsets[LeftMargin] == old)
        setLeftMargin(value);
    if (!item)
        return;
    if (m_offsets[TopMargin] == 0 || m_offsets[TopMargin] == old)
        setTopMargin(value);
    if (!item)
        return;
    if (m_offsets[BottomMargin] == 0 || m_offsets[BottomMargin] == old)
        setBottomMargin(value);
    if (!item)
        return;
    m_offsets[Margins] = value;
}

// ---- Layout ----------------------------------------------------------------------------

bool KmAnchors::enterGuard(Guard guard, const char* loopMessage)
{
    // A pass may run inside another of the same kind once; the third level is reported and
    // refused. This ends a cycle, such as two siblings anchored to each other, instead of letting
    // it recurse without limit.
    if (m_guards[guard] >= 2) {
        report(loopMessage);
        return false;
    }
    ++m_guards[guard];
    return true;
}

// Call it only after an enterGuard that returned true. An unpaired call would shift the depth at
// which loops are caught.
void KmAnchors::leaveGuard(Guard guard)
{
    --m_guards[guard];
}

// The result is in the coordinates of m_item's own x and y, so a line of the parent leaves out the
// parent's position. The right line of a parent 200 wide is 200, wherever the parent is; that of a
// sibling at x 30 and 50 wide is 80. The line must have an item, which callers ensure with
// isParentOrSibling.
double KmAnchors::linePosition(const KmAnchorLine& line) const
{
    KmGraphicsItem* target = line.item();
    if (target == m_item->parentItem())
        return relativePosition(target, line.line());
    return absolutePosition(target, line.line());
}

double KmAnchors::stretch(const KmAnchorLine& edge1, double offset1, const KmAnchorLine& edge2, double offset2,
                          bool horizontal, bool* ok) const
{
    *ok = false;
    // Measures from edge1 plus offset1 to edge2 plus offset2. If an edge has no item, or its item
    // is neither parent nor sibling any more, ok stays false and the caller leaves the size alone.
    // The distance is negative when the second edge lies before the first.
    KmGraphicsItem* parent = m_item->parentItem();
    KmGraphicsItem* a = edge1.item();
    KmGraphicsItem* b = edge2.item();
    if (!a || !b)
        return 0;
    const bool aIsParent = a == parent;
    const bool bIsParent = b == parent;
    const bool aIsSibling = !aIsParent && isParentOrSibling(a);
    const bool bIsSibling = !bIsParent && isParentOrSibling(b);
    // Lines of the parent are taken in the parent's own parent's coordinates here, lines of
    // siblings in the parent's coordinates, and the parent's left or top line joins the two.
    const double parentOrigin = parent ? (horizontal ? parent->x() : parent->y()) : 0;
    // With both edges in the same coordinates the common origin cancels out. For a parent at x 15
    // and 200 wide, with margins of 10 on both sides: (15 + 200 - 10) - (15 + 0 + 10) = 180.
    if ((aIsParent && bIsParent) || (aIsSibling && bIsSibling)) {
        *ok = true;
        return (absolutePosition(b, edge2.line()) + offset2) - (absolutePosition(a, edge1.line()) + offset1);
    }
    // Adding the parent's origin brings the sibling's line into the coordinates of the parent's
    // line. With the parent at x 15 and 200 wide, the sibling's line at 80 and margins of 10: (15
    // + 200 - 10) - (15 + 80 + 10) = 100.
    if (bIsParent && aIsSibling) {
        *ok = true;
        return (absolutePosition(b, edge2.line()) + offset2)
            - (parentOrigin + absolutePosition(a, edge1.line()) + offset1);
    }
    if (bIsSibling && aIsParent) {
        *ok = true;
        return (parentOrigin + absolutePosition(b, edge2.line()) + offset2)
            - (absolutePosition(a, edge1.line()) + offset1);
    }
    return 0;
}

void KmAnchors::updateHorizontal()
{
    if (m_fill || m_centerIn || !m_active || !m_item)
        return;
    if (!enterGuard(HorizontalGuard, "Possible anchor loop detected on horizontal anchor."))
        return;
    const KmAnchorLine& left = m_lines[LeftIndex];
    const KmAnchorLine& right = m_lines[RightIndex];
    const KmAnchorLine& center = m_lines[HCenterIndex];
    const double lm = m_offsets[LeftMargin];
    const double rm = m_offsets[RightMargin];
    const double co = m_offsets[HorizontalCenterOffset];
    bool hasWidth = false;
    bool hasX = false;
    double width = 0;
    double x = 0;
    // Position comes from the left line if there is one, else from the right, else from the
    // center. A second line on the axis only supplies the width.
    if (m_usedAnchors & KmAnchorLine::Left) {
        if (m_usedAnchors & KmAnchorLine::Right) {
            // The right margin is negated because it moves the edge inwards, towards smaller x.
            width = stretch(left, lm, right, -rm, true, &hasWidth);
        } else if (m_usedAnchors & KmAnchorLine::HCenter) {
            // Left edge to center is half the width. In a parent 200 wide with a left margin of 10
            // and no center offset this gives 2 * (100 - 10) = 180, with x at 10.
            width = 2 * stretch(left, lm, center, co, true, &hasWidth);
        }
        if (isParentOrSibling(left.item())) {
            x = linePosition(left) + lm;
            hasX = true;
        }
    } else if (m_usedAnchors & KmAnchorLine::Right) {
        if (m_usedAnchors & KmAnchorLine::HCenter)
            width = 2 * stretch(center, co, right, -rm, true, &hasWidth);
        if (isParentOrSibling(right.item())) {
            // The computed width isn't on the item yet, so it is used here in place of the item's
            // current one. With the right line at 200, a margin of 10 and a width of 180, x is 200
            // - 180 - 10 = 10.
            x = linePosition(right) - (hasWidth ? width : m_item->width()) - rm;
            hasX = true;
        }
    } else if (m_usedAnchors & KmAnchorLine::HCenter) {
        if (isParentOrSibling(center.item())) {
            // Both halves round odd sizes up: in a parent 201 wide, an item 50 wide gets x = 101 -
            // 25 = 76.
            x = linePosition(center) - half(m_item->width()) + co;
            hasX = true;
        }
    }
    // Setting the item's geometry notifies listeners, and one of them may delete the item
    // (and these anchors with it).
    KmWeakPtr<KmRttiObject> item(m_item);
    // Marks the changes below as the pass's own, so itemChanged skips them. The counter and the
    // guard are members, so they are restored only if the item, and this object with it, still
    // exists.
    ++m_applying;
    if (hasWidth)
        m_item->setWidth(width);
    if (item && hasX)
        m_item->setX(x);
    if (item)
        --m_applying;
    if (item)
        leaveGuard(HorizontalGuard);
}

void KmAnchors::updateVertical()
{
    // Works like updateHorizontal along y, with the same precedence of fill and centerIn, and the
    // baseline as an additional case.
    if (m_fill || m_centerIn || !m_active || !m_item)
        return;
    if (!enterGuard(VerticalGuard, "Possible anchor loop detected on vertical anchor."))
        return;
    const KmAnchorLine& top = m_lines[TopIndex];
    const KmAnchorLine& bottom = m_lines[BottomIndex];
    const KmAnchorLine& center = m_lines[VCenterIndex];
    const KmAnchorLine& baseline = m_lines[BaselineIndex];
    const double tm = m_offsets[TopMargin];
    const double bm = m_offsets[BottomMargin];
    const double co = m_offsets[VerticalCenterOffset];
    bool hasHeight = false;
    bool hasY = false;
    double height = 0;
    double y = 0;
    if (m_usedAnchors & KmAnchorLine::Top) {
        if (m_usedAnchors & KmAnchorLine::Bottom) {
            height = stretch(top, tm, bottom, -bm, false, &hasHeight);
        } else if (m_usedAnchors & KmAnchorLine::VCenter) {
            height = 2 * stretch(top, tm, center, co, false, &hasHeight);
        }
        if (isParentOrSibling(top.item())) {
            y = linePosition(top) + tm;
            hasY = true;
        }
    } else if (m_usedAnchors & KmAnchorLine::Bottom) {
        if (m_usedAnchors & KmAnchorLine::VCenter)
            height = 2 * stretch(center, co, bottom, -bm, false, &hasHeight);
        if (isParentOrSibling(bottom.item())) {
            // As with the right line, a height computed just above takes precedence over the
            // item's current height, which is still the old one.
            y = linePosition(bottom) - (hasHeight ? height : m_item->height()) - bm;
            hasY = true;
        }
    } else if (m_usedAnchors & KmAnchorLine::VCenter) {
        if (isParentOrSibling(center.item())) {
            y = linePosition(center) - half(m_item->height()) + co;
            hasY = true;
        }
    } else if (m_usedAnchors & KmAnchorLine::Baseline) {
        if (isParentOrSibling(baseline.item())) {
            // Puts the two baselines on one level without changing the height. For a sibling at y
            // 20 with its baseline at 12, and an own baseline at 15, y is 20 + 12 - 15 = 17 plus
            // the baseline offset.
            y = linePosition(baseline) - m_item->baselineOffset() + m_offsets[BaselineOffset];
            hasY = true;
        }
    }
    KmWeakPtr<KmRttiObject> item(m_item);
    ++m_applying;
    if (hasHeight)
        m_item->setHeight(height);
    if (item && hasY)
        m_item->setY(y);
    if (item)
        --m_applying;
    if (item)
        leaveGuard(VerticalGuard);
}

void KmAnchors::updateFill()
{
    if (!m_fill || !m_active || !m_item)
        return;
    // The relation is tested again because either item may have changed parents since setFill. The
    // fill then stays set but is not applied.
    if (!isParentOrSibling(m_fill))
        return;
    if (!enterGuard(FillGuard, "Possible anchor loop detected on fill."))
        return;
    const double lm = m_offsets[LeftMargin];
    const double rm = m_offsets[RightMargin];
    const double tm = m_offsets[TopMargin];
    const double bm = m_offsets[BottomMargin];
    // A parent's inside starts at 0, so only the margins count there; a sibling adds its own
    // position. Filling a sibling at (20, 30) with all margins at 5 gives the position (25, 35).
    const KmPointF pos = m_fill == m_item->parentItem() ? KmPointF(lm, tm) : KmPointF(m_fill->x() + lm, m_fill->y() + tm);
    const KmRectF own = m_item->rect();
    const KmRectF target = m_fill->rect();
    // The item's rectangle keeps its own origin and only its size follows the target: 100 by 50
    // with all margins at 5 becomes 90 by 40.
    const KmRectF rect(own.x(), own.y(), target.width() - lm - rm, target.height() - tm - bm);
    KmWeakPtr<KmRttiObject> item(m_item);
    ++m_applying;
    m_item->setPos(pos);
    if (item)
        m_item->setRect(rect);
    if (item)
        --m_applying;
    if (item)
        leaveGuard(FillGuard);
}

void KmAnchors::updateCenterIn()
{
    if (!m_centerIn || m_fill || !m_active || !m_item)
        return;
    if (!isParentOrSibling(m_centerIn))
        return;
    if (!enterGuard(CenterInGuard, "Possible anchor loop detected on centerIn."))
        return;
    // Only the position is computed; the item keeps its size. That is why a change of the item's
    // own size has to come back here through itemChanged.
    const double hc = m_offsets[HorizontalCenterOffset];
    const double vc = m_offsets[VerticalCenterOffset];
    KmPointF pos;
    if (m_centerIn == m_item->parentItem()) {
        // For a parent of 101 by 40, an item of 20 by 10 and no offsets, the position is (51 - 10,
        // 20 - 5) = (41, 15).
        pos = KmPointF(half(m_centerIn->width()) - half(m_item->width()) + hc,
                       half(m_centerIn->height()) - half(m_item->height()) + vc);
    } else {
        pos = KmPointF(m_centerIn->x() + half(m_centerIn->width()) - half(m_item->width()) + hc,
                       m_centerIn->y() + half(m_centerIn->height()) - half(m_item->height()) + vc);
    }
    KmWeakPtr<KmRttiObject> item(m_item);
    ++m_applying;
    m_item->setPos(pos);
    if (item)
        --m_applying;
    if (item)
        leaveGuard(CenterInGuard);
}

// ---- Listener --------------------------------------------------------------------------

void KmAnchors::itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                            const KmVariant& oldValue)
{
    if (!m_item || !item)
        return;
    // The item's own change made by an update here (one update may both resize and move its
    // item, and hears both): that update is still applying what it computed, so a nested
    // pass would only repeat it, and counted against the nesting guard it would be taken for
    // a loop. A real loop comes back through a target and is still counted.
    if (item == m_item && m_applying > 0)
        return;
    const bool isParent = item == m_item->parentItem();
    bool xChanged = false;
    bool yChanged = false;
    bool widthChanged = false;
    bool heightChanged = false;
    // Geometry is looked at first because its values are rectangles and show both moves and
    // resizes; Position carries points and can show only a move.
    if (mask & Geometry) {
        const KmRectF now = newValue.toRectF();
        const KmRectF before = oldValue.toRectF();
        // Compared with a tolerance, so differences from rounding alone don't start another pass
        // over the lines.
        widthChanged = !kmFuzzyEqualRelative(now.width(), before.width());
        heightChanged = !kmFuzzyEqualRelative(now.height(), before.height());
        // The parent only matters by its size: its lines are taken relative to itself.
        if (isParent && !widthChanged && !heightChanged)
            return;
        xChanged = !kmFuzzyEqual(now.x(), before.x());
        yChanged = !kmFuzzyEqual(now.y(), before.y());
    } else if (mask & Position) {
        // A moved parent takes its children along, so nothing measured from inside it changes.
        if (isParent)
            return;
        const KmPointF now = newValue.toPointF();
        const KmPointF before = oldValue.toPointF();
        xChanged = !kmFuzzyEqual(now.x(), before.x());
        yChanged = !kmFuzzyEqual(now.y(), before.y());
    } else {
        // A change without geometry, such as Destroyed alone, has nothing to lay out; lines of a
        // vanishing target are dropped in detached.
        return;
    }
    // Each update may lead to the deletion of the item and these anchors.
    KmWeakPtr<KmRttiObject> self(m_item);
    // The fill and centerIn passes run for any change that gets this far and stop by themselves
    // when not set, while the lines are laid out only on an axis that changed. This covers the own
    // item too: resized from elsewhere, an item held only by its right line gets a new x, and one
    // moved from elsewhere is put back on its line.
    updateFill();
    if (!self)
        return;
    updateCenterIn();
    if (!self)
        return;
    if (xChanged || widthChanged)
        updateHorizontal();
    if (!self)
        return;
    if (yChanged || heightChanged)
        updateVertical();
}

// Nothing to do when a watch starts, because addDependency has already counted the target.
void KmAnchors::attached(KmGraphicsItem*) {}

// No layout follows the loss of a target, so the item stays where it was last placed until another
// change runs a pass.
void KmAnchors::detached(KmGraphicsItem* item)
{
    // Only a target that is really going away takes its lines with it; a target that is
    // merely no longer referred to (re-targeted, cleared) leaves the lines as they are now.
    if (item && item->isBeingDestroyed())
        clearReferencesTo(item);
}
