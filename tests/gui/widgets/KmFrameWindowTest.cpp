// The frame window without a native window: its layers, settings and hit-test rule, and its
// shadow and rounded corners in pixels painted off screen.

#include "WidgetTestSupport.h"

#include <windows.h>

#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmUrl.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmAccessibleFrameWindow.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmAccessible.h"

using namespace widgettest;

namespace {

// The fixture adds nothing to the shared one, so each test builds its own window and no window
// state passes from one test to the next.
class KmFrameWindowTest : public WidgetTest {};

// The shadow image's own pixel, for comparing the painted window against the artwork.
KmColor shadowPixel(int x, int y)
{
    // Expected values are read from the artwork itself. The coordinates are those of the image,
    // not of the window: callers mirror around 65, so column 65 - x stands opposite column x.
    KmImage shadow(KmUrl("kmgui:shadow.png"));
    return pixelAt(shadow.bitmap(), x, y);
}

// A window of `width` x `height` painted off screen, as its host would paint it.
struct PaintedWindow {
    // The null first argument and the absence of a show call keep the window off the desktop. The
    // surface gets the same size as the window, so a window coordinate is also a surface pixel.
    PaintedWindow(int width, int height, bool shadow = true)
        : window(new KmFrameWindow(nullptr, shadow))
        , surface(width, height)
    {
        window->setGeometry(0, 0, width, height);
        // The window's own default fill is translucent. An opaque grey gives the content an exact
        // colour, whatever lies under it.
        window->setBackgroundColor(KmColor(85, 85, 85, 255));
    }
    // The helper owns the window, and deleting it takes the layers and child items with it. Tests
    // must not delete it themselves.
    ~PaintedWindow() { delete window; }
    void paint()
    {
        // Tests paint the same window more than once and then check for alpha values below 255, so
        // nothing of the earlier picture may remain under the new one. Each paint therefore
        // prepares the surface afresh.
        surface.resize(surface.width(), surface.height());
        surface.begin();
        // The qualified call takes scene() from the graphics item base. Painting the scene, not
        // just the window item, brings in the shadow, the background and the popup layer, which
        // are not children of the window item.
        paintScene(window->KmGraphicsItem::scene(), &surface);
    }
    KmColor at(int x, int y) const { return pixelAt(surface, x, y); }

    // Owned and deleted in the destructor. Changes made to it show in at() only after another
    // paint().
    KmFrameWindow* window;
    KmImageSurface surface;
};

} // namespace

TEST_F(KmFrameWindowTest, BuildsItsLayerTreeInItsOwnScene)
{
    KmFrameWindow window;
    KmGraphicsScene* scene = window.KmGraphicsItem::scene();
    ASSERT_NE(scene, nullptr);
    // The scene owns its top-level item, so destroying the scene also takes the layer tree below
    // it.
    EXPECT_TRUE(scene->testFlag(KmGraphicsScene::DeletesTopLevelItems));
    EXPECT_EQ(scene->role(KmGraphicsScene::RootWindowRole), &window);
    // The one top-level item is the full content layer, the row with a null parent in the table
    // below. The other layers hang from it directly or through the container.
    ASSERT_EQ(scene->topLevelItems().size(), 1u);

    KmGraphicsItem* full = window.fullContentLayer();
    KmGraphicsItem* container = window.contentContainer();
    // Within one parent a higher z is painted later. In the container the background (1) lies
    // under the window item (2), and the popup layer (3) lies over both, so popups cover the
    // window's own children.
    const struct {
        KmGraphicsItem* item;
        const char* name;
        KmGraphicsItem* parent;
        double z;
    } layers[] = {
        {full, "_fullcontentlayer", nullptr, 0},
        // Below the content: the shadow's full-strength centre lies under it.
        {window.border(), "border", full, -1},
        {container, "contentcontainerlayer", full, 0},
        {window.background(), "background", container, 1},
        {&window, "window", container, 2},
        {window.popupLayer(), "popupLayer", container, 3},
    };
    // The null check comes first and ends the test, because the checks after it call through the
    // pointer.
    for (const auto& layer : layers) {
        ASSERT_NE(layer.item, nullptr) << layer.name;
        EXPECT_EQ(layer.item->name(), KmString(layer.name));
        EXPECT_EQ(layer.item->parentItem(), layer.parent) << layer.name;
        EXPECT_EQ(layer.item->zValue(), layer.z) << layer.name;
        EXPECT_EQ(layer.item->scene(), scene) << layer.name;
    }
    // Alpha 245 lets a little of the shadow through, which is why tests that need exact content
    // pixels set an opaque fill first.
    EXPECT_EQ(window.background()->fillColor(), KmColor(143, 201, 151, 245));
    EXPECT_FALSE(window.background()->repaintsOnStateChange());
    EXPECT_TRUE(window.testFlag(KmGraphicsItem::Movable));
    EXPECT_FALSE(window.testFlag(KmGraphicsItem::AcceptsHover));
    EXPECT_EQ(window.windowDrag(), KmWidgetItem::DragsWindow);
    EXPECT_EQ(window.caption(), KmString(L"Vornak Engine"));
    EXPECT_EQ(window.iconId(), 101);
    EXPECT_TRUE(window.centerOnShow());
    // Construction alone makes no native window. The geometry checks in the other tests depend on
    // this, since sizes then reach the layers without waiting for a message.
    EXPECT_EQ(window.nativeHandle(), nullptr);
}

