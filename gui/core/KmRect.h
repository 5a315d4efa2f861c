#pragma once

#include "gui/core/KmPoint.h"
#include "gui/core/KmSize.h"

// A rectangle of device pixels with inclusive right and bottom edges: built from x, y,
// width w and height h it has right = x + w - 1 and bottom = y + h - 1.
//
// The null rectangle is (0, 0, -1, -1); a rectangle is null when right = left - 1 and
// bottom = top - 1, and empty when right < left or bottom < top.
class KmRect {
public:
    // The null rectangle.
    constexpr KmRect() = default;
    constexpr KmRect(int x, int y, int width, int height)
        : m_left(x), m_top(y), m_right(x + width - 1), m_bottom(y + height - 1)
    {
    }
    KmRect(const KmPoint& topLeft, const KmSize& size) : KmRect(topLeft.x(), topLeft.y(), size.width(), size.height()) {}
    // From the four edges, right and bottom inclusive.
    static constexpr KmRect fromEdges(int left, int top, int right, int bottom)
    {
        KmRect r;
        r.m_left = left;
        r.m_top = top;
        r.m_right = right;
        r.m_bottom = bottom;
        return r;
    }

    constexpr int left() const { return m_left; }
    constexpr int top() const { return m_top; }
    constexpr int right() const { return m_right; }
    constexpr int bottom() const { return m_bottom; }
    constexpr int x() const { return m_left; }
    constexpr int y() const { return m_top; }
    constexpr int width() const { return m_right - m_left + 1; }
    constexpr int height() const { return m_bottom - m_top + 1; }
    KmPoint topLeft() const { return KmPoint(m_left, m_top); }
    KmPoint bottomRight() const { return KmPoint(m_right, m_bottom); }
    KmSize size() const { return KmSize(width(), height()); }

    constexpr bool isNull() const { return m_right == m_left - 1 && m_bottom == m_top - 1; }
    constexpr bool isEmpty() const { return m_right < m_left || m_bottom < m_top; }
    constexpr bool isValid() const { return !isEmpty(); }

    // Left and right swapped when right < left - 1, top and bottom when bottom < top - 1.
    KmRect normalized() const;
    // A null operand yields the other unchanged; otherwise, both normalised, the smallest
    // left and top and the largest right and bottom.
    KmRect united(const KmRect& other) const;
    // The null rectangle when either is null or, both normalised, they share no column or no
    // row (edges are inclusive: rectangles that meet in one column share it); otherwise the
    // common part.
    KmRect intersected(const KmRect& other) const;
    bool intersects(const KmRect& other) const { return !intersected(other).isNull(); }
    // Edges included, on the normalised rectangle.
    bool contains(const KmPoint& point) const;
    bool contains(const KmRect& other) const;

    void translate(int dx, int dy);
    KmRect translated(int dx, int dy) const;
    KmRect adjusted(int dLeft, int dTop, int dRight, int dBottom) const;

    friend constexpr bool operator==(const KmRect& a, const KmRect& b)
    {
        return a.m_left == b.m_left && a.m_top == b.m_top && a.m_right == b.m_right && a.m_bottom == b.m_bottom;
    }
    friend constexpr bool operator!=(const KmRect& a, const KmRect& b) { return !(a == b); }

private:
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
};
