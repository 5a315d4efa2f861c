#pragma once

// A size with signed 32-bit width and height (device pixels).
class KmSize {
public:
    constexpr KmSize() = default;
    constexpr KmSize(int width, int height) : m_width(width), m_height(height) {}

    constexpr int width() const { return m_width; }
    constexpr int height() const { return m_height; }
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }
    // Empty when either dimension is not greater than 0; null when both are 0.
    constexpr bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    constexpr bool isNull() const { return m_width == 0 && m_height == 0; }

    friend constexpr bool operator==(const KmSize& a, const KmSize& b) { return a.m_width == b.m_width && a.m_height == b.m_height; }
    friend constexpr bool operator!=(const KmSize& a, const KmSize& b) { return !(a == b); }

private:
    int m_width = 0;
    int m_height = 0;
};
