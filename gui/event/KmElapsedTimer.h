#pragma once

#include <cstdint>
#include <limits>

// Milliseconds since a start point, from the system's 64-bit tick count. Windows versions
// without GetTickCount64 (looked up once in kernel32) get the 32-bit GetTickCount widened by
// a wrap counter that counts each time the value comes back smaller than the last reading.
class KmElapsedTimer {
public:
    // Invalid until started.
    KmElapsedTimer() = default;

    void start() { m_start = now(); }
    void invalidate() { m_start = kInvalid; }
    bool isValid() const { return m_start != kInvalid; }
    // Milliseconds since start; 0 while invalid.
    std::int64_t elapsed() const { return isValid() ? now() - m_start : 0; }

    // The current tick in milliseconds.
    static std::int64_t now();

private:
    static constexpr std::int64_t kInvalid = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_start = kInvalid;
};
