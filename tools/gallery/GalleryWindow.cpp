#include "tools/gallery/GalleryWindow.h"

#include <algorithm>

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmColor.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmResourceLib.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "resources/KmEmbeddedTable.h"
#include "tools/gallery/GalleryRegistry.h"

namespace {

// The dark look the skins are drawn for.
const KmColor kWindowColor(85, 85, 85, 255);
const KmColor kCaptionColor(230, 230, 230, 255);
const KmColor kHeadingColor(189, 189, 189, 255);

constexpr double kHeadingHeight = 22;
constexpr double kSectionGap = 18;

KmGraphicsSimpleTextItem* makeText(KmGraphicsItem* parent, const KmString& name, const KmString& text,
                                   const KmColor& color, double pixelSize)
{
    KmGraphicsSimpleTextItem* item = new KmGraphicsSimpleTextItem(parent);
    item->setObjectName(name);
    item->setText(text);
    item->setColor(color);
    item->setPixelSize(pixelSize);
    return item;
}

} // namespace

GalleryWindow::GalleryWindow()
    : KmFrameWindow(nullptr, true)
{
    // The library's own skin is always there; the uninstaller's images, which some sections
    // show, are taken by the same name as in its windows.
    registerTable(qxUninstallTable);
    KmImage::addDoubleSizeTable(&qxUninstallTable2x);
    KmAssignLib::instance()->assign(KmString("uninstall"), KmString("dll:///res"));
    setObjectName(KmString(L"galleryWindow"));
    setCaption(KmString(L"Km widget gallery"));
    setBackgroundColor(kWindowColor);
    // The fill is opaque and fills the window, so the shadow's centre under it, which could
    // not show, is never stretched over the whole window.
    setContentOpaque(true);
    setGeometry(0, 0, kWidth, kHeight);
    buildCaption();
    buildSections();
}

GalleryWindow::~GalleryWindow()
{
    // The native window's last messages come while the frame window goes down; none of the
    // gallery's handlers may run then.
    markReceiverDying();
}

void GalleryWindow::buildCaption()
{
    KmGraphicsSimpleTextItem* captionText = makeText(this, KmString(L"galleryCaption"), caption(), kCaptionColor, 14);
    captionText->setPos(12, 12);

    KmPushButton* close = new KmPushButton(this);
    close->setObjectName(KmString(L"galleryCloseButton"));
    close->setImage("kmgui:close_normal.png");
    close->setStateImage(KmGraphicsFrameItem::HoverState, "kmgui:close_hover.png");
    close->setStateImage(KmGraphicsFrameItem::PressedState, "kmgui:close_down.png");
    close->anchors()->setTop(KmAnchorLine(this, KmAnchorLine::Top));
    close->anchors()->setRight(KmAnchorLine(this, KmAnchorLine::Right));
    close->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this, &GalleryWindow::onCloseClicked);

    KmGraphicsSimpleTextItem* last = makeText(this, KmString(L"lastActionText"), KmString(L"nothing clicked yet"),
                                              kHeadingColor, 13);
    last->anchors()->setLeftMargin(kMargin);
    last->anchors()->setBottomMargin(12);
    last->anchors()->setLeft(KmAnchorLine(this, KmAnchorLine::Left));
    last->anchors()->setBottom(KmAnchorLine(this, KmAnchorLine::Bottom));
    m_lastAction = last;
}

void GalleryWindow::buildSections()
{
    KmGraphicsItem* content = new KmGraphicsItem(this);
    content->setObjectName(KmString(L"galleryContent"));
    content->setPos(kMargin, kContentTop);
    m_content = content;
    double y = 0;
    double width = 0;
    for (const GalleryRegistry::Section& section : GalleryRegistry::sections()) {
        const KmString name = KmString(section.name);
        KmGraphicsItem* holder = new KmGraphicsItem(content);
        holder->setObjectName(name + KmString(L"Section"));
        holder->setPos(0, y);
        makeText(holder, name + KmString(L"Heading"), KmString(section.heading), kHeadingColor, 14);
        KmGraphicsItem* area = new KmGraphicsItem(holder);
        area->setObjectName(name + KmString(L"Area"));
        area->setPos(0, kHeadingHeight);
        const KmSizeF used = section.build(this, area);
        area->resize(used.width(), used.height());
        holder->resize(std::max(used.width(), 1.0), kHeadingHeight + used.height());
        width = std::max(width, used.width());
        y += kHeadingHeight + used.height() + kSectionGap;
    }
    content->resize(width, y);
}

void GalleryWindow::watch(KmWidgetItem* widget)
{
    if (KmEventSignalDispatch* signals = widget ? widget->eventSignals() : nullptr)
        signals->connect(KmMouseClickedEvent::staticMetaObject(), this, &GalleryWindow::onWatchedClicked);
}

void GalleryWindow::noteAction(const KmString& text)
{
    if (KmGraphicsSimpleTextItem* last = m_lastAction.data())
        last->setText(text);
}

KmString GalleryWindow::lastAction() const
{
    KmGraphicsSimpleTextItem* last = m_lastAction.data();
    return last ? last->text() : KmString();
}

void GalleryWindow::onWatchedClicked(KmGraphicsItem* item, KmEvent*)
{
    noteAction(KmString(L"clicked ") + (item ? item->objectName() : KmString()));
}

void GalleryWindow::onCloseClicked(KmGraphicsItem*, KmEvent*)
{
    // Through the request, as every close of a window goes, so that a window that refuses
    // closing keeps that say.
    closeRequest();
}
