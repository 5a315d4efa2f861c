#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// What every benchmark program times with: a monotonic clock in seconds and the median of a
// run's figures (the middle one, the upper of the two for an even count).
namespace benchtiming {

inline double now()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace benchtiming
