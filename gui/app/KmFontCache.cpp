#include "gui/app/KmFontCache.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmRenderSettings.h"
#include "gui/core/KmSingleton.h"

#include <cmath>

namespace {

// Published like the library's other singletons, but never destroyed: what it holds must go
// before GDI+ does, which the teardown hook sees to.
void* volatile g_instance = nullptr;

// A user interface has a handful of text styles; a program that makes many more (an
// animation of the size, say) starts over instead of growing without bound.
constexpr int kMaxFonts = 64;

} // namespace

KmFontCache* KmFontCache::instance()
{
    if (void* current = kmLoadSingleton(&g_instance))
        return static_cast<KmFontCache*>(current);
    KmFontCache* fresh = new KmFontCache();
    if (!fresh)
        return nullptr;
    void* winner = kmPublishSingleton(&g_instance, fresh);
    if (winner != fresh)
        delete fresh;
    else
        KmApplication::addTeardownHook(&KmFontCache::flushExisting);
    return static_cast<KmFontCache*>(winner);
}

KmFontCache* KmFontCache::existing()
{
    return static_cast<KmFontCache*>(kmLoadSingleton(&g_instance));
}

void KmFontCache::flushExisting()
{
    if (KmFontCache* cache = existing())
        cache->flush();
}

bool KmFontCache::Key::operator<(const Key& other) const
{
    if (size != other.size)
        return size < other.size;
    if (style != other.style)
        return style < other.style;
    if (exact != other.exact)
        return exact < other.exact;
    return family < other.family;
}

Gdiplus::Font* KmFontCache::find(const KmFont& font, bool exact)
{
    // GDI+ makes no font of such a size, and a NaN would break the map's ordering.
    if (!std::isfinite(font.size()))
        return nullptr;
    Key key{font.family(), font.size(), font.style(), exact};
    const auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second.get();
    if (int(m_fonts.size()) >= kMaxFonts)
        m_fonts.clear();
    std::unique_ptr<Gdiplus::Font> made = exact ? font.createExactFont() : font.createDrawingFont();
    Gdiplus::Font* result = made.get();
    m_fonts.emplace(std::move(key), std::move(made));
    return result;
}

Gdiplus::Font* KmFontCache::drawingFont(const KmFont& font)
{
    return find(font, false);
}

Gdiplus::Font* KmFontCache::exactFont(const KmFont& font)
{
    return find(font, true);
}

const Gdiplus::StringFormat* KmFontCache::stringFormat(int alignment)
{
    const int index = alignment >= 0 && alignment <= 2 ? alignment + 1 : 0;
    if (!m_formatMade[index]) {
        // A format GDI+ refused is asked for again next time, unlike a missing font family:
        // it means GDI+ is not running, which may change.
        std::unique_ptr<Gdiplus::StringFormat> format = KmFont::createStringFormat();
        if (!format)
            return nullptr;
        if (index > 0) {
            const auto gdiAlignment = Gdiplus::StringAlignment(alignment);
            format->SetAlignment(gdiAlignment);
            format->SetLineAlignment(gdiAlignment);
        }
        m_formats[index] = std::move(format);
        m_formatMade[index] = true;
    }
    return m_formats[index].get();
}

Gdiplus::Graphics* KmFontCache::measuringContext()
{
    if (m_measuringContext)
        return m_measuringContext.get();
    if (!m_measuringDc)
        m_measuringDc.reset(CreateCompatibleDC(nullptr));
    if (!m_measuringDc)
        return nullptr;
    std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(m_measuringDc.get()));
    if (!graphics || graphics->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    KmRenderSettings::instance().apply(graphics.get());
    m_measuringContext = std::move(graphics);
    return m_measuringContext.get();
}

void KmFontCache::flush()
{
    m_fonts.clear();
    for (int i = 0; i < 4; ++i) {
        m_formats[i].reset();
        m_formatMade[i] = false;
    }
    m_measuringContext.reset();
    m_measuringDc.reset();
}
