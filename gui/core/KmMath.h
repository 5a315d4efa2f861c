#pragma once

#include <cmath>

// Tolerances and rounding shared by the geometry types.

// Two coordinates are equal when they differ by at most 1e-12.
inline bool kmFuzzyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-12;
}

// Two z values (or other magnitudes) are equal when their difference is at most 1e-12 times
// the smaller of their magnitudes.
inline bool kmFuzzyEqualRelative(double a, double b)
{
    const double smaller = std::fmin(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= 1e-12 * smaller;
}

// The nearest integer, halves going up (2.5 -> 3, -2.5 -> -2). Values beyond the 32-bit
// range are clamped to it, and NaN gives 0.
inline int kmRound(double value)
{
    if (!(value == value))
        return 0;
    const double rounded = std::floor(value + 0.5);
    if (rounded >= 2147483647.0)
        return 2147483647;
    if (rounded <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(rounded);
}
