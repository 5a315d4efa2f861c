#include "gui/app/KmRenderSettings.h"

#include <new>

const KmRenderSettings &KmRenderSettings::instance()
{
    // Published with a compare-and-exchange like the library's other singletons: a thread that
    // loses the race frees its candidate and uses the winner's. The instance lives until exit.
    static KmRenderSettings *volatile s_instance = nullptr;
    KmRenderSettings *current = s_instance;
    if (current)
        return *current;
    KmRenderSettings *candidate = new (std::nothrow) KmRenderSettings();
    if (!candidate) {
        // Out of memory this early leaves nothing better than defaults that are never freed.
        static const KmRenderSettings s_fallback;
        return s_fallback;
    }
    void *previous = InterlockedCompareExchangePointer(
        reinterpret_cast<void *volatile *>(&s_instance), candidate, nullptr);
    if (previous) {
        delete candidate;
        return *static_cast<KmRenderSettings *>(previous);
    }
    return *candidate;
}

void KmRenderSettings::apply(Gdiplus::Graphics *graphics) const
{
    if (!graphics)
        return;
    graphics->SetTextRenderingHint(m_textRenderingHint);
    graphics->SetInterpolationMode(m_interpolationMode);
    graphics->SetCompositingQuality(m_compositingQuality);
}
