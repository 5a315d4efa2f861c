// Prints how long the painter takes for a window's full frame and how long decoding the skin
// images takes, next to the floors they are measured against. Figures are medians of several
// runs; ratios come last.
//
//   decode: all 79 embedded images decoded from their PNG bytes (what the image cache does once
//           per key), per full set.
//   paint:  one full frame of a 716 x 427 back buffer: clear, the drop shadow and the
//           background as nine-patches, a dozen images and four texts, then a BitBlt of the
//           buffer to a second one, as a presentation would.
//   floor:  memset of the same buffer plus the same BitBlt.
//   text:   one short label drawn with drawText, and the same label measured with
//           KmFont::measure, per call (every label is redrawn on every frame of a fade).

#include "bench/BenchTiming.h"
#include "gui/app/KmApplication.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmGdiplus.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageCache.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmRenderSettings.h"
#include "gui/app/KmResourceLib.h"
#include "gui/app/KmUrl.h"
#include "gui/core/KmScopedHandle.h"
#include "resources/KmEmbeddedTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using benchtiming::now;

constexpr int kWidth = 716;
constexpr int kHeight = 427;
constexpr int kRuns = 7;


template <typename Work>
double medianSeconds(int iterations, Work work)
{
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const double start = now();
        for (int i = 0; i < iterations; ++i)
            work();
        runs.push_back((now() - start) / iterations);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

KmString tableUrl(const char *name)
{
    KmString url("dll:///");
    url.append(KmString(name));
    return url;
}

// Every image's bytes, as the resource layer hands them to the decoder.
std::vector<KmByteArray> allImageBytes()
{
    std::vector<KmByteArray> bytes;
    for (const KmEmbeddedTable *table : {&qxUninstallTable, &kmThemeTable})
        for (int i = 0; i < table->count; ++i)
            bytes.push_back(KmResourceLib::instance()->read(KmUrl(tableUrl(table->names[i]))));
    return bytes;
}

struct Frame {
    KmImage shadow {"kmgui:shadow.png"};
    KmImage background {"dll:///res/background.png"};
    std::vector<KmImage> images;
    KmFont titleFont;
    KmFont textFont;
};

void paintImages(KmPainter &painter, const Frame &frame, double progress)
{
    static const int places[][2] = {{16, 14}, {640, 10}, {670, 10}, {238, 80}, {560, 160}, {58, 330},
        {58, 330}, {300, 370}, {470, 370}, {120, 250}, {200, 250}, {280, 250}};
    for (size_t i = 0; i < frame.images.size() && i < 12; ++i) {
        const KmImage &image = frame.images[i];
        double width = image.width();
        if (i == 6) // the progress bar's fill covers part of its track
            width *= progress;
        painter.drawImage(KmRectF(places[i][0], places[i][1], width, image.height()), image,
            KmRectF(0, 0, width, image.height()));
    }
}

void paintTexts(KmPainter &painter, const Frame &frame)
{
    painter.drawText(KmRectF(40, 12, 400, 24), KmString(L"\x5378\x8F7DQX\x8BED\x97F3"), frame.titleFont);
    painter.drawText(KmRectF(58, 300, 600, 24), KmString(L"\x6B63\x5728\x5378\x8F7D\xFF0C\x8BF7\x7A0D\x5019..."),
        frame.textFont);
    painter.drawText(KmRectF(600, 300, 60, 24), KmString(L"42%"), frame.textFont, KmPainter::AlignFar);
    painter.drawText(KmRectF(300, 370, 130, 41), KmString(L"\x53D6\x6D88"), frame.textFont, KmPainter::AlignCenter);
}

enum Phase { PhaseClear = 1, PhaseNinePatches = 2, PhaseImages = 4, PhaseTexts = 8, PhaseAll = 15 };

void paintFrame(KmPainter &painter, const Frame &frame, double progress, int phases = PhaseAll)
{
    if (phases & PhaseClear)
        painter.clearRect(KmRect::fromEdges(0, 0, -1, -1));
    if (phases & PhaseNinePatches) {
        // Window shadow around the whole buffer, then the background inside it: its frame as a
        // nine-patch and its centre copied in.
        painter.drawBorderImage(KmRect(0, 0, kWidth, kHeight), frame.shadow, 12, 12, 12, 12);
        const KmRect inner(8, 8, 700, 410);
        painter.drawBorderImage(inner, frame.background, 10, 40, 10, 10);
        painter.drawImage(KmRectF(18, 48, 680, 360), frame.background, KmRectF(10, 40, 680, 360));
    }
    if (phases & PhaseImages)
        paintImages(painter, frame, progress);
    if (phases & PhaseTexts)
        paintTexts(painter, frame);
}


int run()
{
    registerTable(qxUninstallTable);
    registerTable(kmThemeTable);

    // Decoding.
    const std::vector<KmByteArray> bytes = allImageBytes();
    int decodable = 0;
    for (const KmByteArray &b : bytes) {
        KmImageData *data = KmImageData::decode(b, KmString());
        if (data && data->bitmap())
            ++decodable;
        if (data)
            data->deref();
    }
    const double decodeSet = medianSeconds(5, [&] {
        for (const KmByteArray &b : bytes) {
            KmImageData *data = KmImageData::decode(b, KmString());
            // GDI+ decodes lazily; touching a pixel makes it do the work being measured.
            Gdiplus::Color pixel;
            if (data && data->bitmap())
                data->bitmap()->GetPixel(0, 0, &pixel);
            if (data)
                data->deref();
        }
    });

    // Painting.
    Frame frame;
    for (const char *key : {"dll:///res/title.png", "dll:///res/min_normal.png", "dll:///res/normal_close.png",
             "dll:///res/recycle.png", "dll:///res/uninstalling.png", "dll:///res/progressbar_bk.png",
             "dll:///res/progressbar.png", "dll:///res/button_mid_normal.png", "dll:///res/cancel_normal.png",
             "kmgui:checkbox_default_normal.png", "kmgui:icon_notice.png", "kmgui:head.png"})
        frame.images.emplace_back(key);
    frame.titleFont = KmFont(KmString("Microsoft YaHei"));
    frame.titleFont.setSize(14);
    frame.titleFont.setColor(KmColor(189, 189, 189));
    frame.textFont = frame.titleFont;
    frame.textFont.setSize(12);

    KmDibSurface buffer;
    buffer.resize(kWidth, kHeight);
    KmDibSurface screen;
    screen.resize(kWidth, kHeight);
    screen.begin();
    if (!buffer.dib() || !screen.dib()) {
        std::fwprintf(stderr, L"paint_bench: cannot make the %d x %d buffers\n", kWidth, kHeight);
        return 1;
    }

    int frameNumber = 0;
    const double paint = medianSeconds(40, [&] {
        buffer.begin();
        {
            KmPainter painter(&buffer);
            paintFrame(painter, frame, (frameNumber++ % 100) / 100.0);
        }
        // Present while the section is still selected, as the host window does.
        if (buffer.graphics())
            buffer.graphics()->Flush(Gdiplus::FlushIntentionSync);
        BitBlt(screen.dc(), 0, 0, kWidth, kHeight, buffer.dc(), 0, 0, SRCCOPY);
        GdiFlush();
        buffer.end();
    });
    // The same frame on a GDI+ bitmap instead of the DIB section's device context.
    KmImageSurface layer(kWidth, kHeight);
    const double paintOnBitmap = medianSeconds(40, [&] {
        KmPainter painter(&layer);
        paintFrame(painter, frame, (frameNumber++ % 100) / 100.0);
        layer.graphics()->Flush(Gdiplus::FlushIntentionSync);
    });

    // Where the frame's time goes: each part alone, on a buffer that stays begun.
    buffer.begin();
    struct PhaseTime {
        const wchar_t *name;
        int phase;
        double seconds;
    } phases[] = {{L"clear", PhaseClear, 0}, {L"shadow and background nine-patches", PhaseNinePatches, 0},
        {L"12 images", PhaseImages, 0}, {L"4 texts", PhaseTexts, 0}};
    for (PhaseTime &phase : phases) {
        phase.seconds = medianSeconds(40, [&] {
            KmPainter painter(&buffer);
            paintFrame(painter, frame, 0.42, phase.phase);
            if (buffer.graphics())
                buffer.graphics()->Flush(Gdiplus::FlushIntentionSync);
        });
    }
    const double floor = medianSeconds(200, [&] {
        std::memset(buffer.bits(), 0, size_t(kWidth) * kHeight * 4);
        BitBlt(screen.dc(), 0, 0, kWidth, kHeight, buffer.dc(), 0, 0, SRCCOPY);
        GdiFlush();
    });
    buffer.end();
    screen.end();

    // Text alone: one label per call, on a small layer so that blending costs little.
    KmImageSurface label(200, 30);
    const KmString labelText(L"\x53D6\x6D88");
    const double drawText = medianSeconds(400, [&] {
        KmPainter painter(&label);
        painter.drawText(KmRectF(0, 0, 200, 30), labelText, frame.textFont, KmPainter::AlignCenter);
    });
    label.graphics()->Flush(Gdiplus::FlushIntentionSync);
    // The same label with the family, font and format made for the call, as drawText did
    // before fonts were cached: the difference is what the cache saves.
    const double drawTextUncached = medianSeconds(400, [&] {
        Gdiplus::Graphics *g = label.graphics();
        Gdiplus::FontFamily family(frame.textFont.family().constData());
        Gdiplus::Font font(&family, Gdiplus::REAL(frame.textFont.size()), frame.textFont.style(), Gdiplus::UnitPixel);
        std::unique_ptr<Gdiplus::StringFormat> format = KmFont::createStringFormat();
        format->SetAlignment(Gdiplus::StringAlignmentCenter);
        format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::SolidBrush brush(Gdiplus::Color(254, 189, 189, 189));
        g->DrawString(labelText.constData(), labelText.length(), &font, Gdiplus::RectF(0, 0, 200, 30), format.get(),
            &brush);
    });
    label.graphics()->Flush(Gdiplus::FlushIntentionSync);
    const double measure = medianSeconds(400, [&] { KmFont::measure(frame.textFont, labelText); });
    // Measuring as it was done before: a device context, a drawing context, a family, a font
    // and a format per call.
    const double measureUncached = medianSeconds(400, [&] {
        KmScopedMemoryDc dc(CreateCompatibleDC(nullptr));
        Gdiplus::Graphics graphics(dc.get());
        KmRenderSettings::instance().apply(&graphics);
        Gdiplus::FontFamily family(frame.textFont.family().constData());
        Gdiplus::Font font(&family, Gdiplus::REAL(frame.textFont.size()), frame.textFont.style(), Gdiplus::UnitPixel);
        std::unique_ptr<Gdiplus::StringFormat> format = KmFont::createStringFormat();
        Gdiplus::RectF box;
        graphics.MeasureString(labelText.constData(), labelText.length(), &font, Gdiplus::RectF(0, 0, 0, 0),
            format.get(), &box);
    });

    // One frame of a hover fade as the paint walk draws it: the faded item (a button's hover
    // skin, 82 x 32) painted into a layer of its own, which is then blended onto the buffer
    // with its opacity. Each part alone, so that it shows where such a frame goes.
    const KmImage hoverSkin("kmgui:button_hover.png");
    constexpr int kLayerWidth = 82;
    constexpr int kLayerHeight = 32;
    buffer.begin();
    const double layerMake = medianSeconds(200, [&] { KmImageSurface faded(kLayerWidth, kLayerHeight); });
    KmImageSurface faded(kLayerWidth, kLayerHeight);
    const double layerPaint = medianSeconds(200, [&] {
        KmPainter painter(&faded);
        painter.drawBorderImage(KmRect(0, 0, kLayerWidth, kLayerHeight), hoverSkin, 4, 4, 4, 4);
        painter.drawImage(KmRectF(4, 4, kLayerWidth - 8, kLayerHeight - 8), hoverSkin,
            KmRectF(4, 4, hoverSkin.width() - 8, hoverSkin.height() - 8));
        faded.graphics()->Flush(Gdiplus::FlushIntentionSync);
    });
    faded.end();
    faded.setOpacity(0.5);
    const double layerBlend = medianSeconds(200, [&] {
        KmPainter painter(&buffer);
        painter.drawSurface(faded);
        if (buffer.graphics())
            buffer.graphics()->Flush(Gdiplus::FlushIntentionSync);
    });
    faded.setOpacity(1.0);
    const double layerBlendOpaque = medianSeconds(200, [&] {
        KmPainter painter(&buffer);
        painter.drawSurface(faded);
        if (buffer.graphics())
            buffer.graphics()->Flush(Gdiplus::FlushIntentionSync);
    });

    // One bar step as the fill repaints it: the progress bar's nine-patch fill (margins 5 and
    // 10) at 300 of its 601 pixels, under a clip of the band round its end (the cap and a
    // step of 3), against the same fill repainted whole.
    const KmImage barFill("dll:///res/progressbar.png");
    const auto paintFill = [&](const KmRectF* clip) {
        KmPainter painter(&buffer);
        if (clip)
            painter.setClipRect(*clip);
        const int height = barFill.height();
        painter.drawBorderImage(KmRect(20, 300, 300, height), barFill, 5, 0, 10, 0);
        painter.drawImage(KmRectF(25, 300, 285, height), barFill, KmRectF(5, 0, barFill.width() - 16, height));
        if (buffer.graphics())
            buffer.graphics()->Flush(Gdiplus::FlushIntentionSync);
    };
    const KmRectF band(20 + 290, 300, 13, barFill.height());
    const double fillBand = medianSeconds(200, [&] { paintFill(&band); });
    const double fillWhole = medianSeconds(200, [&] { paintFill(nullptr); });
    buffer.end();

    std::wprintf(L"images decodable: %d of %d\n", decodable, int(bytes.size()));
    std::wprintf(L"bar-fill-band-us: %.1f\n", fillBand * 1e6);
    std::wprintf(L"bar-fill-whole-us: %.1f\n", fillWhole * 1e6);
    std::wprintf(L"faded-layer-make-us: %.1f\n", layerMake * 1e6);
    std::wprintf(L"faded-layer-paint-us: %.1f\n", layerPaint * 1e6);
    std::wprintf(L"faded-layer-blend-us: %.1f\n", layerBlend * 1e6);
    std::wprintf(L"faded-layer-blend-opaque-us: %.1f\n", layerBlendOpaque * 1e6);
    std::wprintf(L"decode all %d images: %.2f ms per set (%.1f us per image)\n", int(bytes.size()),
        decodeSet * 1e3, decodeSet * 1e6 / std::max<size_t>(1, bytes.size()));
    std::wprintf(L"full paint %d x %d (2 nine-patches, 12 images, 4 texts, blit): %.3f ms per frame\n", kWidth,
        kHeight, paint * 1e3);
    for (const PhaseTime &phase : phases)
        std::wprintf(L"  of which %ls: %.3f ms\n", phase.name, phase.seconds * 1e3);
    std::wprintf(L"same frame on a KmImageSurface (GDI+ bitmap, no blit): %.3f ms per frame\n", paintOnBitmap * 1e3);
    std::wprintf(L"floor (memset + BitBlt of the same buffer): %.3f ms per frame\n", floor * 1e3);
    std::wprintf(L"ratio paint / floor: %.1f\n", paint / floor);
    std::wprintf(L"drawText of one label: %.1f us per call\n", drawText * 1e6);
    std::wprintf(L"  the same with family, font and format made per call: %.1f us\n", drawTextUncached * 1e6);
    std::wprintf(L"KmFont::measure of one label: %.1f us per call\n", measure * 1e6);
    std::wprintf(L"  the same with device context, font and format made per call: %.1f us\n",
        measureUncached * 1e6);
    return 0;
}

} // namespace

int wmain()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"paint_bench: GDI+ did not start\n");
        return 1;
    }
    const int result = run();
    KmApplication::runTeardownHooks();
    Gdiplus::GdiplusShutdown(token);
    return result;
}