TEST_F(KmFrameWindowTest, GeometryAttributesAndPath)
{
    KmFrameWindow window;
    // fromEdges() takes inclusive edges, so 0 to 639 and 0 to 479 describe a default size of 640 x
    // 480.
    EXPECT_EQ(window.geometry(), KmRect::fromEdges(0, 0, 639, 479));
    window.setGeometry(0, 0, 716, 427);
    EXPECT_EQ(window.geometry(), KmRect::fromEdges(0, 0, 715, 426));
    // Without a native window the layers take the size at once.
    EXPECT_EQ(window.fullContentLayer()->rect(), KmRectF(0, 0, 716, 427));
    // The window item covers the content, without the 8 pixel shadow margin on each side: 716 - 16
    // = 700 and 427 - 16 = 411.
    EXPECT_EQ(window.rect(), KmRectF(0, 0, 700, 411));
    window.resize(297, 187);
    EXPECT_EQ(window.geometry(), KmRect::fromEdges(0, 0, 296, 186));

    // A new window is resizable and has none of the other attributes set.
    for (int bit = 0; bit < KmFrameWindow::kAttributeCount; ++bit)
        EXPECT_EQ(window.testAttribute(bit), bit == KmFrameWindow::AttrResizable) << bit;
    window.setAttribute(KmFrameWindow::AttrDeleteOnClose, true);
    window.setAttribute(KmFrameWindow::AttrResizable, false);
    // Indexes outside the attribute range are ignored when set and read back as false, so 160 and
    // -1 must leave no trace.
    window.setAttribute(160, true);
    window.setAttribute(-1, true);
    EXPECT_TRUE(window.testAttribute(KmFrameWindow::AttrDeleteOnClose));
    EXPECT_FALSE(window.testAttribute(KmFrameWindow::AttrResizable));
    EXPECT_FALSE(window.testAttribute(160));
    EXPECT_FALSE(window.testAttribute(-1));

    wchar_t expected[32];
    // The token is the letter w and the window's address in lowercase hex. unsigned long has 32
    // bits on Windows, so the low 32 bits of the address are what counts.
    swprintf(expected, 32, L"w%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&window)));
    EXPECT_EQ(window.itemPath(), KmString(expected));

    // Everything inside the window carries its token first, at any depth.
    KmGraphicsItem* panel = new KmGraphicsItem(&window);
    // Names are joined with dots below the token. The window's own name, "window", and the layers
    // above it do not appear: the path is token, then labels, then uninstallLabel.
    panel->setName(KmString("labels"));
    KmGraphicsItem* text = new KmGraphicsItem(panel);
    text->setName(KmString("uninstallLabel"));
    EXPECT_EQ(panel->itemPath(), KmString(expected) + KmString(".labels"));
    EXPECT_EQ(text->itemPath(), KmString(expected) + KmString(".labels.uninstallLabel"));
}

TEST_F(KmFrameWindowTest, BorderHitTestTable)
{
    // The last column is 299 and the last row 199. A border of 4 thus covers columns 0 to 3 and
    // 296 to 299, and rows 0 to 3 and 196 to 199.
    const int W = 300, H = 200;
    // Rows come in pairs on both sides of a limit. The bottom-right grip reaches further in than
    // the border: (286, 186) still belongs to it, (285, 186) is client. With border 0 the grip is
    // gone as well, as (299, 199) shows.
    const struct {
        int x, y, border;
        bool maximised;
        // The expected value is a Win32 hit-test code, the kind a window returns for WM_NCHITTEST.
        int code;
    } cases[] = {
        {3, 100, 4, false, HTLEFT},
        {W - 1 - 12, H - 1 - 12, 4, false, HTBOTTOMRIGHT},
        {W - 14, H - 14, 4, false, HTBOTTOMRIGHT},
        {W - 15, H - 14, 4, false, HTCLIENT},
        {0, 0, 4, false, HTTOPLEFT},
        {3, 3, 4, false, HTTOPLEFT},
        {4, 3, 4, false, HTTOP},
        {W - 1, 0, 4, false, HTTOPRIGHT},
        {W - 4, 100, 4, false, HTRIGHT},
        {W - 5, 100, 4, false, HTCLIENT},
        {0, H - 1, 4, false, HTBOTTOMLEFT},
        {100, H - 4, 4, false, HTBOTTOM},
        {100, H - 5, 4, false, HTCLIENT},
        {150, 100, 4, false, HTCLIENT},
        // The right border wins over the larger bottom-right grip above the corner rows.
        {W - 2, H - 10, 4, false, HTRIGHT},
        // Not resizable: no border anywhere.
        {0, 0, 0, false, HTCLIENT},
        {3, 100, 0, false, HTCLIENT},
        {W - 1, H - 1, 0, false, HTCLIENT},
        // Maximised: client everywhere.
        {0, 0, 4, true, HTCLIENT},
        {W - 1, H - 1, 4, true, HTCLIENT},
    };
    for (const auto& c : cases) {
        // The rule is a static function of plain numbers, so the table needs no window at all.
        EXPECT_EQ(KmFrameWindow::borderHitTest(c.x, c.y, W, H, c.border, c.maximised), c.code)
            << "(" << c.x << ", " << c.y << ") border " << c.border << (c.maximised ? " maximised" : "");
    }
}

TEST_F(KmFrameWindowTest, ShadowFallsOffOutsideTheContentAtTheImagesAlphas)
{
    // With an 8 pixel margin the content covers columns 8 to 111 and rows 8 to 81.
    PaintedWindow painted(120, 90);
    painted.paint();
    const int middle = 45;
    // Outside the content (8 pixels in), the window shows the shadow's edge strips exactly.
    for (int x = 0; x < 8; ++x) {
        // Row 45 lies in the stretched part of the side strips, so it is compared with row 33 in
        // the middle of the image. Across the strip nothing is stretched: column x of the window
        // is column x of the image.
        EXPECT_EQ(painted.at(x, middle).alpha(), shadowPixel(x, 33).alpha()) << "left x=" << x;
        // The right strip is counted from the far edge in both pictures. For x = 7, window column
        // 112 is compared with image column 58.
        EXPECT_EQ(painted.at(119 - x, middle).alpha(), shadowPixel(65 - x, 33).alpha()) << "right x=" << x;
        EXPECT_EQ(painted.at(60, x).alpha(), shadowPixel(33, x).alpha()) << "top y=" << x;
        EXPECT_EQ(painted.at(60, 89 - x).alpha(), shadowPixel(33, 65 - x).alpha()) << "bottom y=" << x;
    }
    // The outermost pixels are clear, and the shadow is black.
    EXPECT_EQ(painted.at(0, 0).alpha(), 0);
    // Column 6 is still in the margin, two pixels outside the content, so the colour read here is
    // the shadow's alone.
    const KmColor edge = painted.at(6, middle);
    EXPECT_GT(edge.alpha(), 0);
    EXPECT_EQ(edge.red(), 0);
    // The content covers the shadow: an opaque fill is the fill itself.
    EXPECT_EQ(painted.at(60, middle), KmColor(85, 85, 85, 255));
    // Column 8 is the first column of the content. It already has the plain fill, so the shadow
    // does not bleed over the content's edge.
    EXPECT_EQ(painted.at(8, middle), KmColor(85, 85, 85, 255));
}

TEST_F(KmFrameWindowTest, TranslucentContentLiesOverTheShadowNotUnderIt)
{
    PaintedWindow painted(120, 90);
    painted.window->setBackgroundColor(KmColor(143, 201, 151, 245));
    painted.paint();
    // Source-over of the fill (alpha 245) on the shadow's centre (black, alpha 102).
    const KmColor centre = painted.at(60, 45);
    // The shadow's share is 0.4 x (1 - 0.961), about 0.016, and the total alpha about 0.976, or
    // 249 of 255.
    const double under = 102.0 / 255 * (1 - 245.0 / 255);
    const double alpha = 245.0 / 255 + under;
    // The surface colour is compared unpremultiplied, hence the division by alpha: red is 143 x
    // 0.961 / 0.976, about 141. With the shadow on top, red would drop to about 84. The tolerance
    // of 2 allows for rounding to 8 bits.
    EXPECT_TRUE(isNear(centre, KmColor(uint8_t(143 * (245.0 / 255) / alpha + 0.5), uint8_t(201 * (245.0 / 255) / alpha + 0.5),
                                       uint8_t(151 * (245.0 / 255) / alpha + 0.5), uint8_t(alpha * 255 + 0.5)),
                       2))
        << "centre";
}

TEST_F(KmFrameWindowTest, CornersAreRoundedToTheShadowBelow)
{
    PaintedWindow painted(120, 90);
    painted.paint();
    // The content's corner pixels are cut away: only the shadow corner shows there.
    const struct {
        // x and y are a corner pixel of the content in the window, sx and sy its counterpart in
        // the image. Both count 8 in from their own edges: 119 - 8 = 111 and 65 - 8 = 57.
        int x, y, sx, sy;
    } corners[] = {{8, 8, 8, 8}, {111, 8, 57, 8}, {8, 81, 8, 57}, {111, 81, 57, 57}};
    for (const auto& c : corners) {
        EXPECT_EQ(painted.at(c.x, c.y), shadowPixel(c.sx, c.sy)) << c.x << ", " << c.y;
    }
    // A few pixels in along the diagonal and along the edges, the content is whole.
    for (const auto& c : corners) {
        // The steps point from the corner into the content. For (111, 8) they are -2 and 2, so the
        // pixels checked are (109, 10), (105, 8) and (111, 14).
        const int dx = c.x < 60 ? 2 : -2;
        const int dy = c.y < 45 ? 2 : -2;
        EXPECT_EQ(painted.at(c.x + dx, c.y + dy), KmColor(85, 85, 85, 255)) << c.x << ", " << c.y;
        EXPECT_EQ(painted.at(c.x + 3 * dx, c.y), KmColor(85, 85, 85, 255)) << c.x << ", " << c.y;
        EXPECT_EQ(painted.at(c.x, c.y + 3 * dy), KmColor(85, 85, 85, 255)) << c.x << ", " << c.y;
    }
}

TEST_F(KmFrameWindowTest, WithoutShadowTheMarginIsTransparent)
{
    // The last argument turns the shadow off.
    PaintedWindow painted(120, 90, false);
    painted.paint();
    EXPECT_FALSE(painted.window->border()->isVisible());
    // Hiding the border layer does not give its room to the content: the 8 pixel margin stays and
    // is fully clear.
    EXPECT_TRUE(isTransparent(painted.surface, KmRect(0, 0, 120, 8)));
    EXPECT_TRUE(isTransparent(painted.surface, KmRect(0, 0, 8, 90)));
    // The corner is cut without a shadow too, and with nothing below it the pixel is clear.
    EXPECT_EQ(painted.at(8, 8).alpha(), 0);
    EXPECT_EQ(painted.at(60, 45), KmColor(85, 85, 85, 255));
}

TEST_F(KmFrameWindowTest, MaximisedLayoutHasNoShadowMarginOrCorners)
{
    PaintedWindow painted(120, 90);
    KmResizeEvent maximised;
    // The event carries the values a native window would report, so the maximised layout can be
    // tested through the view without one.
    maximised.setSizeType(SIZE_MAXIMIZED);
    maximised.setWindowRect(KmRect(-2, -2, 120, 90));
    maximised.setWindowSize(KmSizeF(120, 90));
    maximised.setClientSize(KmSizeF(120, 90));
    painted.window->view()->sendEvent(&maximised);
    // Geometry is taken from the event's window rectangle, including a negative position as
    // Windows gives to maximised windows.
    EXPECT_EQ(painted.window->geometry(), KmRect(-2, -2, 120, 90));
    EXPECT_FALSE(painted.window->border()->isVisible());
    painted.paint();
    // The outermost pixels have the fill colour. That rules out both a remaining margin and a cut
    // corner.
    EXPECT_EQ(painted.at(0, 0), KmColor(85, 85, 85, 255));
    EXPECT_EQ(painted.at(119, 89), KmColor(85, 85, 85, 255));

    // Back to normal: shadow and corners again.
    KmResizeEvent restored;
    restored.setSizeType(SIZE_RESTORED);
    restored.setWindowRect(KmRect(10, 10, 120, 90));
    restored.setWindowSize(KmSizeF(120, 90));
    painted.window->view()->sendEvent(&restored);
    painted.paint();
    EXPECT_EQ(painted.at(0, 0).alpha(), 0);
    // The corner pixel shows the shadow again, so restoring brings back the margin, the border
    // layer and the rounding together.
    EXPECT_EQ(painted.at(8, 8), shadowPixel(8, 8));
}

TEST_F(KmFrameWindowTest, MinimisedSizeAndMoveEventsLeaveTheGeometry)
{
    KmFrameWindow window;
    window.setGeometry(100, 100, 300, 200);
    const KmRect geometry = window.geometry();
    KmResizeEvent minimised;
    minimised.setSizeType(SIZE_MINIMIZED);
    // Windows parks a minimised window at -32000, -32000 with a small size. Taking that over would
    // lose the place and size to restore to.
    minimised.setWindowRect(KmRect(-32000, -32000, 160, 28));
    minimised.setWindowSize(KmSizeF(160, 28));
    window.view()->sendEvent(&minimised);
    EXPECT_EQ(window.geometry(), geometry);
    EXPECT_EQ(window.fullContentLayer()->rect().width(), 300);
    // The event did reach the window, so the unchanged geometry means that it was ignored, not
    // that it was never delivered.
    EXPECT_EQ(minimised.target(), &window);
}

TEST_F(KmFrameWindowTest, CloseWithoutANativeWindowDeletesLaterWhenAsked)
{
    // Allocated with new because the deferred deletion at the end of this test deletes it.
    KmFrameWindow* window = new KmFrameWindow;
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    // Without AttrDeleteOnClose a close hides the window and leaves the object to its owner.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(guard.isNull());
    window->setAttribute(KmFrameWindow::AttrDeleteOnClose, true);
    // Closing a window that is already hidden still schedules the deletion. The object stays valid
    // until the queue is flushed, so a caller may go on using it after close() returns.
    window->close();
    EXPECT_FALSE(guard.isNull());
    KmDeferredDelete::instance()->flush();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(KmFrameWindowTest, DestructionTakesTheLayersAndTheChildren)
{
    KmFrameWindow* window = new KmFrameWindow;
    // Weak pointers turn null when their object dies, so they can be asked after the delete
    // without touching freed memory.
    KmWeakPtr<KmGraphicsItem> border(window->border());
    KmWeakPtr<KmGraphicsItem> popup(window->popupLayer());
    KmWeakPtr<KmGraphicsItem> face(window->background());
    KmWeakPtr<KmGraphicsItem> child(new KmGraphicsRectItem(window));
    // The popup layer is a sibling of the window item, not a child, so this item dies only if the
    // window takes its whole layer tree along.
    KmWeakPtr<KmGraphicsItem> popupChild(new KmGraphicsRectItem(window->popupLayer()));
    delete window;
    EXPECT_TRUE(border.isNull());
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(face.isNull());
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(popupChild.isNull());
}

TEST_F(KmFrameWindowTest, AccessibleChildrenAreTheBackgroundsThenItsOwnThenThePopupLayers)
{
    KmFrameWindow window;
    window.setObjectName(KmString(L"frame"));
    KmGraphicsRectItem* own = new KmGraphicsRectItem(&window);
    own->setObjectName(KmString(L"own"));
    KmGraphicsRectItem* hidden = new KmGraphicsRectItem(&window);
    // An invisible child must not appear in the accessible list, which is why three entries are
    // expected although the window has two children.
    hidden->setVisible(false);
    KmGraphicsRectItem* popup = new KmGraphicsRectItem(window.popupLayer());
    popup->setObjectName(KmString(L"popup"));
    // A state image makes the background create a child item for that state. It is this item, not
    // the background, that is listed first.
    window.background()->setStateImage(0, "kmgui:btn_4word_normal.png");
    // release() hands the interface to the test, which deletes it at the end.
    KmAccessibleInterface* accessible = KmAccessible::accessibleFor(&window).release();
    ASSERT_NE(dynamic_cast<KmAccessibleFrameWindow*>(accessible), nullptr);
    const KmGraphicsItem::ItemList children = static_cast<KmAccessibleFrameWindow*>(accessible)->children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], window.background()->stateItem(0));
    EXPECT_EQ(children[1], own);
    EXPECT_EQ(children[2], popup);
    EXPECT_EQ(accessible->text(KmAccessibleInterface::Name, 0), KmString(L"frame"));
    // An empty object name makes the accessible name fall back to the caption.
    window.setObjectName(KmString());
    EXPECT_EQ(accessible->text(KmAccessibleInterface::Name, 0), KmString(L"Vornak Engine"));
    // Both masked bits are set while the window is resizable. Clearing AttrResizable takes away
    // 0x20000 and leaves 0x40000.
    EXPECT_EQ(accessible->state(0) & 0x60000u, 0x60000u);
    window.setAttribute(KmFrameWindow::AttrResizable, false);
    EXPECT_EQ(accessible->state(0) & 0x60000u, 0x40000u);
    delete accessible;
}

