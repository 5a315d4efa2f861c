#pragma once

// Four pixel distances from the edges of a rectangle inwards: the nine-patch margins of a skin
// image, or the insets of a progress bar's fill.
class KmMargins {
public:
    constexpr KmMargins() = default;
    constexpr KmMargins(int left, int top, int right, int bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
    }

    constexpr int left() const { return m_left; }
    constexpr int top() const { return m_top; }
    constexpr int right() const { return m_right; }
    constexpr int bottom() const { return m_bottom; }
    constexpr bool isNull() const { return m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0; }

    friend constexpr bool operator==(const KmMargins& a, const KmMargins& b)
    {
        return a.m_left == b.m_left && a.m_top == b.m_top && a.m_right == b.m_right && a.m_bottom == b.m_bottom;
    }
    friend constexpr bool operator!=(const KmMargins& a, const KmMargins& b) { return !(a == b); }

private:
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};
