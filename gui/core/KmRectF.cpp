/*
 * Rectangle arithmetic that tolerates negative widths and heights. Apart from toRect, the
 * operations first bring their operands to non-negative extents with normalized, then compare
 * edges; union and intersection settle null operands before that.
 */
#include "gui/core/KmRectF.h"

#include <cmath>

KmRectF KmRectF::normalized() const
{
    KmRectF r(*this);
    // Moves the origin to the opposite edge, so the covered area stays the same: x 10 with width
    // -4 becomes x 6 with width 4.
    if (r.m_width < 0) {
        r.m_x += r.m_width;
        r.m_width = -r.m_width;
    }
    if (r.m_height < 0) {
        r.m_y += r.m_height;
        r.m_height = -r.m_height;
    }
    return r;
}

KmRectF KmRectF::united(const KmRectF& other) const
{
    if (isNull())
        return other;
    if (other.isNull())
        return *this;
    const KmRectF a = normalized();
    const KmRectF b = other.normalized();
    const double left = std::fmin(a.left(), b.left());
    const double top = std::fmin(a.top(), b.top());
    const double right = std::fmax(a.right(), b.right());
    const double bottom = std::fmax(a.bottom(), b.bottom());
    return KmRectF(left, top, right - left, bottom - top);
}

KmRectF KmRectF::intersected(const KmRectF& other) const
{
    if (isNull() || other.isNull())
        return KmRectF();
    const KmRectF a = normalized();
    const KmRectF b = other.normalized();
    const double left = std::fmax(a.left(), b.left());
    const double top = std::fmax(a.top(), b.top());
    const double right = std::fmin(a.right(), b.right());
    const double bottom = std::fmin(a.bottom(), b.bottom());
    // Strict comparison keeps rectangles that merely touch: spans 0 to 10 and 10 to 20 give left
    // 10, right 10 and width 0.
    if (left > right || top > bottom)
        return KmRectF();
    return KmRectF(left, top, right - left, bottom - top);
}

bool KmRectF::contains(const KmPointF& point) const
{
    const KmRectF r = normalized();
    return point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() && point.y() <= r.bottom();
}

bool KmRectF::contains(const KmRectF& other) const
{
    if (isNull() || other.isNull())
        return false;
    return contains(other.topLeft()) && contains(other.topRight()) && contains(other.bottomLeft())
        && contains(other.bottomRight());
}

KmRect KmRectF::toRect() const
{
    // Width is rounded by itself, not derived from rounded edges, so the right edge can shift: x
    // 0.5 and width 0.5 become 1 and 1.
    return KmRect(kmRound(m_x), kmRound(m_y), kmRound(m_width), kmRound(m_height));
}
