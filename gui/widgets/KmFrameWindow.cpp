#include "gui/widgets/KmFrameWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/app/KmColor.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmDisplayScale.h"
#include "gui/app/KmRegion.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/event/KmDefaultViewEventHandler.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/event/KmUpdateHoverEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmCursorManager.h"
#include "gui/window/KmItemClick.h"
#include "gui/window/KmWindow.h"

KM_DEFINE_CLASS(KmFrameWindow, KmWidgetItem, kmTag("FWOW"))
KM_REGISTER_CLASS(KmFrameWindow)

namespace {

const KmColor kDefaultBackground(143, 201, 151, 245);
const int kShadowImageMargin = 12;
const int kBackgroundMargin = 12;

KmGraphicsItem* makeLayer(KmGraphicsItem* parent, const char* name, double z)
{
    KmGraphicsItem* layer = new KmGraphicsItem(parent);
    if (!layer)
        return nullptr;
    layer->setName(KmString(name));
    layer->setZValue(z);
    // Layers only hold other items; the paint walk skips their own painting.
    layer->setFlag(KmGraphicsItem::HasNoContents, true);
    return layer;
}

} // namespace

KmFrameWindow::KmFrameWindow(KmObject* parent, bool shadowEnabled)
    : KmWidgetItem(nullptr)
    , KmObject(parent)
    , m_shadowEnabled(shadowEnabled)
    , m_caption(L"Vornak Engine")
{
    setAttribute(AttrResizable, true);
    setPathRoot(true);
    setRect(KmRectF(0, 0, m_geometry.width(), m_geometry.height()));
    // Empty background drags the window.
    setWindowDrag(DragsWindow);
    setFlag(Movable, true);
    setFlag(AcceptsHover, false);
    // A click on the background focuses the window itself; Tab then goes on to its buttons.
    setFlag(TabMovesFocus, true);

    m_scene = new KmGraphicsScene(this);
    if (m_scene) {
        m_scene->setEventHandler(new KmDefaultSceneEventHandler(m_scene));
        m_scene->setFlag(KmGraphicsScene::DeletesTopLevelItems, true);
    }
    m_view = new KmGraphicsView(m_scene, this);
    if (m_view) {
        KmDefaultViewEventHandler* defaultHandler = new KmDefaultViewEventHandler(m_view);
        m_view->setEventHandler(defaultHandler);
        if (KmViewEventHandler* handler = defaultHandler) {
            handler->setCallback(KmResizeEvent::staticMetaObject(), &KmFrameWindow::onResize);
            handler->setCallback(KmMoveEvent::staticMetaObject(), &KmFrameWindow::onMove);
            handler->setCallback(KmNcHitTestEvent::staticMetaObject(), &KmFrameWindow::onHitTest);
            handler->setCallback(KmWinOnShowEvent::staticMetaObject(), &KmFrameWindow::onShowEvent);
            handler->setCallback(KmWindowEvent::staticMetaObject(), &KmFrameWindow::onWindowEvent);
            handler->setCallback(KmMouseNcToClientEvent::staticMetaObject(), &KmFrameWindow::onNcToClient);
            handler->setCallback(KmKeyUpEvent::staticMetaObject(), &KmFrameWindow::onKeyUpEvent);
            handler->setCallback(KmKeyDownEvent::staticMetaObject(), &KmFrameWindow::onKeyDownEvent);
        }
    }

    KmGraphicsItem* full = makeLayer(nullptr, "_fullcontentlayer", 0);
    m_fullContentLayer = full;
    if (KmGraphicsMarginsPixmapItem* border = new KmGraphicsMarginsPixmapItem(full)) {
        border->setName(KmString("border"));
        // Under the content: the shadow image carries its full strength in its centre, which
        // the content covers.
        border->setZValue(-1);
        border->setPixmap("kmgui:shadow.png");
        border->setMargins(kShadowImageMargin, kShadowImageMargin, kShadowImageMargin, kShadowImageMargin);
        if (KmAnchors* anchors = border->anchors())
            anchors->setFill(full);
        border->setVisible(m_shadowEnabled);
        // The shadow and the fill below change only with the window's size and images: the
        // view paints them once per size and copies them into every frame.
        border->setFlag(CacheAsBitmap, true);
        m_border = border;
    }
    KmGraphicsItem* container = makeLayer(full, "contentcontainerlayer", 0);
    m_contentContainer = container;
    if (container) {
        if (KmAnchors* anchors = container->anchors()) {
            anchors->setFill(full);
            anchors->setMargins(m_shadowMargin);
        }
    }

    setParentItem(container);
    setName(KmString("frameWindow"));
    setName(KmString("window"));
    setZValue(2);
    if (KmAnchors* anchors = this->anchors())
        anchors->setFill(container);

    if (KmGraphicsFrameItem* face = background()) {
        face->setParentItem(container);
        face->setName(KmString("background"));
        face->setZValue(1);
        if (KmAnchors* anchors = face->anchors()) {
            anchors->clear();
            anchors->setFill(this);
        }
        face->setMargins(kBackgroundMargin, kBackgroundMargin, kBackgroundMargin, kBackgroundMargin);
        face->setRepaintOnStateChange(false);
        face->setFlag(CacheAsBitmap, true);
    }
    KmGraphicsItem* popup = makeLayer(container, "popupLayer", 3);
    m_popupLayer = popup;
    if (popup) {
        if (KmAnchors* anchors = popup->anchors())
            anchors->setFill(this);
    }

    setCaption(m_caption);
    setIconId(m_iconId);
    setBackgroundColor(kDefaultBackground);

    // The item never moves inside its own scene: the window moves instead, by the system's
    // caption drag.
    if (KmEventSignalDispatch* signals = eventSignals())
        signals->connect(KmDragMoveEvent::staticMetaObject(), this, &KmFrameWindow::onDragMove);

    if (m_scene && full) {
        m_scene->addItem(full);
        m_scene->setFlag(KmGraphicsScene::DeletesTopLevelItems, true);
        m_scene->setRole(KmGraphicsScene::RootWindowRole, this);
    }
    layoutForSize(SIZE_RESTORED, KmRectF(0, 0, m_geometry.width(), m_geometry.height()));
}

