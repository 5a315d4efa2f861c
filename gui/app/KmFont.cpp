/*
 * Keeps one process-wide default font description and turns descriptions into GDI+ fonts, string
 * formats and text measurements. A new description copies the default's fields, so changing the
 * default later leaves existing descriptions alone. The create functions hand the caller a new
 * object each time, while canCreate and measure go through KmFontCache, which calls back into
 * createExactFont when it has no entry yet.
 */
#include "gui/app/KmFont.h"

#include "gui/app/KmFontCache.h"
#include "gui/core/KmSingleton.h"

#include <new>

namespace {

// Makes a font of the description's size and style, in pixels, from a family; null on failure.
std::unique_ptr<Gdiplus::Font> fontFromFamily(const Gdiplus::FontFamily* family, double size, int style)
{
    // The null test lets callers pass the result of genericSansSerif straight in.
    if (!family || family->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    std::unique_ptr<Gdiplus::Font> font(
        new Gdiplus::Font(family, Gdiplus::REAL(size), style, Gdiplus::UnitPixel));
    // GDI+ reports a failed construction through the object's status, so a non-null pointer alone
    // does not mean a usable font.
    if (!font || font->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return font;
}

} // namespace

KmFont::KmFont()
{
    const KmFont& defaults = defaultFont();
    m_family = defaults.m_family;
    m_style = defaults.m_style;
    m_size = defaults.m_size;
    m_color = defaults.m_color;
}

KmFont::KmFont(const KmString& family)
    : KmFont()
{
    m_family = family;
}

KmFont::KmFont(DefaultTag)
    : m_family("SimSun")
    , m_style(StyleRegular)
    , m_size(14.0)
    , m_color(0, 0, 0, 255)
{
}

KmFont* KmFont::defaultInstance()
{
    // Published like the library's other singletons; the default lives until the process ends.
    static void* volatile s_default = nullptr;
    if (void* current = kmLoadSingleton(&s_default))
        return static_cast<KmFont*>(current);
    // The tag selects the constructor that sets its own values; the plain one would ask
    // defaultFont for them and end up here again.
    KmFont* fresh = new (std::nothrow) KmFont(DefaultTag());
    if (!fresh)
        return nullptr;
    // Two threads can both find the slot empty and build a description. Only one gets published,
    // and the loser deletes its own and returns the winner's, so all callers share one object.
    void* winner = kmPublishSingleton(&s_default, fresh);
    if (winner != fresh)
        delete fresh;
    return static_cast<KmFont*>(winner);
}

const KmFont& KmFont::defaultFont()
{
    if (KmFont* instance = defaultInstance())
        return *instance;
    // Only reached when memory ran out before the first description was made.
    static const KmFont s_fallback{DefaultTag()};
    return s_fallback;
}

void KmFont::setDefaultFamily(const KmString& family)
{
    // Without an instance the change is dropped, and the fallback in defaultFont keeps its initial
    // values.
    if (KmFont* instance = defaultInstance())
        instance->m_family = family;
}

void KmFont::setDefaultSize(double size)
{
    if (KmFont* instance = defaultInstance())
        instance->m_size = size;
}

const Gdiplus::FontFamily* KmFont::genericSansSerif()
{
    // GDI+'s wrapper keeps the family once it has been found; a failed lookup is retried, so
    // a call made before GDI+ started does not poison the rest of the run.
    return Gdiplus::FontFamily::GenericSansSerif();
}

std::unique_ptr<Gdiplus::Font> KmFont::createExactFont() const
{
    Gdiplus::FontFamily family(m_family.constData());
    return fontFromFamily(&family, m_size, m_style);
}

std::unique_ptr<Gdiplus::Font> KmFont::createDrawingFont() const
{
    Gdiplus::FontFamily named(m_family.constData());
    const Gdiplus::FontFamily* family = &named;
    if (named.GetLastStatus() != Gdiplus::Ok) {
        family = genericSansSerif();
        if (!family)
            return nullptr;
    }
    std::unique_ptr<Gdiplus::Font> font = fontFromFamily(family, m_size, m_style);
    // The named family can exist and still give no font, for instance when it lacks the style. The
    // pointer comparison keeps the generic family from being tried a second time when it was
    // already the one that failed.
    if (!font && family == &named)
        font = fontFromFamily(genericSansSerif(), m_size, m_style);
    return font;
}

std::unique_ptr<Gdiplus::StringFormat> KmFont::createStringFormat()
{
    const Gdiplus::StringFormat* generic = Gdiplus::StringFormat::GenericDefault();
    if (!generic)
        return nullptr;
    // The generic format is a shared object owned by GDI+, so flags and alignment are set on a
    // copy.
    std::unique_ptr<Gdiplus::StringFormat> format(new Gdiplus::StringFormat(generic));
    if (!format || format->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    return format;
}

bool KmFont::canCreate(const KmFont& font)
{
    KmFontCache* cache = KmFontCache::instance();
    return cache && cache->exactFont(font) != nullptr;
}

KmRectF KmFont::measure(const KmFont& font, const KmString& text)
{
    const KmRectF nothing(0.0, 0.0, 0.0, 0.0);
    KmFontCache* cache = KmFontCache::instance();
    if (!cache)
        return nothing;
    Gdiplus::Graphics* graphics = cache->measuringContext();
    Gdiplus::Font* gdiFont = cache->exactFont(font);
    // An alignment of -1 is outside 0 to 2 and selects the format that keeps the generic
    // alignment.
    const Gdiplus::StringFormat* format = cache->stringFormat(-1);
    if (!graphics || !gdiFont || !format)
        return nothing;
    Gdiplus::RectF box;
    // GDI+ takes a layout width and height of 0 as unlimited, so long text is not wrapped.
    const Gdiplus::RectF layout(0.0f, 0.0f, 0.0f, 0.0f);
    if (graphics->MeasureString(text.constData(), text.length(), gdiFont, layout, format, &box)
        != Gdiplus::Ok)
        return nothing;
    return KmRectF(box.X, box.Y, box.Width, box.Height);
}
