// The frame window under real mouse and keyboard input: clicks, presses that leave the
// button, hover, dragging the window by its background, minimising and restoring, keys.

#include "WindowTestSupport.h"

#include "gui/core/KmWeakPtr.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmFrameWindowInputTest, DISPLAY);

// Cases of the frame window under real mouse and keyboard input.
class KmFrameWindowInputTest : public WindowTest {};

namespace {

// A point of the backdrop, away from the buttons and the resize borders.
POINT backdropPoint(HWND hwnd)
{
    const RECT r = windowRect(hwnd);
    return POINT{r.left + 24, r.top + 24};
}

// A point on no window of ours.
POINT outside(HWND hwnd)
{
    const RECT r = windowRect(hwnd);
    return POINT{r.right + 60, r.bottom + 60};
}

double hoverOpacity(KmPushButton* button)
{
    KmGraphicsMarginsPixmapItem* hover = button->background()->stateItem(KmGraphicsFrameItem::HoverState);
    return hover && hover->isVisible() ? hover->opacity() : 0.0;
}

} // namespace

TEST_F(KmFrameWindowInputTest, ClickAtTheAccessibleCentreOfAButtonClicksItOnce)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_GT(first.width, 0);
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    realinput::settle(200);
    EXPECT_EQ(window->firstClicks, 1);
    EXPECT_EQ(window->secondClicks, 0);
    // The press and the release both reached the button: its pressed look is gone again.
    EXPECT_FALSE(window->first->background()->isPressed());
    delete window;
}

TEST_F(KmFrameWindowInputTest, PressDragOffAndReleaseGivesNoClickAndTheNormalLook)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const RECT before = windowRect(window->nativeHandle());
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    ASSERT_TRUE(realinput::press());
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->background()->isPressed(); }));
    const POINT away = outside(window->nativeHandle());
    ASSERT_TRUE(realinput::moveTo(first.centreX() + 40, first.centreY() + 40));
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    ASSERT_TRUE(realinput::release());
    EXPECT_TRUE(realinput::waitFor([&] { return !window->first->background()->isPressed(); }));
    realinput::settle(500);
    EXPECT_EQ(window->firstClicks, 0);
    EXPECT_FALSE(window->first->background()->isPressed());
    // The release outside ended the hover too, and the window did not move with the press.
    EXPECT_FALSE(window->first->background()->isHovered());
    const RECT after = windowRect(window->nativeHandle());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    delete window;
}

TEST_F(KmFrameWindowInputTest, HoverFadesTheHoverImageInAndLeavingTheWindowFadesItOut)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const POINT away = outside(window->nativeHandle());
    const POINT background = backdropPoint(window->nativeHandle());
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    realinput::settle(100);

    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->background()->isHovered(); }));
    EXPECT_TRUE(realinput::waitFor([&] { return hoverOpacity(window->first) > 0.99; }));

    // Onto the backdrop, which is the window's non-client (dragging) part.
    ASSERT_TRUE(realinput::moveTo(background.x, background.y));
    EXPECT_TRUE(realinput::waitFor([&] { return !window->first->background()->isHovered(); }));
    EXPECT_TRUE(realinput::waitFor([&] { return hoverOpacity(window->first) < 0.01; }));

    // Straight out of the window from the button: only the window's leave tells.
    ASSERT_TRUE(realinput::moveTo(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->first->background()->isHovered(); }));
    ASSERT_TRUE(realinput::moveTo(away.x, away.y));
    EXPECT_TRUE(realinput::waitFor([&] { return !window->first->background()->isHovered(); }));
    EXPECT_TRUE(realinput::waitFor([&] { return hoverOpacity(window->first) < 0.01; }));
    delete window;
}

TEST_F(KmFrameWindowInputTest, DraggingTheBackgroundMovesTheWindowAndItsGeometry)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    const POINT start = backdropPoint(hwnd);
    ASSERT_TRUE(realinput::drag(start.x, start.y, start.x + 60, start.y + 40));
    EXPECT_TRUE(realinput::waitFor([&] { return windowRect(hwnd).left == before.left + 60; }));
    realinput::settle(200);
    const RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, before.left + 60);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(window->geometry(), KmRect::fromEdges(after.left, after.top, after.right - 1, after.bottom - 1));
    // The item itself never moves inside its scene.
    EXPECT_EQ(window->pos(), KmPointF(0, 0));
    EXPECT_EQ(window->firstClicks + window->secondClicks, 0);
    delete window;
}

