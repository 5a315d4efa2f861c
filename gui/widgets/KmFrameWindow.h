#pragma once

#include <cstdint>

#include <windows.h>

#include "gui/core/KmObject.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmSignal.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"
// KmWidgetItem reads its background inline.
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmWidgetItem.h"

class KmColor;
class KmEvent;
class KmGraphicsMarginsPixmapItem;
class KmGraphicsScene;
class KmGraphicsView;
class KmSceneEvent;
class KmWindow;

// The widget application windows derive from: a borderless layered top-level window whose
// scene draws its drop shadow, its rounded corners and everything in it.
//
// The frame window builds its own scene and view and this tree of layers:
//   "_fullcontentlayer"          the whole native window
//     "border"                   the drop shadow, a nine-patch of "kmgui:shadow.png" with
//                                margins 12 over the whole window, under the content
//     "contentcontainerlayer"    8 pixels in on every side (none when maximised); clips its
//                                children to a rectangle with 5-pixel rounded corners
//       "background"             the widget's background: the window's fill colour
//       "window"                 this item: what subclasses put their items into
//       "popupLayer"             above everything, the size of this item
// The shadow and the background's fill are flagged CacheAsBitmap: the view paints them (and
// whatever a subclass flags right above them) once per size and scale into its static layer
// and copies that into every frame.
//
// Behaviour: caption and icon go to the native window; the edges are 4-pixel resize borders
// when AttrResizable is set (it is by default); pressing where no widget takes the press
// (the window drag rule: the first widget from the item under the pointer up whose
// windowDrag is 0 or 1 decides; this item's is 1) drags the window by the system's own
// caption drag; showing centres the window on its monitor's work area (centerOnShow);
// Alt+F4 and other requests to close call closeRequest(); Enter presses the focused push
// button or else the default button, Esc the cancel button.
//
// Use (a subclass is made through its meta-class, like the uninstaller's two windows):
//     class MyWindow : public KmFrameWindow { ... };
//     MyWindow::MyWindow() : KmFrameWindow(nullptr, true) {
//         setGeometry(0, 0, 297, 187);
//         setAttribute(AttrResizable, false);
//         setBackgroundColor(KmColor(85, 85, 85, 255));
//         KmPushButton* ok = new KmPushButton(this);        // children of the window item
//         ok->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this,
//                                     &MyWindow::onOk);
//         setDefaultButton(ok);
//         // Window messages from WM_USER up reach the window item as KmWindowEvent; their
//         // parameters come from whoever posted them, so they are data, never pointers.
//         eventSignals()->connect(KmWindowEvent::staticMetaObject(), this, &MyWindow::onMessage);
//         // Every size change (the window's own included) arrives as KmResizeEvent.
//     }
//     window->show();                 // SW_SHOWNORMAL: titled, placed, centred, then shown
//     window->close();                // from anywhere, a click handler included
//
// Minimising keeps `geometry` at the window's normal place and size: moves and sizes of a
// minimised window are not the window's geometry, and setting the geometry of a minimised
// window changes where it is restored, without restoring it. So a restored window comes
// back where it was, and a handler that resizes the window on every resize stops at once.
//
// Closing: close() hides the item and destroys the native window at once; with
// AttrDeleteOnClose set the frame window deletes itself later, from the deferred deletions,
// so close() may be called from inside a click on one of its buttons. The native window's
// object outlives the message that closed it.
//
// Ownership: the frame window owns its scene and its view (children of its KmObject part);
// the scene owns the layer tree; the view owns the KmWindow and so the native window. A
// frame window is a top-level object (its KmObject parent is the constructor's parent).
// Destroying it takes the native window down with it.
class KmFrameWindow : public KmWidgetItem, public KmObject, public KmSlotReceiver {
    KM_OBJECT(KmFrameWindow)

public:
    // Attribute bits (0 to 159); only these two have a meaning.
    enum Attribute {
        AttrDeleteOnClose = 55,
        AttrResizable = 133,
    };
    static constexpr int kAttributeCount = 160;
    static constexpr int kResizeBorder = 4;
    // The bottom-right grip is this much larger than the other corners, both ways.
    static constexpr int kBottomRightGripExtra = 10;

