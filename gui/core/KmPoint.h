/*
 * A plain pair of ints with component-wise arithmetic and exact comparison.
 */
#pragma once

// A point with signed 32-bit coordinates (device pixels).
class KmPoint {
public:
    constexpr KmPoint() = default;
    constexpr KmPoint(int x, int y) : m_x(x), m_y(y) {}

    constexpr int x() const { return m_x; }
    constexpr int y() const { return m_y; }
    void setX(int x) { m_x = x; }
    void setY(int y) { m_y = y; }
    // The origin counts as null, so a point deliberately set to (0, 0) looks the same as a default
    // one.
    constexpr bool isNull() const { return m_x == 0 && m_y == 0; }

    KmPoint& operator+=(const KmPoint& other)
    {
        m_x += other.m_x;
        m_y += other.m_y;
        return *this;
    }
    KmPoint& operator-=(const KmPoint& other)
    {
        m_x -= other.m_x;
        m_y -= other.m_y;
        return *this;
    }
    // Results must stay within int, as signed overflow is undefined; (5, 2) + (-3, 4) gives (2,
    // 6).
    friend constexpr KmPoint operator+(const KmPoint& a, const KmPoint& b) { return KmPoint(a.m_x + b.m_x, a.m_y + b.m_y); }
    friend constexpr KmPoint operator-(const KmPoint& a, const KmPoint& b) { return KmPoint(a.m_x - b.m_x, a.m_y - b.m_y); }
    friend constexpr bool operator==(const KmPoint& a, const KmPoint& b) { return a.m_x == b.m_x && a.m_y == b.m_y; }
    friend constexpr bool operator!=(const KmPoint& a, const KmPoint& b) { return !(a == b); }

private:
    int m_x = 0;
    int m_y = 0;
};