KmFrameWindow::~KmFrameWindow()
{
    // Leaving the scene calls out (its observers), and so does the rest of the destruction:
    // weak pointers to the window read null, and no signal reaches it, from the start.
    markDying();
    markReceiverDying();
    // The item leaves its own scene (and the content container) before the scene deletes the
    // layer tree; its children stay with it and go with the widget part, last.
    if (m_scene && KmGraphicsItem::scene() == m_scene)
        m_scene->removeItem(this);
}

KmGraphicsMarginsPixmapItem* KmFrameWindow::border() const
{
    return m_border.data();
}

KmString KmFrameWindow::itemPath() const
{
    return KmString(L"w") + KmString::number(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), 16);
}

// ---- Window settings ----------------------------------------------------------------------------

void KmFrameWindow::setCaption(const KmString& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    if (KmWindow* host = window()) {
        if (host->nativeHandle())
            host->setTitle(caption);
    }
    // Last: a slot may delete this window.
    m_captionChanged.emit(this);
}

void KmFrameWindow::setIconId(int resourceId)
{
    m_iconId = resourceId;
    if (KmWindow* host = window())
        host->setIcon(resourceId);
}

void KmFrameWindow::setAttribute(int bit, bool on)
{
    if (bit < 0 || bit >= kAttributeCount)
        return;
    const std::uint32_t mask = 1u << (bit % 32);
    if (on)
        m_attributes[bit / 32] |= mask;
    else
        m_attributes[bit / 32] &= ~mask;
}

bool KmFrameWindow::testAttribute(int bit) const
{
    if (bit < 0 || bit >= kAttributeCount)
        return false;
    return (m_attributes[bit / 32] & (1u << (bit % 32))) != 0;
}

double KmFrameWindow::scale() const
{
    return m_view ? m_view->scale() : 1.0;
}

KmRect KmFrameWindow::deviceGeometry() const
{
    const double factor = scale();
    return KmRect(m_geometry.left(), m_geometry.top(), KmDisplayScale::toDevice(m_geometry.width(), factor),
                  KmDisplayScale::toDevice(m_geometry.height(), factor));
}

void KmFrameWindow::setGeometry(const KmRect& rect)
{
    m_geometry = rect;
    KmWindow* host = window();
    if (host && host->nativeHandle()) {
        host->setGeometry(deviceGeometry());
        return;
    }
    layoutForSize(SIZE_RESTORED, KmRectF(rect.left(), rect.top(), rect.width(), rect.height()));
}

void KmFrameWindow::setGeometry(int x, int y, int width, int height)
{
    setGeometry(KmRect(x, y, width, height));
}

void KmFrameWindow::resize(int width, int height)
{
    setGeometry(KmRect(m_geometry.left(), m_geometry.top(), width, height));
}

void KmFrameWindow::setBackgroundColor(const KmColor& color)
{
    if (KmGraphicsFrameItem* face = background())
        face->setFillColor(color);
}

