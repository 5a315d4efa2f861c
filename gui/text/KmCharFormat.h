#pragma once

#include "gui/app/KmFont.h"
#include "gui/app/KmForward.h"
#include "gui/core/KmPointF.h"
#include "gui/core/KmRectF.h"
#include "gui/core/KmRttiObject.h"
#include "gui/core/KmSizeF.h"
#include "gui/core/KmString.h"

// The character format of a run: its font, with which it measures and draws text. Sizes are
// in pixels, as GDI+ measures the text laid out at (0, 0) without a size limit, trailing
// spaces counted; a font GDI+ cannot make measures (0, 0) and draws nothing.
class KmCharFormat : public KmRttiObject {
    KM_OBJECT(KmCharFormat)
public:
    // The process-wide default font (KmFont::defaultFont) as it is now.
    KmCharFormat();
    explicit KmCharFormat(const KmFont& font);
    ~KmCharFormat() override = default;

    const KmFont& font() const { return m_font; }
    void setFont(const KmFont& font);
    // Changes whenever the font does, and differs between any two formats, so that a layout
    // that remembers measurements can tell they still hold.
    unsigned revision() const { return m_revision; }
    // The next value of the text model's process-wide revision counter (GUI thread only),
    // which documents and formats share so that no two of them ever show the same revision.
    static unsigned nextRevision();

    virtual KmSizeF measure(const KmString& text) const;
    virtual KmSizeF measureChars(const wchar_t* units, int count) const;
    virtual KmSizeF measureChar(wchar_t unit) const;
    // Draws `text` in the font into `rect`; nothing when the rectangle is empty.
    virtual void draw(KmPainter& painter, const KmRectF& rect, const KmString& text) const;
    // Measures the units, then draws them in a rectangle of that size at `position`.
    virtual void drawChars(KmPainter& painter, const KmPointF& position, const wchar_t* units,
                           int count) const;
    virtual void drawChar(KmPainter& painter, const KmPointF& position, wchar_t unit) const;

private:
    KmFont m_font;
    unsigned m_revision;
};
