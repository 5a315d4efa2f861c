#pragma once

#include <cstdint>

// A colour as four bytes in the order red, green, blue, alpha. The default is opaque black,
// because that is what a text or a line drawn without a chosen colour should look like.
class KmColor {
public:
    constexpr KmColor() = default;
    constexpr KmColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : m_red(red)
        , m_green(green)
        , m_blue(blue)
        , m_alpha(alpha)
    {
    }

    constexpr uint8_t red() const { return m_red; }
    constexpr uint8_t green() const { return m_green; }
    constexpr uint8_t blue() const { return m_blue; }
    constexpr uint8_t alpha() const { return m_alpha; }

    void setRed(uint8_t red) { m_red = red; }
    void setGreen(uint8_t green) { m_green = green; }
    void setBlue(uint8_t blue) { m_blue = blue; }
    void setAlpha(uint8_t alpha) { m_alpha = alpha; }

    // The 32-bit ARGB value GDI+ takes: alpha in the top byte, blue in the lowest.
    constexpr uint32_t argb() const
    {
        return (uint32_t(m_alpha) << 24) | (uint32_t(m_red) << 16) | (uint32_t(m_green) << 8)
            | uint32_t(m_blue);
    }
    static constexpr KmColor fromArgb(uint32_t argb)
    {
        return KmColor(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
    }

    constexpr bool operator==(const KmColor& other) const
    {
        return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue
            && m_alpha == other.m_alpha;
    }
    constexpr bool operator!=(const KmColor& other) const { return !(*this == other); }

private:
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_alpha = 255;
};