TEST_F(KmFrameWindowInputTest, HitTestGivesResizeBordersCaptionAndClientByPart)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT r = windowRect(hwnd);
    const KmRectF button = window->first->sceneBoundingRect();
    const struct {
        const char* where;
        LONG x, y;
        LRESULT code;
    } cases[] = {
        {"backdrop", r.left + 24, r.top + 24, HTCAPTION},
        {"button", r.left + LONG(button.x() + button.width() / 2), r.top + LONG(button.y() + button.height() / 2),
         HTCLIENT},
        {"left border", r.left + 3, r.top + 100, HTLEFT},
        {"top-left corner", r.left + 1, r.top + 1, HTTOPLEFT},
        {"top border", r.left + 100, r.top + 2, HTTOP},
        {"right border", r.right - 2, r.top + 100, HTRIGHT},
        {"bottom border", r.left + 100, r.bottom - 1, HTBOTTOM},
        {"bottom-right grip", r.right - 13, r.bottom - 13, HTBOTTOMRIGHT},
        {"shadow, no widget under it", r.left + 6, r.top + 100, HTCLIENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.code) << c.where;
    }
    // Without the resize attribute the borders are plain window.
    window->setAttribute(KmFrameWindow::AttrResizable, false);
    window->show();
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 100, r.top + 2)), HTCLIENT);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    delete window;
}

TEST_F(KmFrameWindowInputTest, MinimiseAndRestoreComeBackAtThePlaceAndSizeWithoutAResizeLoop)
{
    TestWindow* window = new TestWindow;
    window->resizeOnEveryResize = true;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    const RECT before = windowRect(hwnd);
    const KmRect geometry = window->geometry();

    window->show(SW_SHOWMINIMIZED);
    realinput::settle(300);
    ASSERT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(window->geometry(), geometry);
    // Each resize event resizes the window again; a loop would keep them coming.
    const int afterMinimising = window->resizeEvents;
    realinput::settle(300);
    EXPECT_EQ(window->resizeEvents, afterMinimising);
    EXPECT_LT(afterMinimising, 6);

    ShowWindow(hwnd, SW_RESTORE);
    realinput::settle(200);
    EXPECT_FALSE(IsIconic(hwnd));
    RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(window->geometry(), geometry);

    // Shown again through the frame window while minimised: placed and centred as ever.
    window->show(SW_SHOWMINIMIZED);
    realinput::settle(200);
    window->show(SW_SHOWNORMAL);
    realinput::settle(200);
    after = windowRect(hwnd);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 320);
    EXPECT_EQ(after.bottom - after.top, 200);
    delete window;
}

TEST_F(KmFrameWindowInputTest, GeometrySetWhileMinimisedIsWhereTheWindowIsRestored)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    window->show(SW_SHOWMINIMIZED);
    realinput::settle(200);
    ASSERT_TRUE(IsIconic(hwnd));
    window->setGeometry(100, 120, 300, 180);
    realinput::settle(100);
    // Still minimised: setting the geometry did not restore it.
    EXPECT_TRUE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_RESTORE);
    realinput::settle(200);
    const RECT after = windowRect(hwnd);
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.top, 120);
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 180);
    delete window;
}

TEST_F(KmFrameWindowInputTest, MaximisedWindowOverhangsTheWorkAreaWithoutShadowOrCorners)
{
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // Read as soon as ShowWindow returns: without a window manager, Wine later gives a
    // window presented with UpdateLayeredWindow its old size back (a plain layered window
    // does the same), which is Wine's X11 side and not what Windows does.
    ShowWindow(hwnd, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(hwnd));
    const RECT r = windowRect(hwnd);
    EXPECT_EQ(r.left, work.left - 2);
    EXPECT_EQ(r.top, work.top - 2);
    EXPECT_EQ(r.right, work.right + 2);
    EXPECT_EQ(r.bottom, work.bottom + 2);
    EXPECT_FALSE(window->border()->isVisible());
    EXPECT_FALSE(window->contentContainer()->testFlag(KmGraphicsItem::ClipsChildren));
    EXPECT_EQ(window->contentContainer()->rect().width(), r.right - r.left);
    // Only caption and client: no resize border on a maximised window.
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left + 3, r.top + 100)), HTCAPTION);
    EXPECT_EQ(window->geometry(), KmRect::fromEdges(r.left, r.top, r.right - 1, r.bottom - 1));

    ShowWindow(hwnd, SW_RESTORE);
    realinput::settle(200);
    EXPECT_TRUE(window->border()->isVisible());
    EXPECT_TRUE(window->contentContainer()->testFlag(KmGraphicsItem::ClipsChildren));
    delete window;
}