// Content said to be opaque hides the shadow's centre, which then is not drawn at all: the
// window's pixels stay exactly what they were with the centre drawn under it.
TEST_F(KmFrameWindowTest, OpaqueContentLeavesTheShadowCentreOutWithoutChangingAPixel)
{
    PaintedWindow drawn(120, 90);
    drawn.paint();
    PaintedWindow left(120, 90);
    left.window->setContentOpaque(true);
    EXPECT_TRUE(left.window->isContentOpaque());
    ASSERT_NE(left.window->border(), nullptr);
    // The setting reaches the border layer at once, before any paint.
    EXPECT_FALSE(left.window->border()->drawCenter());
    EXPECT_TRUE(drawn.window->border()->drawCenter());
    left.paint();
    int differing = 0;
    // All 10800 pixels are compared, and the count goes up for differing ones only. The first five
    // are reported in detail, so a broken layout does not flood the log.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if (left.at(x, y) != drawn.at(x, y) && ++differing <= 5)
                ADD_FAILURE() << x << ", " << y << ": " << ::testing::PrintToString(left.at(x, y)) << " instead of "
                              << ::testing::PrintToString(drawn.at(x, y));
    EXPECT_EQ(differing, 0);

    // Said of translucent content, the promise is broken and shows: the centre, no longer
    // under the fill, is missing from the blend. So it really is not drawn.
    left.window->setBackgroundColor(KmColor(143, 201, 151, 245));
    drawn.window->setBackgroundColor(KmColor(143, 201, 151, 245));
    left.paint();
    drawn.paint();
    EXPECT_EQ(left.at(60, 45).alpha(), 245);
    // With the centre drawn, the shadow adds 102 x 10 / 255 = 4 to the fill's 245, giving about
    // 249.
    EXPECT_GT(drawn.at(60, 45).alpha(), 245);
    // The edge strips and corners of the shadow are drawn all the same.
    EXPECT_EQ(left.at(4, 45), drawn.at(4, 45));
    EXPECT_EQ(left.at(3, 3), drawn.at(3, 3));

    // Taken back, the centre is drawn again.
    left.window->setContentOpaque(false);
    EXPECT_TRUE(left.window->border()->drawCenter());
    left.paint();
    EXPECT_EQ(left.at(60, 45), drawn.at(60, 45));
}

