#pragma once

#include "gui/app/KmForward.h"
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"
#include "gui/core/KmScopedHandle.h"
#include "gui/core/KmString.h"

#include <map>
#include <memory>

// The GDI+ objects text needs, made once and reused: fonts by family, size and style, the
// library's string formats by alignment, and the drawing context that measuring lays text out
// on. Every label is drawn again on every frame of a fade, and making a family, a font and a
// format each time costs more than drawing the text.
//
// One process-wide instance, created on first use; GUI thread only. Its objects are GDI+'s,
// so it joins the application's teardown (KmApplication::addTeardownHook) and is emptied
// before GDI+ shuts down; it fills again on the next use. Pointers it hands out are owned by
// the cache and stay valid until the next `flush`: use them at once, never keep them.
class KmFontCache : public KmPoolAllocated {
public:
    // Null only when memory runs out on first use.
    static KmFontCache* instance();
    // The cache if it has been made; never makes it.
    static KmFontCache* existing();

    // The font drawText uses: from the description's family, else from GDI+'s generic
    // sans-serif family; null when neither gives one. Failures are remembered too, so a
    // missing family costs its lookup once.
    Gdiplus::Font* drawingFont(const KmFont& font);
    // The font from the description's family only (canCreate, measure); null when that fails.
    Gdiplus::Font* exactFont(const KmFont& font);
    // The library's string format (KmFont::createStringFormat) with both alignments set to
    // `alignment` (a KmPainter::Alignment); any other value keeps the generic format's own.
    // Null when GDI+ cannot provide the generic format.
    const Gdiplus::StringFormat* stringFormat(int alignment);
    // A drawing context on a memory device context with the library's render settings, for
    // measuring text; null when none can be made.
    Gdiplus::Graphics* measuringContext();

    // How many font descriptions are cached (with or without a font).
    int count() const { return int(m_fonts.size()); }
    // Releases every GDI+ object the cache holds.
    void flush();

private:
    KmFontCache() = default;
    static void flushExisting();

    struct Key {
        KmString family;
        double size;
        int style;
        bool exact;
        bool operator<(const Key& other) const;
    };
    Gdiplus::Font* find(const KmFont& font, bool exact);

    using FontMap = std::map<Key, std::unique_ptr<Gdiplus::Font>, std::less<Key>,
                             KmPoolAllocator<std::pair<const Key, std::unique_ptr<Gdiplus::Font>>>>;

    FontMap m_fonts;
    // Index 0 is the format without alignment, 1 to 3 the three alignments.
    std::unique_ptr<Gdiplus::StringFormat> m_formats[4];
    bool m_formatMade[4] = {};
    KmScopedMemoryDc m_measuringDc;
    std::unique_ptr<Gdiplus::Graphics> m_measuringContext;
};