TEST_F(KmFrameWindowInputTest, AltF4GoesToDefaultProcessingAndClosesTheWindow)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    focus(window);
    ASSERT_TRUE(realinput::key("alt+F4"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->closeRequests == 1; }));
    EXPECT_TRUE(realinput::waitFor([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(window->nativeHandle(), nullptr);
    EXPECT_FALSE(window->isVisible());
    delete window;
}

TEST_F(KmFrameWindowInputTest, AWindowThatRefusesAltF4StaysOpen)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    window->closable = false;
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    focus(window);
    ASSERT_TRUE(realinput::key("alt+F4"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->closeRequests == 1; }));
    realinput::settle(300);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // A program asking from outside is refused the same way.
    ASSERT_TRUE(accessprobe::postFromOtherProcess(hwnd, WM_CLOSE, 0, 0));
    EXPECT_TRUE(realinput::waitFor([&] { return window->closeRequests == 2; }));
    EXPECT_TRUE(IsWindow(hwnd));
    delete window;
}

TEST_F(KmFrameWindowInputTest, EnterPressesTheFocusedOrDefaultButtonAndEscTheCancelButton)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    window->setDefaultButton(window->first);
    window->setCancelButton(window->second);
    showAndSettle(window);
    focus(window);

    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->firstClicks == 1; }));
    ASSERT_TRUE(realinput::key("Escape"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 1; }));

    // A click gives the second button the focus; Enter then presses it, not the default.
    const accessprobe::Item second = item(L"secondButton");
    ASSERT_TRUE(realinput::click(second.centreX(), second.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 2; }));
    ASSERT_TRUE(window->second->hasFocus());
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_TRUE(realinput::waitFor([&] { return window->secondClicks == 3; }));
    realinput::settle(100);
    EXPECT_EQ(window->firstClicks, 1);
    delete window;
}

TEST_F(KmFrameWindowInputTest, CloseFromInsideAClickKeepsTheHostUntilTheClickReturnsThenDeletesTheWindow)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    window->setAttribute(KmFrameWindow::AttrDeleteOnClose, true);
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    int hostsInsideTheClick = -1;
    bool nativeGoneInsideTheClick = false;
    window->onFirst = [&] {
        window->close();
        // The native window is gone, but the host is still on the stack: the release that
        // clicked has yet to let go of the capture and return.
        nativeGoneInsideTheClick = !IsWindow(hwnd);
        hostsInsideTheClick = KmHostWindow::instanceCount();
    };
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return guard.isNull(); }));
    EXPECT_TRUE(nativeGoneInsideTheClick);
    EXPECT_EQ(hostsInsideTheClick, 1);
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(m_app->windowCount(), 0);
    if (!guard.isNull())
        delete window;
}

TEST_F(KmFrameWindowInputTest, DeletingTheWindowInsideItsOwnClickIsSafe)
{
    REQUIRE_REAL_INPUT();
    TestWindow* window = new TestWindow;
    KmWeakPtr<KmRttiObject> guard(static_cast<KmWidgetItem*>(window));
    showAndSettle(window);
    const HWND hwnd = window->nativeHandle();
    window->onFirst = [&] { delete window; };
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return guard.isNull(); }));
    realinput::settle(200);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(KmHostWindow::instanceCount(), 0);
    EXPECT_EQ(m_app->windowCount(), 0);
    // The next window works as ever.
    TestWindow* next = new TestWindow;
    showAndSettle(next);
    const accessprobe::Item again = item(L"firstButton");
    ASSERT_TRUE(realinput::click(again.centreX(), again.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return next->firstClicks == 1; }));
    delete next;
}
