#pragma once

#include <cstdint>

// Paces the interactive removal's progress reports by time instead of by file.
//
// The bar shows steps done out of a fixed total, so it is full after the first `total`
// steps however many files follow. While it still moves, steps are held to one per
// millisecond, as a 1 ms pause per file would hold them on a system with a fine timer, so
// that a fast removal still fills the bar visibly; but the pause is taken in slices of at
// least kSleepSliceUs, never per file: Sleep(1) lasts a whole timer tick (15.6 ms by default
// on Windows), which per file would make a removal of 10,000 files take minutes. Time spent
// waiting elsewhere (a helper program, a slow disk) is not saved up for later steps. Once the
// bar is full nothing is paced.
//
// Reports are posted at most once per kPostIntervalUs (the window repaints no faster), and
// always the first one and the one that fills the bar; after that nothing is posted, since
// nothing could change on the bar.
//
// Used by one thread (the cleaner's); times are microseconds of any monotonic clock.
class QXProgressPacer {
public:
    static constexpr std::int64_t kStepUs = 1000;
    static constexpr std::int64_t kSleepSliceUs = 20000;
    static constexpr std::int64_t kPostIntervalUs = 16000;

    struct Step {
        // How long to wait before posting (0: not at all), in milliseconds.
        unsigned waitMs = 0;
        // Whether this step's fraction is to be posted (after the wait).
        bool post = false;
    };

    // The decision for step `done` of `total`, reported at time `nowUs`.
    Step step(int done, int total, std::int64_t nowUs);

    // Microseconds of the system's monotonic performance counter, the clock the removal
    // reports its steps by.
    static std::int64_t steadyNowUs();

private:
    bool m_started = false;
    // When the steps so far may have been made at the earliest, at one per kStepUs.
    std::int64_t m_paceUs = 0;
    std::int64_t m_lastPostUs = 0;
    bool m_fullPosted = false;
};