    explicit KmFrameWindow(KmObject* parent = nullptr, bool shadowEnabled = true);
    ~KmFrameWindow() override;

    // "w" followed by the frame window's address in lower-case hex, so that the paths of the
    // items inside begin with a token unique to the window.
    KmString itemPath() const override;
    bool isWindowRoot() const override { return true; }

    // ---- Window settings --------------------------------------------------------------------
    const KmString& caption() const { return m_caption; }
    // Stores the caption, gives it to the native window and tells captionChanged when it is
    // a change. The signal's slots may do anything, delete this window included.
    void setCaption(const KmString& caption);
    // The parts of the window that show its caption (a title bar) follow it through this.
    KmSignal<KmFrameWindow*>& captionChanged() { return m_captionChanged; }
    int iconId() const { return m_iconId; }
    void setIconId(int resourceId);
    void setAttribute(int bit, bool on = true);
    bool testAttribute(int bit) const;
    // Note: geometry(), both setGeometry() and resize() below are the native window's, and
    // they hide the item's functions of the same names, which take and return another type
    // in another space (KmGraphicsItem::geometry() and setGeometry(const KmRectF&): the item
    // in its parent's coordinates, in fractional scene units; KmGraphicsItem::resize(double,
    // double)). Through a KmFrameWindow pointer these are the window's: the screen rectangle
    // in whole pixels, the item's own geometry following from the window's client size. The
    // item's are reached through a KmGraphicsItem pointer, or qualified.
    //
    // The window's rectangle when not minimised (inclusive right and bottom): its top-left is
    // its place on the screen (device pixels, as the system gives it), its size is logical
    // (the native window is that size times the display scale: 297 x 187 is 446 x 281 at
    // 144 DPI). At 96 DPI both are the same pixels.
    const KmRect& geometry() const { return m_geometry; }
    // The native window's rectangle for `geometry` at the view's display scale.
    KmRect deviceGeometry() const;
    // Device pixels per logical pixel of the window (its view's), 1 at 96 DPI.
    double scale() const;
    void setGeometry(const KmRect& rect);
    void setGeometry(int x, int y, int width, int height);
    void resize(int width, int height);
    bool centerOnShow() const { return m_centerOnShow; }
    void setCenterOnShow(bool on) { m_centerOnShow = on; }
    int cornerRadius() const { return m_cornerRadius; }
    int shadowMargin() const { return m_shadowMargin; }
    bool isShadowEnabled() const { return m_shadowEnabled; }
    // The fill of the window's background.
    void setBackgroundColor(const KmColor& color);
    // Whether what the window shows covers its whole content rectangle (the window less its
    // shadow margin, inside the rounded corners) with opaque pixels: an opaque background
    // image or fill anchored to fill it, with nothing translucent above the shadow in between
    // (the window item and its layers at full opacity). Said by whoever builds the content;
    // false until then. While it holds, the shadow image's stretched centre, which lies wholly
    // under the content, is not drawn: it could not show, and stretching it over the whole
    // window was the costliest part of a full repaint.
    bool isContentOpaque() const { return m_contentOpaque; }
    void setContentOpaque(bool opaque);

    // ---- Showing and closing ------------------------------------------------------------------
    // Shows the native window with a ShowWindow command, creating it on first use; SW_HIDE
    // (hide) creates it without showing it. Caption and icon are applied just before a
    // showing command takes effect; geometry and centring only when the window appears (it
    // was hidden), so minimising, maximising and restoring keep the place the window had.
    void show(int showCommand = SW_SHOWNORMAL);
    void hide();
    // Hides the item and destroys the native window (at once when there is none: the
    // destruction handling runs directly).
    void close();
    // The window was asked to close from outside its scene: Alt+F4, the taskbar, the system
    // menu, another program's WM_CLOSE. The default closes the window; a subclass refuses by
    // not closing (a window whose work must finish first), or closes its own way.
    virtual void closeRequest();
    // The native window handle, or null.
    HWND nativeHandle() const;
    KmWindow* window() const;

