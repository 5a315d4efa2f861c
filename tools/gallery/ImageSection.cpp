// Image widgets: three images of the library's skin and one whose key names no image, which
// shows only its frame.

#include "gui/widgets/KmImageWidget.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

#include <algorithm>

namespace {

// Places four image widgets side by side, moving on by each one's own width plus the gap, and
// returns the row's width and greatest height for the window to size the section with.
constexpr double kGap = 24;

KmSizeF build(GalleryWindow*, KmGraphicsItem* area)
{
    const struct {
        const wchar_t* name;
        const char* key;
    } images[] = {
        {L"iconImage", "kmgui:icon.png"},
        {L"noticeImage", "kmgui:icon_notice.png"},
        {L"headImage", "kmgui:head.png"},
        {L"missingImage", "kmgui:no_such_image.png"},
    };
    double x = 0;
    double height = 0;
    for (const auto& entry : images) {
        KmImageWidget* image = new KmImageWidget(area);
        image->setObjectName(KmString(entry.name));
        image->setImage(entry.key);
        image->setPos(x, 0);
        // Nothing here resizes the widget, so its width is read only after the image is set.
        x += image->rect().width() + kGap;
        height = std::max(height, image->rect().height());
    }
    return KmSizeF(x - kGap, height);
}

// Order 40 puts the images after the labels (30) and before the check boxes (50).
const GalleryRegistry::Registration g_section(
    GalleryRegistry::Section{"images", L"Image widgets (the last one's image is missing)", 40, &build});

} // namespace
