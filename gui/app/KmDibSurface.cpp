#include "gui/app/KmDibSurface.h"

#include "gui/app/KmRenderSettings.h"

static_assert(sizeof(BITMAPV5HEADER) == 124, "the DIB header must be the 124-byte version 5 header");

KmDibSurface::KmDibSurface()
    : m_dc(CreateCompatibleDC(nullptr))
{
}

KmDibSurface::~KmDibSurface()
{
    // Context first (it draws on the device context), then the DIB section, which cannot be
    // deleted while it is selected, then the device context itself.
    m_graphics.reset();
    unselect();
    m_dib.reset();
    m_dc.reset();
}

void KmDibSurface::unselect()
{
    if (m_previous && m_dc) {
        SelectObject(m_dc.get(), m_previous);
        m_previous = nullptr;
    }
}

void KmDibSurface::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;

    m_graphics.reset();
    unselect();
    m_dib.reset();
    m_bits = nullptr;
    m_width = width;
    m_height = height;
    if (!m_dc || width <= 0 || height <= 0)
        return;

    // A positive height makes the section bottom-up, the layout UpdateLayeredWindow expects.
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof(header);
    header.bV5Width = width;
    header.bV5Height = height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(m_dc.get(), reinterpret_cast<const BITMAPINFO *>(&header),
        DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return;
    m_dib.reset(dib);
    m_bits = static_cast<uint32_t *>(bits);
}

void KmDibSurface::begin()
{
    m_savedStates.clear();
    if (!m_dib || !m_dc)
        return;
    if (!m_previous)
        m_previous = SelectObject(m_dc.get(), m_dib.get());
    if (m_graphics)
        return;
    std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(m_dc.get()));
    if (!graphics || graphics->GetLastStatus() != Gdiplus::Ok)
        return;
    KmRenderSettings::instance().apply(graphics.get());
    graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
    m_graphics = std::move(graphics);
}

void KmDibSurface::end()
{
    // GDI+ may batch drawing; flushing before the section leaves the device context makes the
    // pixels visible to whoever reads or blits them next.
    if (m_graphics)
        m_graphics->Flush(Gdiplus::FlushIntentionSync);
    unselect();
}
