#include "uninstall/QXProgressPacer.h"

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
