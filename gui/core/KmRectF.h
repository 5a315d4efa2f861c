#pragma once

#include "gui/core/KmPointF.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmSizeF.h"

// A rectangle with double x, y, width and height; right = x + width, bottom = y + height.
//
// It is empty when width or height is not greater than 0, and null when both are 0 (fuzzy,
// within 1e-12). united, intersected and contains work on the normalised rectangle (same
// corners, non-negative width and height). Equality is fuzzy per field.
class KmRectF {
public:
    constexpr KmRectF() = default;
    constexpr KmRectF(double x, double y, double width, double height) : m_x(x), m_y(y), m_width(width), m_height(height) {}
    KmRectF(const KmPointF& topLeft, const KmSizeF& size) : KmRectF(topLeft.x(), topLeft.y(), size.width(), size.height()) {}
    KmRectF(const KmPointF& topLeft, const KmPointF& bottomRight)
        : KmRectF(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())
    {
    }
    // The same pixels: width and height of the integer rectangle, whose edges are inclusive.
    KmRectF(const KmRect& rect) : KmRectF(rect.x(), rect.y(), rect.width(), rect.height()) {}

    constexpr double x() const { return m_x; }
    constexpr double y() const { return m_y; }
    constexpr double width() const { return m_width; }
    constexpr double height() const { return m_height; }
    constexpr double left() const { return m_x; }
    constexpr double top() const { return m_y; }
    constexpr double right() const { return m_x + m_width; }
    constexpr double bottom() const { return m_y + m_height; }
    KmPointF topLeft() const { return KmPointF(m_x, m_y); }
    KmPointF topRight() const { return KmPointF(m_x + m_width, m_y); }
    KmPointF bottomLeft() const { return KmPointF(m_x, m_y + m_height); }
    KmPointF bottomRight() const { return KmPointF(m_x + m_width, m_y + m_height); }
    KmPointF center() const { return KmPointF(m_x + m_width / 2, m_y + m_height / 2); }
    KmSizeF size() const { return KmSizeF(m_width, m_height); }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }
    void setWidth(double width) { m_width = width; }
    void setHeight(double height) { m_height = height; }
    void setSize(const KmSizeF& size)
    {
        m_width = size.width();
        m_height = size.height();
    }

    constexpr bool isEmpty() const { return !(m_width > 0) || !(m_height > 0); }
    bool isNull() const { return kmFuzzyEqual(m_width, 0.0) && kmFuzzyEqual(m_height, 0.0); }

    KmRectF normalized() const;
    // A null operand yields the other unchanged; otherwise the smallest rectangle holding
    // both.
    KmRectF united(const KmRectF& other) const;
    // (0, 0, 0, 0) when either is null or one lies entirely beside, above or below the other;
    // rectangles that only touch give zero width or height along the shared edge; otherwise
    // the common part.
    KmRectF intersected(const KmRectF& other) const;
    // Edges included.
    bool contains(const KmPointF& point) const;
    // False when either is null; otherwise whether all four corners of `other` are inside.
    bool contains(const KmRectF& other) const;

    void translate(double dx, double dy)
    {
        m_x += dx;
        m_y += dy;
    }
    void translate(const KmPointF& offset) { translate(offset.x(), offset.y()); }
    KmRectF translated(double dx, double dy) const { return KmRectF(m_x + dx, m_y + dy, m_width, m_height); }
    KmRectF translated(const KmPointF& offset) const { return translated(offset.x(), offset.y()); }
    KmRectF adjusted(double dLeft, double dTop, double dRight, double dBottom) const
    {
        return KmRectF(m_x + dLeft, m_y + dTop, m_width - dLeft + dRight, m_height - dTop + dBottom);
    }

    // x, y, width and height each to the nearest integer, halves going up.
    KmRect toRect() const;

    friend bool operator==(const KmRectF& a, const KmRectF& b)
    {
        return kmFuzzyEqual(a.m_x, b.m_x) && kmFuzzyEqual(a.m_y, b.m_y) && kmFuzzyEqual(a.m_width, b.m_width)
            && kmFuzzyEqual(a.m_height, b.m_height);
    }
    friend bool operator!=(const KmRectF& a, const KmRectF& b) { return !(a == b); }

private:
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
};
