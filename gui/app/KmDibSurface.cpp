#include "gui/app/KmDibSurface.h"

#include <cstring>

#include "gui/app/KmRenderSettings.h"
#include "gui/core/KmDebugMessage.h"

static_assert(sizeof(BITMAPV5HEADER) == 124, "the DIB header must be the 124-byte version 5 header");

KmDibSurface::KmDibSurface()
    : m_dc(CreateCompatibleDC(nullptr))
{
}

KmDibSurface::~KmDibSurface()
{
    // Context first (it draws on the device context), then the selection, because a section
    // cannot be deleted while it is selected, then the section and the device context.
    m_graphics.reset();
    m_selection.reset();
    m_dib.reset();
    m_dc.reset();
}

void KmDibSurface::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;

    if (!m_dc || width <= 0 || height <= 0) {
        m_graphics.reset();
        m_selection.reset();
        m_dib.reset();
        m_bits = nullptr;
        m_width = width;
        m_height = height;
        return;
    }

    // A positive height makes the section bottom-up, the layout UpdateLayeredWindow expects.
    // The system fills a new section with zeros: transparent black.
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof(header);
    header.bV5Width = width;
    header.bV5Height = height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_RGB;
    void* bits = nullptr;
    KmScopedBitmap dib(CreateDIBSection(m_dc.get(), reinterpret_cast<const BITMAPINFO*>(&header),
                                        DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) {
        // Keeping the old section keeps the window showing its last frame, and not recording
        // the size means the next resize to it is tried again instead of being skipped.
        KmDebugMessage(0) << "KmDibSurface::resize: CreateDIBSection failed for" << width << "x" << height
                          << "error" << static_cast<unsigned long>(GetLastError());
        return;
    }

    m_graphics.reset();
    m_selection.reset();
    m_dib = std::move(dib);
    m_bits = static_cast<uint32_t*>(bits);
    m_selection.emplace(m_dc.get(), m_dib.get());
    m_width = width;
    m_height = height;
}

void KmDibSurface::begin()
{
    Gdiplus::Graphics* g = m_graphics.get();
    if (g && !m_savedStates.empty()) {
        // States a painter saved and never restored: going back to the first one undoes
        // everything changed since (modes included), and drops the later ones with it.
        g->Restore(m_savedStates.front());
    }
    m_savedStates.clear();
    if (!m_dib || !m_selection || !m_selection->isSelected())
        return;

    if (!g) {
        std::unique_ptr<Gdiplus::Graphics> graphics(new Gdiplus::Graphics(m_dc.get()));
        if (!graphics || graphics->GetLastStatus() != Gdiplus::Ok)
            return;
        KmRenderSettings::instance().apply(graphics.get());
        graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
        m_graphics = std::move(graphics);
        return;
    }
    // The context lives across frames; what one frame set must not reach the next.
    g->ResetTransform();
    g->ResetClip();
    g->SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    KmRenderSettings::instance().apply(g);
}

void KmDibSurface::end()
{
    // GDI+ may batch drawing; flushing makes the pixels visible to whoever reads or blits the
    // section next.
    if (m_graphics)
        m_graphics->Flush(Gdiplus::FlushIntentionSync);
}

bool KmDibSurface::copyFrom(const KmDibSurface& source, const KmRect& rect)
{
    if (!m_bits || !source.m_bits || source.m_width != m_width || source.m_height != m_height)
        return false;
    const KmRect part = rect.intersected(KmRect::fromEdges(0, 0, m_width - 1, m_height - 1));
    if (!part.isValid())
        return true;
    // Drawing either side still holds back must land before the rows are read and written,
    // and the rows must land before anything draws again.
    if (m_graphics)
        m_graphics->Flush(Gdiplus::FlushIntentionSync);
    if (source.m_graphics)
        source.m_graphics->Flush(Gdiplus::FlushIntentionSync);
    GdiFlush();
    const std::size_t width = std::size_t(part.right() - part.left() + 1);
    for (int y = part.top(); y <= part.bottom(); ++y) {
        // Bottom-up sections: row y of the picture is row height - 1 - y of the memory.
        const std::size_t offset = std::size_t(m_height - 1 - y) * std::size_t(m_width) + std::size_t(part.left());
        std::memcpy(m_bits + offset, source.m_bits + offset, width * sizeof(uint32_t));
    }
    return true;
}

bool KmDibSurface::movePixels(const KmRect& target, const KmPoint& offset)
{
    // A move as long as the surface or longer takes nothing from it (and a huge one would
    // overflow the source's coordinates).
    if (!m_bits || target.isEmpty() || offset.x() <= -m_width || offset.x() >= m_width || offset.y() <= -m_height
        || offset.y() >= m_height)
        return false;
    const KmRect all = KmRect::fromEdges(0, 0, m_width - 1, m_height - 1);
    const KmRect source = target.translated(-offset.x(), -offset.y());
    if (!all.contains(target) || !all.contains(source))
        return false;
    if (m_graphics)
        m_graphics->Flush(Gdiplus::FlushIntentionSync);
    GdiFlush();
    const std::size_t width = std::size_t(target.width());
    // Rows are taken in the order that reads each source row before it is overwritten: from
    // the far end when the pixels move down. memmove copes with the overlap inside a row.
    const bool down = offset.y() > 0;
    for (int i = 0; i < target.height(); ++i) {
        const int y = down ? target.bottom() - i : target.top() + i;
        // Bottom-up sections: row y of the picture is row height - 1 - y of the memory.
        const std::size_t to = std::size_t(m_height - 1 - y) * std::size_t(m_width) + std::size_t(target.left());
        const std::size_t from =
            std::size_t(m_height - 1 - (y - offset.y())) * std::size_t(m_width) + std::size_t(source.left());
        std::memmove(m_bits + to, m_bits + from, width * sizeof(uint32_t));
    }
    return true;
}
