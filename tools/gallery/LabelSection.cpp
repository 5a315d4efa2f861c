// Labels: English, Chinese, and a smaller text, each sized by its text.

#include "gui/app/KmColor.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmLabel.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

#include <algorithm>

namespace {

// Builds a row of three labels from a table of name, text and pixel size. Each label's measured
// width decides where the next one starts, and the tallest sets the height returned to the window.
constexpr double kGap = 24;
const KmColor kTextColor(230, 230, 230, 255);

KmSizeF build(GalleryWindow*, KmGraphicsItem* area)
{
    const struct {
        const wchar_t* name;
        const wchar_t* text;
        double pixelSize;
    } labels[] = {
        {L"englishLabel", L"A label sized by its text", 14},
        {L"chineseLabel", L"确定卸载QX吗？中文标签", 14},
        {L"smallLabel", L"Small text, 11 px", 11},
    };
    double x = 0;
    double height = 0;
    for (const auto& entry : labels) {
        KmLabel* label = new KmLabel(area);
        label->setObjectName(KmString(entry.name));
        if (KmGraphicsSimpleTextItem* text = label->textItem()) {
            text->setColor(kTextColor);
            text->setPixelSize(entry.pixelSize);
        }
        // Set after the pixel size and before rect() is read, so the measurements below belong to
        // the final font size and text.
        label->setText(KmString(entry.text));
        label->setPos(x, 0);
        x += label->rect().width() + kGap;
        height = std::max(height, label->rect().height());
    }
    // The loop adds a gap after the last label too; it is taken off here.
    return KmSizeF(x - kGap, height);
}

const GalleryRegistry::Registration g_section(GalleryRegistry::Section{"labels", L"Labels", 30, &build});

} // namespace
