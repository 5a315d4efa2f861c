/*
 * Keeps a transparent bitmap and the GDI+ context that draws on it in step. The context is dropped
 * before its bitmap is replaced, and begin() makes a new one only when a bitmap exists, so a
 * failed allocation leaves graphics() null. begin() keeps the pixels; the constructor and resize()
 * clear them.
 */
#include "gui/app/KmImageSurface.h"

#include "gui/app/KmRenderSettings.h"

KmImageSurface::KmImageSurface(int width, int height)
{
    createBitmap(width, height);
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

void KmImageSurface::createBitmap(int width, int height)
{
    // The requested size is kept even when no bitmap results.
    m_width = width;
    m_height = height;
    m_bitmap.reset();
    if (width <= 0 || height <= 0)
        return;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return;
    m_bitmap = std::move(bitmap);
}

void KmImageSurface::resize(int width, int height)
{
    const bool wasBegun = m_graphics != nullptr;
    m_graphics.reset();
    createBitmap(width, height);
    if (wasBegun) {
        begin();
        if (m_graphics)
            m_graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
    }
}

void KmImageSurface::begin()
{
    // Saved states are tokens of the context being dropped and mean nothing to the next one.
    m_savedStates.clear();
    m_graphics.reset();
    if (!m_bitmap)
        return;
    std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(m_bitmap.get()));
    if (!graphics || graphics->GetLastStatus() != Gdiplus::Ok)
        return;
    KmRenderSettings::instance().apply(graphics.get());
    m_graphics = std::move(graphics);
}

void KmImageSurface::end()
{
    m_graphics.reset();
}
