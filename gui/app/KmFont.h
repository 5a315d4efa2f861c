#pragma once

#include "gui/app/KmColor.h"
#include "gui/app/KmGdiplus.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmString.h"

#include <memory>

// A font description: family, GDI+ style bits, size in pixels and text colour. A new
// description copies style, size and colour from the process-wide default font and takes its
// family unless one is given, so that the whole user interface follows one setting.
class KmFont {
public:
    enum Style {
        StyleRegular = 0,
        StyleBold = 1,
        StyleItalic = 2,
        StyleUnderline = 4,
        StyleStrikeout = 8,
    };

    KmFont();
    explicit KmFont(const KmString& family);

    const KmString& family() const { return m_family; }
    void setFamily(const KmString& family) { m_family = family; }
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    double size() const { return m_size; }
    void setSize(double size) { m_size = size; }
    const KmColor& color() const { return m_color; }
    void setColor(const KmColor& color) { m_color = color; }

    // The process-wide default, first "SimSun", regular, 14 pixels, opaque black. Its changes
    // apply to descriptions made afterwards.
    static const KmFont& defaultFont();
    static void setDefaultFamily(const KmString& family);
    static void setDefaultSize(double size);

    // Whether GDI+ knows a family of this name and can make a font of the description's size
    // and style from it (pixel units). No fallback family is tried.
    static bool canCreate(const KmFont& font);
    // The bounding box of `text` laid out at (0, 0) without a size limit, trailing spaces
    // counted. (0, 0, 0, 0) when the family does not exist.
    static KmRectF measure(const KmFont& font, const KmString& text);

    // The GDI+ font for drawing: the description's family, else the generic sans-serif family;
    // null when neither gives a font. Each call makes a new font; drawing and measuring take
    // theirs from KmFontCache instead.
    std::unique_ptr<Gdiplus::Font> createDrawingFont() const;
    // The GDI+ font from the description's family only; null when that fails.
    std::unique_ptr<Gdiplus::Font> createExactFont() const;

    // The string format the library lays text out with: GDI+'s generic default plus measuring
    // trailing spaces. Null when GDI+ cannot provide the generic format.
    static std::unique_ptr<Gdiplus::StringFormat> createStringFormat();
    // GDI+'s generic sans-serif family, looked up once per process; null when GDI+ has none
    // (Wine without Tahoma, for example).
    static const Gdiplus::FontFamily* genericSansSerif();

private:
    // Builds the first default description, which cannot copy from a default yet.
    struct DefaultTag {};
    explicit KmFont(DefaultTag);
    static KmFont* defaultInstance();

    KmString m_family;
    int m_style = StyleRegular;
    double m_size = 14.0;
    KmColor m_color;
};
