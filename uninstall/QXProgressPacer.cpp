#include "uninstall/QXProgressPacer.h"

#include <windows.h>

#include <algorithm>

QXProgressPacer::Step QXProgressPacer::step(int done, int total, std::int64_t nowUs)
{
    Step result;
    if (m_fullPosted)
        return result;
    const bool fills = done >= total;

    std::int64_t postAt = nowUs;
    if (!fills) {
        // A pause elsewhere leaves no credit: pacing resumes from now.
        m_paceUs = std::max(m_paceUs, nowUs) + kStepUs;
        const std::int64_t ahead = m_paceUs - nowUs;
        if (ahead >= kSleepSliceUs) {
            result.waitMs = static_cast<unsigned>(ahead / 1000);
            postAt = nowUs + static_cast<std::int64_t>(result.waitMs) * 1000;
        }
    }

    if (!m_started || fills || postAt - m_lastPostUs >= kPostIntervalUs) {
        result.post = true;
        m_lastPostUs = postAt;
        m_started = true;
        m_fullPosted = fills;
    }
    return result;
}

std::int64_t QXProgressPacer::steadyNowUs()
{
    // The performance counter never goes back and, from Windows XP on, its frequency call
    // never fails. The whole seconds and the rest are scaled apart so that the product
    // cannot overflow however long the machine has run.
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    const std::int64_t seconds = counter.QuadPart / frequency.QuadPart;
    const std::int64_t rest = counter.QuadPart % frequency.QuadPart;
    return seconds * 1000000 + rest * 1000000 / frequency.QuadPart;
}
