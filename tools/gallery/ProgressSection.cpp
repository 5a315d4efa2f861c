// Progress bars at the start, half way and full, in the progress window's skin.

#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

namespace {

// Draws three bars of one fixed size in a row, differing only in name and value. As the size is
// fixed, the returned size follows from the constants and not from measuring the widgets. The
// images come from the "uninstall" prefix, which the window's constructor assigns before it builds
// any section.
constexpr double kWidth = 220;
constexpr double kHeight = 12;
constexpr double kGap = 20;

KmSizeF build(GalleryWindow*, KmGraphicsItem* area)
{
    const struct {
        const wchar_t* name;
        double value;
    } bars[] = {{L"progressBar0", 0.0}, {L"progressBar50", 0.5}, {L"progressBar100", 1.0}};
    double x = 0;
    for (const auto& entry : bars) {
        KmProgressBar* bar = new KmProgressBar(area);
        bar->setObjectName(KmString(entry.name));
        bar->resize(kWidth, kHeight);
        bar->setInsets(0, 0, 0, 0);
        if (KmGraphicsFrameItem* track = bar->background())
            track->setStateImage(KmGraphicsFrameItem::NormalState, "uninstall:progressbar_bk.png");
        bar->setFillImage("uninstall:progressbar.png");
        bar->setFillMargins(1, 0, 3, 0);
        bar->setValue(entry.value);
        bar->setPos(x, 0);
        x += kWidth + kGap;
    }
    // Three bars bring x to 3 * 240 = 720; without the trailing gap the row is 700 wide, within
    // the 720 left between the window's margins.
    return KmSizeF(x - kGap, kHeight);
}

const GalleryRegistry::Registration g_section(GalleryRegistry::Section{"progress", L"Progress bars: 0, 50 and 100 %", 20, &build});

} // namespace
