#pragma once

#include "gui/core/KmMath.h"
#include "gui/core/KmSize.h"

// A size with double width and height; equality is fuzzy (within 1e-12).
class KmSizeF {
public:
    constexpr KmSizeF() = default;
    constexpr KmSizeF(double width, double height) : m_width(width), m_height(height) {}
    constexpr KmSizeF(const KmSize& size) : m_width(size.width()), m_height(size.height()) {}

    constexpr double width() const { return m_width; }
    constexpr double height() const { return m_height; }
    void setWidth(double width) { m_width = width; }
    void setHeight(double height) { m_height = height; }
    // Empty when either dimension is not greater than 0; null when both are 0 (fuzzy).
    constexpr bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    bool isNull() const { return kmFuzzyEqual(m_width, 0.0) && kmFuzzyEqual(m_height, 0.0); }
    // Each dimension to the nearest integer, halves going up.
    KmSize toSize() const { return KmSize(kmRound(m_width), kmRound(m_height)); }

    friend bool operator==(const KmSizeF& a, const KmSizeF& b)
    {
        return kmFuzzyEqual(a.m_width, b.m_width) && kmFuzzyEqual(a.m_height, b.m_height);
    }
    friend bool operator!=(const KmSizeF& a, const KmSizeF& b) { return !(a == b); }

private:
    double m_width = 0;
    double m_height = 0;
};
