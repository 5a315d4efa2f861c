/*
 * Pairs a GDI+ bitmap, whose pixels last across frames, with a drawing context made anew by each
 * begin. Construction and resize both build on createBitmap and begin, and failure leaves a null
 * bitmap or context rather than throwing. The context is dropped before its bitmap is replaced.
 */
#include "gui/app/KmImageSurface.h"

#include "gui/app/KmRenderSettings.h"
#include "gui/core/KmDebugMessage.h"

KmImageSurface::KmImageSurface(int width, int height)
    : m_bitmap(createBitmap(width, height))
{
    m_width = width;
    m_height = height;
    begin();
    if (m_graphics)
        m_graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
}

KmImageSurface::~KmImageSurface()
{
    // The drawing context refers to the bitmap, so it must go first.
    m_graphics.reset();
    m_bitmap.reset();
}

std::unique_ptr<Gdiplus::Bitmap> KmImageSurface::createBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

void KmImageSurface::resize(int width, int height)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap = createBitmap(width, height);
    // Null alone is ambiguous: 200x100 with no bitmap is a failure and keeps the old state, while
    // 0x100 goes on and drops the bitmap.
    if (!bitmap && width > 0 && height > 0) {
        KmDebugMessage(0) << "KmImageSurface::resize: no bitmap of" << width << "x" << height;
        return;
    }
    const bool wasBegun = m_graphics != nullptr;
    m_graphics.reset();
    m_bitmap = std::move(bitmap);
    m_width = width;
    m_height = height;
    if (wasBegun) {
        begin();
        if (m_graphics)
            m_graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
    }
}

void KmImageSurface::begin()
{
    // Saved states are tokens of the old context and mean nothing to a new one.
    m_savedStates.clear();
    m_graphics.reset();
    if (!m_bitmap)
        return;
    std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(m_bitmap.get()));
    if (!graphics || graphics->GetLastStatus() != Gdiplus::Ok)
        return;
    // Settings belong to the context, so each new one needs them again.
    KmRenderSettings::instance().apply(graphics.get());
    m_graphics = std::move(graphics);
}

void KmImageSurface::end()
{
    m_savedStates.clear();
    m_graphics.reset();
}