void KmFrameWindow::setContentOpaque(bool opaque)
{
    if (opaque == m_contentOpaque)
        return;
    m_contentOpaque = opaque;
    updateShadowCentre();
}

void KmFrameWindow::updateShadowCentre()
{
    KmGraphicsMarginsPixmapItem* border = m_border.data();
    if (!border)
        return;
    // The shadow item fills the whole window and its centre starts at the image's margin; the
    // content starts at the shadow margin and has its corners rounded away within half the
    // corner size of each corner. The centre lies under the content only when it starts that
    // far inside it.
    const int inset = kShadowImageMargin - m_shadowMargin;
    const bool underContent = inset >= 0 && 2 * inset >= m_cornerRadius;
    border->setDrawCenter(!(m_contentOpaque && underContent));
}

void KmFrameWindow::layoutForSize(int sizeType, const KmRectF& fullContent)
{
    KmGraphicsItem* full = m_fullContentLayer.data();
    KmGraphicsItem* container = m_contentContainer.data();
    if (full)
        full->setRect(fullContent);
    if (!container)
        return;
    KmAnchors* anchors = container->anchors();
    KmGraphicsMarginsPixmapItem* border = m_border.data();
    if (sizeType == SIZE_MAXIMIZED || sizeType == SIZE_MAXSHOW) {
        // A maximised window overhangs the work area; it has neither shadow nor corners.
        if (anchors)
            anchors->setMargins(0);
        container->setFlag(ClipsChildren, false);
        if (m_shadowEnabled && border)
            border->setVisible(false);
        return;
    }
    if (anchors)
        anchors->setMargins(m_shadowMargin);
    if (m_cornerRadius != 0) {
        // The corners are rounded in device pixels (a region made at 96 DPI and scaled up
        // would have steps one logical pixel high), and the shape is that region in the
        // item's logical coordinates.
        const double factor = scale();
        const KmRectF own = container->rect();
        const int radius = std::max(1, KmDisplayScale::toDevice(m_cornerRadius, factor));
        KmRegion corners = KmRegion::fromRoundedRect(
            KmRect(0, 0, static_cast<int>(own.width() * factor + 0.5), static_cast<int>(own.height() * factor + 0.5)),
            radius, radius);
        if (std::fabs(factor - 1.0) > 1e-9)
            corners = corners.scaled(1.0 / factor);
        container->setFlag(ClipsChildren, true);
        container->setShape(&corners);
    } else {
        container->setFlag(ClipsChildren, false);
    }
    if (m_shadowEnabled && border)
        border->setVisible(true);
}

// ---- Showing and closing ----------------------------------------------------------------------

KmWindow* KmFrameWindow::window() const
{
    return m_view ? KmWindow::fromViewWindow(m_view->window()) : nullptr;
}

HWND KmFrameWindow::nativeHandle() const
{
    KmWindow* host = window();
    return host ? host->nativeHandle() : nullptr;
}

void KmFrameWindow::show(int showCommand)
{
    if (!m_view)
        return;
    // A window closed earlier and shown again shows its content again.
    if (showCommand != SW_HIDE)
        setVisible(true);
    const bool existed = nativeHandle() != nullptr;
    // A window about to be made will most likely have the system's DPI (the monitor's, for
    // a per-monitor aware process, is known once it exists; the show event then places it
    // again at its own scale).
    if (!existed && !window())
        m_view->setScale(KmDisplayScale::systemScale());
    KmWeakPtr<KmRttiObject> self(static_cast<KmWidgetItem*>(this));
    m_view->show(showCommand, deviceGeometry());
    if (!self)
        return;
    if (!existed && nativeHandle())
        connectWindowSignals();
}

void KmFrameWindow::hide()
{
    show(SW_HIDE);
}

void KmFrameWindow::connectWindowSignals()
{
    KmWindow* host = window();
    if (!host)
        return;
    host->finalDestroyed().disconnect(this);
    host->closeRequested().disconnect(this);
    host->finalDestroyed().connect(this, &KmFrameWindow::onWindowDestroyed);
    host->closeRequested().connect(this, &KmFrameWindow::onWindowCloseRequested);
}

void KmFrameWindow::close()
{
    setVisible(false);
    KmWindow* host = window();
    if (!host || !host->nativeHandle()) {
        onWindowDestroyed(host);
        return;
    }
    // One connection, however often close is called.
    connectWindowSignals();
    // Destroys the native window now; its object stays until the message that called this
    // has returned, and with AttrDeleteOnClose this frame window goes later still.
    host->destroy();
}

