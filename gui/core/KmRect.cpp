/*
 * Geometry on rectangles stored as four inclusive edges. Unions, intersections and containment
 * compare normalized() copies, so swapped edges do not upset the comparisons. Only translate
 * changes the object itself.
 */
#include "gui/core/KmRect.h"

KmRect KmRect::normalized() const
{
    KmRect r(*this);
    // The - 1 leaves a zero width alone: left 0, right -1 stays, while left 5, right 2 becomes 2
    // to 5.
    if (r.m_right < r.m_left - 1) {
        r.m_left = m_right;
        r.m_right = m_left;
    }
    if (r.m_bottom < r.m_top - 1) {
        r.m_top = m_bottom;
        r.m_bottom = m_top;
    }
    return r;
}

KmRect KmRect::united(const KmRect& other) const
{
    // Null needs both sizes zero; a rectangle 0 wide and 5 high still stretches the union.
    if (isNull())
        return other;
    if (other.isNull())
        return *this;
    const KmRect a = normalized();
    const KmRect b = other.normalized();
    return fromEdges(a.m_left < b.m_left ? a.m_left : b.m_left, a.m_top < b.m_top ? a.m_top : b.m_top,
                     a.m_right > b.m_right ? a.m_right : b.m_right, a.m_bottom > b.m_bottom ? a.m_bottom : b.m_bottom);
}

KmRect KmRect::intersected(const KmRect& other) const
{
    if (isNull() || other.isNull())
        return KmRect();
    const KmRect a = normalized();
    const KmRect b = other.normalized();
    const int left = a.m_left > b.m_left ? a.m_left : b.m_left;
    const int top = a.m_top > b.m_top ? a.m_top : b.m_top;
    const int right = a.m_right < b.m_right ? a.m_right : b.m_right;
    const int bottom = a.m_bottom < b.m_bottom ? a.m_bottom : b.m_bottom;
    if (left > right || top > bottom)
        return KmRect();
    return fromEdges(left, top, right, bottom);
}

bool KmRect::contains(const KmPoint& point) const
{
    const KmRect r = normalized();
    return point.x() >= r.m_left && point.x() <= r.m_right && point.y() >= r.m_top && point.y() <= r.m_bottom;
}

bool KmRect::contains(const KmRect& other) const
{
    // Without this test the default (0, 0, -1, -1) would pass all four comparisons against a
    // rectangle with edges 0 to 9.
    if (isNull() || other.isNull())
        return false;
    const KmRect r = normalized();
    const KmRect o = other.normalized();
    return o.m_left >= r.m_left && o.m_right <= r.m_right && o.m_top >= r.m_top && o.m_bottom <= r.m_bottom;
}

void KmRect::translate(int dx, int dy)
{
    m_left += dx;
    m_right += dx;
    m_top += dy;
    m_bottom += dy;
}

KmRect KmRect::translated(int dx, int dy) const
{
    KmRect r(*this);
    r.translate(dx, dy);
    return r;
}

KmRect KmRect::adjusted(int dLeft, int dTop, int dRight, int dBottom) const
{
    // Offsets move edges, not sizes: adjusted(1, 1, -1, -1) turns a width of 10 into 8.
    return fromEdges(m_left + dLeft, m_top + dTop, m_right + dRight, m_bottom + dBottom);
}
