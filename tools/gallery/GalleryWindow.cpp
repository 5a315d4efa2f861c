#include "tools/gallery/GalleryWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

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
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmTitleBar.h"
#include "resources/KmEmbeddedTable.h"
#include "tools/gallery/GalleryRegistry.h"

namespace {

// The dark look the skins are drawn for.
const KmColor kWindowColor(85, 85, 85, 255);
const KmColor kHeadingColor(189, 189, 189, 255);

constexpr double kHeadingHeight = 22;
constexpr double kSectionGap = 12;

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
    buildFrame();
    buildSections();
}

GalleryWindow::~GalleryWindow()
{
    // The native window's last messages come while the frame window goes down; none of the
    // gallery's handlers may run then.
    markReceiverDying();
}

void GalleryWindow::buildFrame()
{
    // The bar shows the window's caption and icon, drags the window and drives it with its
    // buttons (its close asks the window, as every close does).
    new KmTitleBar(this, this);

    // A label, so that its size follows every text it is given, at every display scale.
    KmLabel* last = new KmLabel(this);
    last->setObjectName(KmString(L"lastActionText"));
    if (KmGraphicsSimpleTextItem* text = last->textItem()) {
        text->setColor(kHeadingColor);
        text->setPixelSize(13);
    }
    last->setText(KmString(L"nothing clicked yet"));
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
        KmGraphicsSimpleTextItem* heading =
            makeText(holder, name + KmString(L"Heading"), KmString(section.heading), kHeadingColor, 14);
        KmGraphicsItem* area = new KmGraphicsItem(holder);
        area->setObjectName(name + KmString(L"Area"));
        area->setPos(0, kHeadingHeight);
        const KmSizeF used = section.build(this, area);
        area->resize(used.width(), used.height());
        // The section holds its heading as well as its widgets.
        const double holderWidth = std::max(used.width(), heading->rect().width());
        holder->resize(holderWidth, kHeadingHeight + used.height());
        width = std::max(width, holderWidth);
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
    if (KmLabel* last = m_lastAction.data())
        last->setText(text);
}

KmString GalleryWindow::lastAction() const
{
    KmLabel* last = m_lastAction.data();
    return last ? last->text() : KmString();
}

void GalleryWindow::onWatchedClicked(KmGraphicsItem* item, KmEvent*)
{
    noteAction(KmString(L"clicked ") + (item ? item->objectName() : KmString()));
}

bool GalleryWindow::listen(KmGraphicsItem* item, const KmMetaClass* eventClass, GalleryReceiver::Callback callback)
{
    KmEventSignalDispatch* signals = item ? item->eventSignals() : nullptr;
    if (!signals)
        return false;
    m_receivers.push_back(std::make_unique<GalleryReceiver>(std::move(callback)));
    return signals->connect(eventClass, m_receivers.back().get(), &GalleryReceiver::onEvent);
}

KmGraphicsItem* GalleryWindow::findItem(const KmString& name) const
{
    // Not every layer lies below the window item; the walk is explicit, as for any tree.
    KmFrameWindow* self = const_cast<GalleryWindow*>(this);
    std::vector<KmGraphicsItem*> work{self, fullContentLayer(), popupLayer(), background()};
    while (!work.empty()) {
        KmGraphicsItem* item = work.back();
        work.pop_back();
        if (!item)
            continue;
        if (item->objectName() == name)
            return item;
        for (KmGraphicsItem* child : item->childItems())
            work.push_back(child);
    }
    return nullptr;
}