TEST_F(KmFrameWindowTest, StatesItsTypeFactsForTheLayersBelow)
{
    KmFrameWindow window;
    KmPushButton* button = new KmPushButton(&window);
    KmGraphicsRectItem* plain = new KmGraphicsRectItem(&window);
    EXPECT_TRUE(window.isWindowRoot());
    EXPECT_TRUE(window.isWidget());
    EXPECT_TRUE(button->isWidget());
    EXPECT_FALSE(button->isWindowRoot());
    EXPECT_FALSE(plain->isWidget());
    EXPECT_FALSE(plain->isWindowRoot());

    // The rules that used to look the classes up by name ask the items now.
    KmNcHitTestEvent hit;
    // A hit test looks for widgets, so plain graphics items are passed over.
    EXPECT_TRUE(hit.acceptsItem(button));
    EXPECT_FALSE(hit.acceptsItem(plain));
    KmWindowEvent event;
    // An event with no target of its own goes to the root window of the scene.
    EXPECT_EQ(event.resolveTarget(window.KmGraphicsItem::scene()), &window);
}

namespace {

// Counts captionChanged and, when told, deletes the window from inside the signal.
struct CaptionWatcher : public KmSlotReceiver {
    int changes = 0;
    KmString seen;
    bool deleteWindow = false;
    void changed(KmFrameWindow* window)
    {
        // Everything is recorded before the delete, since the window must not be touched after it.
        ++changes;
        // Reading the caption inside the slot shows that the new text is stored before the signal
        // is sent.
        seen = window->caption();
        if (deleteWindow)
            delete window;
    }
};

} // namespace

TEST_F(KmFrameWindowTest, TellsCaptionChangedOncePerChangeAndSurvivesASlotThatDeletesIt)
{
    KmFrameWindow* window = new KmFrameWindow;
    CaptionWatcher watcher;
    window->captionChanged().connect(&watcher, &CaptionWatcher::changed);
    window->setCaption(KmString("one"));
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(watcher.seen, KmString("one"));
    window->setCaption(KmString("one"));
    EXPECT_EQ(watcher.changes, 1) << "the same caption is no change";
    KmWeakPtr<KmRttiObject> alive(static_cast<KmWidgetItem*>(window));
    watcher.deleteWindow = true;
    // The slot deletes the window while setCaption() is still running, so setCaption() must not
    // use the object once the signal returns. The test does not delete the window again.
    window->setCaption(KmString("two"));
    EXPECT_EQ(watcher.changes, 2);
    EXPECT_TRUE(alive.isNull());
}