void KmFrameWindow::closeRequest()
{
    close();
}

void KmFrameWindow::onWindowDestroyed(KmWindow* host)
{
    if (host)
        host->finalDestroyed().disconnect(this);
    if (testAttribute(AttrDeleteOnClose)) {
        if (KmDeferredDelete* deferred = KmDeferredDelete::instance())
            deferred->deleteLater(static_cast<KmWidgetItem*>(this));
    }
}

void KmFrameWindow::onWindowCloseRequested(KmWindow*, bool* handled)
{
    if (handled)
        *handled = true;
    // May close the window; nothing of this object is used after.
    closeRequest();
}

void KmFrameWindow::onDragMove(KmGraphicsItem*, KmEvent* event)
{
    if (event && nativeHandle())
        event->accept();
}

// ---- Keyboard -------------------------------------------------------------------------------

void KmFrameWindow::setDefaultButton(KmWidgetItem* button)
{
    m_defaultButton = button;
}

void KmFrameWindow::setCancelButton(KmWidgetItem* button)
{
    m_cancelButton = button;
}

bool KmFrameWindow::click(KmWidgetItem* widget)
{
    if (!widget || !m_scene || widget->scene() != m_scene)
        return false;
    return KmItemClick::send(widget);
}

bool KmFrameWindow::onKeyDown(unsigned virtualKey)
{
    // A key grabber (a modal panel in the popup layer) takes every key, Enter and Esc too:
    // the buttons under it must not act.
    if (m_scene && m_scene->role(KmGraphicsScene::KeyGrabberRole))
        return false;
    if (virtualKey == VK_RETURN) {
        KmGraphicsItem* focus = m_scene && m_scene->hasFocus() ? m_scene->focusItem() : nullptr;
        KmPushButton* focused = kmCast<KmPushButton>(focus);
        return click(focused ? focused : m_defaultButton.data());
    }
    if (virtualKey == VK_ESCAPE)
        return click(m_cancelButton.data());
    return false;
}

// ---- View callbacks -------------------------------------------------------------------------

KmFrameWindow* KmFrameWindow::of(KmGraphicsView* view)
{
    KmGraphicsScene* scene = view ? view->scene() : nullptr;
    return scene ? kmCast<KmFrameWindow>(scene->role(KmGraphicsScene::RootWindowRole)) : nullptr;
}

void KmFrameWindow::onResize(KmGraphicsView* view, KmSceneEvent* event)
{
    KmFrameWindow* self = of(view);
    if (!self)
        return;
    KmResizeEvent* resize = static_cast<KmResizeEvent*>(event);
    // A minimised window's size (nothing, at the minimised place) is not its geometry: the
    // window keeps the one it is restored to.
    if (resize->sizeType() != SIZE_MINIMIZED) {
        // The window's size is device pixels; the layers are laid out in logical ones, exactly
        // the window's size divided by the scale, so that what is anchored to the right or
        // bottom edge ends at the window's last device pixel.
        const double factor = self->scale();
        const KmRect& device = resize->windowRect();
        self->m_geometry = KmRect(device.left(), device.top(), KmDisplayScale::toLogicalRounded(device.width(), factor),
                                  KmDisplayScale::toLogicalRounded(device.height(), factor));
        self->layoutForSize(resize->sizeType(), KmRectF(0, 0, resize->windowSize().width() / factor,
                                                        resize->windowSize().height() / factor));
    }
    event->setTarget(self);
}

void KmFrameWindow::onMove(KmGraphicsView* view, KmSceneEvent* event)
{
    KmFrameWindow* self = of(view);
    if (!self)
        return;
    KmWindow* host = self->window();
    if (!host || !host->isMinimized()) {
        const KmRect& moved = static_cast<KmMoveEvent*>(event)->geometry();
        const double factor = self->scale();
        if (moved.isValid())
            self->m_geometry = KmRect(moved.left(), moved.top(), KmDisplayScale::toLogicalRounded(moved.width(), factor),
                                      KmDisplayScale::toLogicalRounded(moved.height(), factor));
    }
    event->setTarget(self);
}

