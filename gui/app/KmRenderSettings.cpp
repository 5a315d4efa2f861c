#include "gui/app/KmRenderSettings.h"

#include "gui/core/KmSingleton.h"

const KmRenderSettings& KmRenderSettings::instance()
{
    // Published like the library's other singletons; it lives until the process ends.
    static void* volatile s_instance = nullptr;
    if (void* current = kmLoadSingleton(&s_instance))
        return *static_cast<KmRenderSettings*>(current);
    KmRenderSettings* fresh = new KmRenderSettings();
    if (!fresh) {
        // Out of memory this early: the same settings from static storage.
        static const KmRenderSettings s_fallback;
        return s_fallback;
    }
    void* winner = kmPublishSingleton(&s_instance, fresh);
    if (winner != fresh)
        delete fresh;
    return *static_cast<KmRenderSettings*>(winner);
}

void KmRenderSettings::apply(Gdiplus::Graphics* graphics) const
{
    if (!graphics)
        return;
    graphics->SetTextRenderingHint(m_textRenderingHint);
    graphics->SetInterpolationMode(m_interpolationMode);
    graphics->SetCompositingQuality(m_compositingQuality);
}