    // ---- Keyboard -----------------------------------------------------------------------------
    // The button Enter presses when no push button has the focus, and the one Esc presses.
    // Held weakly; null clears.
    void setDefaultButton(KmWidgetItem* button);
    KmWidgetItem* defaultButton() const { return m_defaultButton.data(); }
    void setCancelButton(KmWidgetItem* button);
    KmWidgetItem* cancelButton() const { return m_cancelButton.data(); }
    // Clicks `widget` as a release of the mouse over it would (a KmMouseClickedEvent through
    // the scene), when it is visible and enabled in this window. May delete anything, this
    // window included. Returns whether the click was sent.
    bool click(KmWidgetItem* widget);

    // ---- Parts --------------------------------------------------------------------------------
    // The scene is the item's own (scene()), made by the constructor.
    KmGraphicsView* view() const { return m_view; }
    KmGraphicsItem* popupLayer() const { return m_popupLayer.data(); }
    KmGraphicsItem* fullContentLayer() const { return m_fullContentLayer.data(); }
    KmGraphicsItem* contentContainer() const { return m_contentContainer.data(); }
    KmGraphicsMarginsPixmapItem* border() const;

    // The hit-test code of client point (x, y) in a window of `width` x `height` with resize
    // borders `border` pixels wide (0: none), as WM_NCHITTEST answers it before the window
    // drag rule: a resize code on the borders, HTCLIENT elsewhere and whenever `maximised`.
    // The bottom-right grip is `gripExtra` pixels larger both ways. All in device pixels.
    static int borderHitTest(int x, int y, int width, int height, int border, bool maximised,
                             int gripExtra = kBottomRightGripExtra);

private:
    // Lays the layers out for a window of `width` x `height` in `sizeType` (WM_SIZE's).
    void layoutForSize(int sizeType, const KmRectF& fullContent);
    // Draws the shadow's centre only where it could show through the content.
    void updateShadowCentre();
    void connectWindowSignals();
    void onWindowDestroyed(KmWindow* window);
    void onWindowCloseRequested(KmWindow* window, bool* handled);
    void onDragMove(KmGraphicsItem* item, KmEvent* event);
    // Enter and Esc.
    bool onKeyDown(unsigned virtualKey);

    // The frame window a view shows (its scene's root window item), or null.
    static KmFrameWindow* of(KmGraphicsView* view);
    // Callbacks on the view's handler, one per event class.
    static void onResize(KmGraphicsView* view, KmSceneEvent* event);
    static void onMove(KmGraphicsView* view, KmSceneEvent* event);
    static void onHitTest(KmGraphicsView* view, KmSceneEvent* event);
    static void onShowEvent(KmGraphicsView* view, KmSceneEvent* event);
    static void onWindowEvent(KmGraphicsView* view, KmSceneEvent* event);
    static void onNcToClient(KmGraphicsView* view, KmSceneEvent* event);
    static void onKeyUpEvent(KmGraphicsView* view, KmSceneEvent* event);
    static void onKeyDownEvent(KmGraphicsView* view, KmSceneEvent* event);

    KmGraphicsView* m_view = nullptr;
    KmGraphicsScene* m_scene = nullptr;
    KmWeakPtr<KmGraphicsMarginsPixmapItem> m_border;
    bool m_shadowEnabled;
    KmWeakPtr<KmGraphicsItem> m_popupLayer;
    KmWeakPtr<KmGraphicsItem> m_fullContentLayer;
    KmWeakPtr<KmGraphicsItem> m_contentContainer;
    KmString m_caption;
    KmSignal<KmFrameWindow*> m_captionChanged;
    int m_iconId = 101;
    KmRect m_geometry = KmRect(0, 0, 640, 480);
    bool m_centerOnShow = true;
    int m_cornerRadius = 5;
    int m_shadowMargin = 8;
    bool m_contentOpaque = false;
    std::uint32_t m_attributes[kAttributeCount / 32] = {};
    KmWeakPtr<KmWidgetItem> m_defaultButton;
    KmWeakPtr<KmWidgetItem> m_cancelButton;
    // The KmWindow whose signals this frame window is connected to.
    KmWeakPtr<KmRttiObject> m_connectedWindow;
};