int KmFrameWindow::borderHitTest(int x, int y, int width, int height, int border, bool maximised, int gripExtra)
{
    if (maximised)
        return HTCLIENT;
    const int b = border;
    if (b > 0) {
        if (x < b && y < b)
            return HTTOPLEFT;
        if (x < b && y >= b && y <= height - 1 - b)
            return HTLEFT;
        if (x >= width - b && y < b)
            return HTTOPRIGHT;
        if (x >= width - b && y >= b && y <= height - 1 - b)
            return HTRIGHT;
        if (x >= b && x <= width - 1 - b && y < b)
            return HTTOP;
    }
    if (b <= 0)
        return HTCLIENT;
    if (x < b && y >= height - b)
        return HTBOTTOMLEFT;
    if (x >= width - b - gripExtra && y >= height - b - gripExtra)
        return HTBOTTOMRIGHT;
    if (x >= b && x <= width - 1 - b && y >= height - b)
        return HTBOTTOM;
    return HTCLIENT;
}

void KmFrameWindow::onHitTest(KmGraphicsView* view, KmSceneEvent* event)
{
    KmFrameWindow* self = of(view);
    if (!self)
        return;
    KmNcHitTestEvent* hit = static_cast<KmNcHitTestEvent*>(event);
    const KmRect& area = hit->windowRect();
    const HWND hwnd = self->nativeHandle();
    // The borders are as wide as they look: 4 logical pixels, in the device pixels the hit
    // test is in.
    const double factor = self->scale();
    const int border = self->testAttribute(AttrResizable) ? KmDisplayScale::toDevice(kResizeBorder, factor) : 0;
    int code = borderHitTest(hit->clientPos().x(), hit->clientPos().y(), area.width(), area.height(), border,
                             hwnd && IsZoomed(hwnd), KmDisplayScale::toDevice(kBottomRightGripExtra, factor));
    if (code == HTCLIENT && self->testFlag(Movable)) {
        // The view phase comes before the event's scene coordinates are set.
        hit->mapToScene(view);
        if (KmWidgetItem::dragsWindow(hit->resolveTarget(self->m_scene)))
            code = HTCAPTION;
    }
    hit->setResult(code);
    event->setTarget(self);
}

void KmFrameWindow::onShowEvent(KmGraphicsView* view, KmSceneEvent* event)
{
    KmFrameWindow* self = of(view);
    if (!self)
        return;
    KmWinOnShowEvent* shown = static_cast<KmWinOnShowEvent*>(event);
    KmWindow* host = kmCast<KmWindow>(shown->window());
    if (host && shown->shown() != SW_HIDE) {
        // Before ShowWindow: the window is titled, placed and centred when it appears. Each
        // step may send the window's own size and move events back here. A window that is
        // already on the screen (normal, minimised or maximised) keeps its place: minimising,
        // maximising and restoring are the system's, which brings the window back to the
        // place and size it had, where the user may have dragged it; placing it here first
        // would make the centre the place it is restored to.
        KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(self));
        const HWND shownHwnd = host->nativeHandle();
        const bool appearing = !shownHwnd || !IsWindowVisible(shownHwnd);
        host->setTitle(self->m_caption);
        host->setIcon(self->m_iconId);
        if (appearing) {
            host->setGeometry(self->deviceGeometry());
            if (!guard)
                return;
            if (self->m_centerOnShow)
                host->centerOn(nullptr);
        }
        if (!guard)
            return;
        if (!self->testAttribute(AttrResizable)) {
            if (const HWND hwnd = host->nativeHandle()) {
                const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
                SetWindowLongW(hwnd, GWL_STYLE, style & ~LONG(WS_THICKFRAME | WS_MAXIMIZEBOX));
            }
        }
    }
    event->setTarget(self);
}

void KmFrameWindow::onWindowEvent(KmGraphicsView* view, KmSceneEvent* event)
{
    if (KmFrameWindow* self = of(view))
        event->setTarget(self);
}

void KmFrameWindow::onNcToClient(KmGraphicsView* view, KmSceneEvent* event)
{
    KmFrameWindow* self = of(view);
    if (!self)
        return;
    KmCursorManager::instance()->setCursor(KmCursorManager::Arrow);
    event->setTarget(self);
}

void KmFrameWindow::onKeyUpEvent(KmGraphicsView* view, KmSceneEvent* event)
{
    if (KmFrameWindow* self = of(view))
        event->setTarget(self);
}

void KmFrameWindow::onKeyDownEvent(KmGraphicsView* view, KmSceneEvent* event)
{
    KmFrameWindow* self = of(view);
    KmKeyDownEvent* key = static_cast<KmKeyDownEvent*>(event);
    if (!self || key->hasModifier(KmKeyEvent::ControlModifier) || key->hasModifier(KmKeyEvent::AltModifier))
        return;
    // The click may close or delete the window; the event lives on the host's stack.
    if (self->onKeyDown(key->virtualKey()))
        event->accept();
}
