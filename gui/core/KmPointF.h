/*
 * Double counterpart of KmPoint: integer points convert in implicitly, arithmetic keeps the
 * fractions, and toPoint rounds back to integers.
 */
#pragma once

#include "gui/core/KmMath.h"
#include "gui/core/KmPoint.h"

// A point with double coordinates; equality is fuzzy (within 1e-12 per coordinate).
class KmPointF {
public:
    constexpr KmPointF() = default;
    constexpr KmPointF(double x, double y) : m_x(x), m_y(y) {}
    // Not explicit, so a KmPoint can stand in an expression: KmPointF(0.5, 0) + KmPoint(1, 2)
    // gives (1.5, 2). The int coordinates convert exactly.
    constexpr KmPointF(const KmPoint& point) : m_x(point.x()), m_y(point.y()) {}

    constexpr double x() const { return m_x; }
    constexpr double y() const { return m_y; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }
    bool isNull() const { return kmFuzzyEqual(m_x, 0.0) && kmFuzzyEqual(m_y, 0.0); }
    // Each coordinate to the nearest integer, halves going up.
    KmPoint toPoint() const { return KmPoint(kmRound(m_x), kmRound(m_y)); }

    KmPointF& operator+=(const KmPointF& other)
    {
        m_x += other.m_x;
        m_y += other.m_y;
        return *this;
    }
    KmPointF& operator-=(const KmPointF& other)
    {
        m_x -= other.m_x;
        m_y -= other.m_y;
        return *this;
    }
    friend constexpr KmPointF operator+(const KmPointF& a, const KmPointF& b) { return KmPointF(a.m_x + b.m_x, a.m_y + b.m_y); }
    friend constexpr KmPointF operator-(const KmPointF& a, const KmPointF& b) { return KmPointF(a.m_x - b.m_x, a.m_y - b.m_y); }
    friend constexpr KmPointF operator*(const KmPointF& p, double factor) { return KmPointF(p.m_x * factor, p.m_y * factor); }
    // Not transitive: x values 0, 0.8e-12 and 1.6e-12 each match their neighbour, yet the first
    // and last differ, so this equality does not suit hashing or sorted keys.
    friend bool operator==(const KmPointF& a, const KmPointF& b) { return kmFuzzyEqual(a.m_x, b.m_x) && kmFuzzyEqual(a.m_y, b.m_y); }
    friend bool operator!=(const KmPointF& a, const KmPointF& b) { return !(a == b); }

private:
    double m_x = 0;
    double m_y = 0;
};
