// Scroll areas whose content is taller than the area, wider, both, and exactly as large
// (no bars). The content is striped so that scrolling shows. The state "scrolled" moves
// every bar to its end.

#include "gui/app/KmColor.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmScrollArea.h"
#include "gui/widgets/KmScrollBar.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

namespace {

constexpr double kAreaWidth = 150;
constexpr double kAreaHeight = 100;
constexpr double kGap = 24;
constexpr double kStripe = 20;

const KmColor kLight(120, 150, 190, 255);
const KmColor kDark(70, 95, 130, 255);

struct AreaShape {
    const wchar_t* name;
    double contentWidth;
    double contentHeight;
};

const AreaShape kAreas[] = {
    {L"tallScrollArea", 120, 400},
    {L"wideScrollArea", 420, 70},
    {L"bothScrollArea", 420, 400},
    {L"fittingScrollArea", kAreaWidth, kAreaHeight},
};

// Stripes across the content (rows for a tall one, columns for a wide one, a checkerboard
// for both), so that every scrolled position looks different.
KmGraphicsItem* makeContent(KmScrollArea* area, const AreaShape& shape)
{
    KmGraphicsRectItem* content = new KmGraphicsRectItem(area);
    content->setObjectName(KmString(shape.name) + KmString(L"Content"));
    content->resize(shape.contentWidth, shape.contentHeight);
    content->setColor(kDark);
    const int columns = int(shape.contentWidth / kStripe);
    const int rows = int(shape.contentHeight / kStripe);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if ((row + column) % 2 != 0)
                continue;
            KmGraphicsRectItem* cell = new KmGraphicsRectItem(content);
            cell->setPos(column * kStripe, row * kStripe);
            cell->resize(kStripe, kStripe);
            cell->setColor(kLight);
        }
    }
    return content;
}

// The bars an area makes are named alike in every area; the gallery names them after their
// area, so that each has a name of its own.
void nameBars(KmScrollArea* area)
{
    const KmString name = area->objectName();
    if (KmScrollBar* bar = area->verticalBar()) {
        bar->setObjectName(name + KmString(L"VerticalBar"));
        if (KmPushButton* thumb = bar->thumb())
            thumb->setObjectName(name + KmString(L"VerticalThumb"));
    }
    if (KmScrollBar* bar = area->horizontalBar()) {
        bar->setObjectName(name + KmString(L"HorizontalBar"));
        if (KmPushButton* thumb = bar->thumb())
            thumb->setObjectName(name + KmString(L"HorizontalThumb"));
    }
}

KmSizeF build(GalleryWindow*, KmGraphicsItem* area)
{
    double x = 0;
    for (const AreaShape& shape : kAreas) {
        KmScrollArea* scroll = new KmScrollArea(area);
        scroll->setObjectName(KmString(shape.name));
        scroll->resize(kAreaWidth, kAreaHeight);
        scroll->setPos(x, 0);
        scroll->setContent(makeContent(scroll, shape));
        nameBars(scroll);
        x += kAreaWidth + kGap;
    }
    return KmSizeF(x - kGap, kAreaHeight);
}

bool scrolled(GalleryWindow* gallery)
{
    bool moved = false;
    for (const AreaShape& shape : kAreas) {
        KmScrollArea* scroll = kmCast<KmScrollArea>(gallery->findItem(KmString(shape.name)));
        if (!scroll)
            return false;
        for (KmScrollBar* bar : {scroll->verticalBar(), scroll->horizontalBar()}) {
            if (bar && bar->isVisible()) {
                bar->setValue(bar->maximum());
                moved = true;
            }
        }
    }
    return moved;
}

const GalleryRegistry::Registration g_section(
    GalleryRegistry::Section{"scrollAreas", L"Scroll areas: tall, wide, both, exactly fitting", 60, &build});
const GalleryRegistry::Registration g_scrolled(
    GalleryRegistry::State{"scrolled", "every scroll area's bars at their end", &scrolled});

} // namespace
