/*
 * Builds a framed image widget whose size is worked out from its child image item. A call to
 * setImage records the key, finds or creates the child, loads the pixmap, which gives the child
 * its new rectangle, and then adjustSize reads that rectangle to size the widget. The child is
 * reached through a weak pointer, so each method copes with its absence.
 */
#include "gui/widgets/KmImageWidget.h"

#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"

KM_DEFINE_CLASS(KmImageWidget, KmWidgetItem, kmTag("IEWT"))
KM_REGISTER_CLASS(KmImageWidget)

KmImageWidget::KmImageWidget(KmGraphicsItem* parent)
    : KmWidgetItem(parent)
{
    setName(KmString("imagewidget"));
    if (KmGraphicsFrameItem* frame = background()) {
        frame->setMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
        frame->setStateImage(KmGraphicsFrameItem::NormalState, "kmgui:edit_normal.png");
        frame->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:edit_hover.png");
        frame->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:edit_pressdown.png");
        frame->setStateImage(KmGraphicsFrameItem::FocusState, "kmgui:edit_focus.png");
        frame->setStateImage(KmGraphicsFrameItem::DisabledState, "kmgui:edit_disable.png");
    }
}

KmImageWidget::~KmImageWidget()
{
    // The item's destruction calls out (listeners, the scene, animations): weak pointers to
    // it read null from the start.
    markDying();
}

// The weak pointer reads null before the first image and again if the child was deleted from
// outside; either way a new child is made and remembered.
KmGraphicsPixmapItem* KmImageWidget::ensureImageItem()
{
    if (KmGraphicsPixmapItem* existing = imageItem())
        return existing;
    KmGraphicsPixmapItem* image = new KmGraphicsPixmapItem(this);
    if (!image)
        return nullptr;
    image->setName(KmString("image"));
    // adjustSize reads these margins back as the gap between image and widget edge.
    if (KmAnchors* anchors = image->anchors()) {
        anchors->setLeftMargin(kImageMargin);
        anchors->setTopMargin(kImageMargin);
        anchors->setRightMargin(kImageMargin);
        anchors->setBottomMargin(kImageMargin);
        anchors->setCenterIn(this);
    }
    m_imageItem = image;
    return image;
}

void KmImageWidget::setImage(const KmString& key)
{
    m_imageKey = key;
    KmGraphicsPixmapItem* image = ensureImageItem();
    if (!image)
        return;
    // The pixmap must be set before adjustSize, which takes the size from the child's rectangle.
    image->setPixmap(key);
    adjustSize();
}

void KmImageWidget::setImage(const char* key)
{
    setImage(KmString(key));
}

bool KmImageWidget::hasImage() const
{
    KmGraphicsPixmapItem* image = imageItem();
    return image && !image->pixmap().isNull();
}

void KmImageWidget::setFixedSize(bool fixed)
{
    if (m_fixedSize == fixed)
        return;
    m_fixedSize = fixed;
    adjustSize();
}

// A 48 x 32 image with margins of 2 gives a widget of 52 x 36. With a fixed size it returns before
// touching anything.
void KmImageWidget::adjustSize()
{
    KmGraphicsPixmapItem* image = imageItem();
    if (!image || m_fixedSize)
        return;
    KmAnchors* anchors = image->anchors();
    const double left = anchors ? anchors->leftMargin() : 0;
    const double right = anchors ? anchors->rightMargin() : 0;
    const double top = anchors ? anchors->topMargin() : 0;
    const double bottom = anchors ? anchors->bottomMargin() : 0;
    if (anchors) {
        anchors->setHorizontalCenterOffset(right - left);
        anchors->setVerticalCenterOffset(bottom - top);
    }
    const KmRectF own = image->rect();
    KmGraphicsItem::resize(own.width() + left + right, own.height() + top + bottom);
}
