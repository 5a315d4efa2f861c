#include "tests/support/PaintTestSupport.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmGdiplus.h"
#include "gui/app/KmImageSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class GdiplusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override
    {
        // Cached GDI+ objects must be disposed while GDI+ still runs, as the application does.
        KmApplication::runTeardownHooks();
        Gdiplus::GdiplusShutdown(m_token);
    }

private:
    ULONG_PTR m_token = 0;
};

const bool g_registered = [] {
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);
    return true;
}();

} // namespace

void ensureGdiplusForTests()
{
    (void)g_registered;
}

KmColor pixelAt(Gdiplus::Bitmap *bitmap, int x, int y)
{
    Gdiplus::Color color;
    if (!bitmap || bitmap->GetPixel(x, y, &color) != Gdiplus::Ok)
        return KmColor(0, 0, 0, 0);
    return KmColor::fromArgb(color.GetValue());
}

KmColor pixelAt(const KmImageSurface &surface, int x, int y)
{
    // Drawing may be batched; make sure it reached the bitmap before reading.
    if (surface.graphics())
        surface.graphics()->Flush(Gdiplus::FlushIntentionSync);
    return pixelAt(surface.bitmap(), x, y);
}

KmColor pixelAt(const KmDibSurface &surface, int x, int y)
{
    if (!surface.bits() || x < 0 || y < 0 || x >= surface.width() || y >= surface.height())
        return KmColor(0, 0, 0, 0);
    if (surface.graphics())
        surface.graphics()->Flush(Gdiplus::FlushIntentionSync);
    GdiFlush();
    return KmColor::fromArgb(surface.bits()[(surface.height() - 1 - y) * surface.width() + x]);
}

KmByteArray makePng(int width, int height, const std::function<KmColor(int x, int y)> &colorAt)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return KmByteArray();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(Gdiplus::ARGB(colorAt(x, y).argb())));

    CLSID clsid;
    if (!kmPngEncoder(&clsid))
        return KmByteArray();
    IStream *stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        return KmByteArray();
    KmByteArray bytes;
    if (bitmap.Save(stream, &clsid, nullptr) == Gdiplus::Ok) {
        HGLOBAL memory = nullptr;
        STATSTG stat = {};
        if (SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
            const void *data = GlobalLock(memory);
            if (data) {
                bytes = KmByteArray(static_cast<const char *>(data), int(stat.cbSize.QuadPart));
                GlobalUnlock(memory);
            }
        }
    }
    stream->Release();
    return bytes;
}

bool isWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool isNear(const KmColor &a, const KmColor &b, int tolerance)
{
    return std::abs(int(a.red()) - int(b.red())) <= tolerance && std::abs(int(a.green()) - int(b.green())) <= tolerance
        && std::abs(int(a.blue()) - int(b.blue())) <= tolerance && std::abs(int(a.alpha()) - int(b.alpha())) <= tolerance;
}

void PrintTo(const KmColor &color, std::ostream *out)
{
    *out << "(" << int(color.red()) << ", " << int(color.green()) << ", " << int(color.blue()) << ", "
         << int(color.alpha()) << ")";
}
