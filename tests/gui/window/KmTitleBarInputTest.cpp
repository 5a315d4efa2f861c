// The title bar in a real window under real input: dragging the window by the bar, its icon
// and its caption; its buttons minimising, maximising and closing the window; what a screen
// reader reads of it from another process.

#include "WindowTestSupport.h"

#include <string>

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmTitleBar.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmTitleBarInputTest, DISPLAY);
QX_SUITE(KmTitleBarInputDragTest, DISPLAY);

namespace {

// The test window with a title bar. The window's own background does not drag here, so only
// the bar can move the window.
struct BarWindow {
    BarWindow()
    {
        window = new TestWindow;
        window->setWindowDrag(KmWidgetItem::NoWindowDrag);
        bar = new KmTitleBar(window, window);
    }
    TestWindow* window = nullptr;
    KmTitleBar* bar = nullptr;
};

class KmTitleBarInputTest : public WindowTest {
protected:
    void TearDown() override
    {
        if (!realinput::unavailableReason().empty() || !m_hwnd || !IsWindow(m_hwnd)) {
            WindowTest::TearDown();
            return;
        }
        // Leave the pointer on a part of the window that takes no press, away from the
        // buttons, before the window goes.
        const RECT r = windowRect(m_hwnd);
        realinput::moveTo(r.left + 60, r.bottom - 30);
        realinput::settle(100);
        WindowTest::TearDown();
    }
    HWND m_hwnd = nullptr;
};

// Where on the bar a drag starts.
struct DragCase {
    const char* name;
    // The accessible item the press lands on; empty: the bar between caption and buttons.
    const wchar_t* part;
};

void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

// Reads the window's rectangle in the click of a button, right after the bar's own handler
// (connected first) ran.
struct ClickRecorder : public KmSlotReceiver {
    HWND hwnd = nullptr;
    RECT rect = {0, 0, 0, 0};
    bool zoomed = false;
    void clicked(KmGraphicsItem*, KmMouseClickedEvent*)
    {
        rect = windowRect(hwnd);
        zoomed = IsZoomed(hwnd) != FALSE;
    }
};

class KmTitleBarInputDragTest : public KmTitleBarInputTest, public ::testing::WithParamInterface<DragCase> {};

} // namespace

TEST_P(KmTitleBarInputDragTest, DraggingTheBarMovesTheWindowByTheDelta)
{
    REQUIRE_REAL_INPUT();
    BarWindow made;
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    const RECT before = windowRect(m_hwnd);
    POINT start;
    if (GetParam().part) {
        const accessprobe::Item part = item(GetParam().part);
        start = POINT{part.centreX(), part.centreY()};
    } else {
        const accessprobe::Item caption = item(L"caption");
        const accessprobe::Item minimum = item(L"minimum");
        ASSERT_GT(minimum.x - (caption.x + caption.width), 10) << "room between caption and buttons";
        start = POINT{(caption.x + caption.width + minimum.x) / 2, caption.centreY()};
    }
    EXPECT_EQ(SendMessageW(m_hwnd, WM_NCHITTEST, 0, MAKELPARAM(start.x, start.y)), HTCAPTION);
    ASSERT_TRUE(realinput::drag(start.x, start.y, start.x + 50, start.y + 30));
    EXPECT_TRUE(realinput::waitFor([&] { return windowRect(m_hwnd).left == before.left + 50; }));
    realinput::settle(200);
    const RECT after = windowRect(m_hwnd);
    EXPECT_EQ(after.left, before.left + 50);
    EXPECT_EQ(after.top, before.top + 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    delete made.window;
}

INSTANTIATE_TEST_SUITE_P(Parts, KmTitleBarInputDragTest,
                         ::testing::Values(DragCase{"empty_bar", nullptr}, DragCase{"icon", L"icon"},
                                           DragCase{"caption", L"caption"}),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(KmTitleBarInputTest, ButtonsClickInsteadOfDragging)
{
    BarWindow made;
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    for (const wchar_t* name : {L"minimum", L"maximum", L"closed"}) {
        const accessprobe::Item button = item(name);
        EXPECT_EQ(SendMessageW(m_hwnd, WM_NCHITTEST, 0, MAKELPARAM(button.centreX(), button.centreY())),
                  HTCLIENT)
            << accessprobe::toUtf8(name);
    }
    delete made.window;
}

TEST_F(KmTitleBarInputTest, APressOnCloseDraggedOffDoesNothing)
{
    REQUIRE_REAL_INPUT();
    BarWindow made;
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    const RECT before = windowRect(m_hwnd);
    const accessprobe::Item close = item(L"closed");
    ASSERT_TRUE(realinput::moveTo(close.centreX(), close.centreY()));
    ASSERT_TRUE(realinput::press());
    ASSERT_TRUE(realinput::waitFor([&] { return made.bar->closeButton()->background()->isPressed(); }));
    ASSERT_TRUE(realinput::moveTo(close.centreX() - 40, close.centreY() + 60));
    ASSERT_TRUE(realinput::moveTo(before.right + 60, before.bottom + 60));
    ASSERT_TRUE(realinput::release());
    EXPECT_TRUE(realinput::waitFor([&] { return !made.bar->closeButton()->background()->isPressed(); }));
    realinput::settle(400);
    EXPECT_EQ(made.window->closeRequests, 0);
    EXPECT_TRUE(IsWindowVisible(m_hwnd));
    const RECT after = windowRect(m_hwnd);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    delete made.window;
}

TEST_F(KmTitleBarInputTest, MinimiseThroughTheBarAndRestoreComesBackWhereTheWindowWasDragged)
{
    REQUIRE_REAL_INPUT();
    BarWindow made;
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    const RECT centred = windowRect(m_hwnd);
    const accessprobe::Item caption = item(L"caption");
    ASSERT_TRUE(realinput::drag(caption.centreX(), caption.centreY(), caption.centreX() - 80,
                                caption.centreY() + 45));
    ASSERT_TRUE(realinput::waitFor([&] { return windowRect(m_hwnd).left == centred.left - 80; }));
    realinput::settle(300);
    const RECT dragged = windowRect(m_hwnd);

    const accessprobe::Item minimum = item(L"minimum");
    ASSERT_TRUE(realinput::click(minimum.centreX(), minimum.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return IsIconic(m_hwnd) != FALSE; }));
    // The user brings it back (the taskbar button does this).
    ShowWindow(m_hwnd, SW_RESTORE);
    realinput::settle(300);
    EXPECT_FALSE(IsIconic(m_hwnd));
    const RECT after = windowRect(m_hwnd);
    EXPECT_EQ(after.left, dragged.left);
    EXPECT_EQ(after.top, dragged.top);
    EXPECT_EQ(after.right, dragged.right);
    EXPECT_EQ(after.bottom, dragged.bottom);
    EXPECT_EQ(made.window->geometry(),
              KmRect::fromEdges(dragged.left, dragged.top, dragged.right - 1, dragged.bottom - 1));
    delete made.window;
}

TEST_F(KmTitleBarInputTest, MaximiseThroughTheBarFillsTheWorkArea)
{
    REQUIRE_REAL_INPUT();
    BarWindow made;
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // Read as soon as the bar's command returns: without a window manager, Wine later gives a
    // layered window its old size back on the X side, which Windows does not do.
    ClickRecorder recorder;
    recorder.hwnd = m_hwnd;
    made.bar->maximizeButton()->eventSignals()->connect(&recorder, &ClickRecorder::clicked);
    const accessprobe::Item maximum = item(L"maximum");
    ASSERT_TRUE(realinput::click(maximum.centreX(), maximum.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return recorder.zoomed; }));
    const RECT maximised = recorder.rect;
    EXPECT_EQ(maximised.left, work.left - 2);
    EXPECT_EQ(maximised.top, work.top - 2);
    EXPECT_EQ(maximised.right, work.right + 2);
    EXPECT_EQ(maximised.bottom, work.bottom + 2);
    EXPECT_EQ(made.window->closeRequests, 0);
    delete made.window;
}

TEST_F(KmTitleBarInputTest, CloseOnAWindowThatRefusesLeavesItOpenAndOnOneThatAgreesClosesIt)
{
    REQUIRE_REAL_INPUT();
    BarWindow made;
    made.window->closable = false;
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    const accessprobe::Item close = item(L"closed");
    ASSERT_TRUE(realinput::click(close.centreX(), close.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return made.window->closeRequests == 1; }));
    realinput::settle(300);
    EXPECT_TRUE(IsWindow(m_hwnd));
    EXPECT_TRUE(IsWindowVisible(m_hwnd));

    made.window->closable = true;
    // Far enough in time from the first click not to make a double click.
    realinput::settle(400);
    ASSERT_TRUE(realinput::click(close.centreX(), close.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return !IsWindow(m_hwnd); }, 5000));
    EXPECT_EQ(made.window->closeRequests, 2);
    delete made.window;
}

TEST_F(KmTitleBarInputTest, AScreenReaderReadsTheBarItsPartsAndALabelFromAnotherProcess)
{
    BarWindow made;
    KmLabel* label = new KmLabel(made.window);
    label->setObjectName(KmString(L"chineseLabel"));
    label->setText(KmString(L"\x5378\x8F7DQX\x8BED\x97F3"));
    label->setPos(40, 150);
    showAndSettle(made.window);
    m_hwnd = made.window->nativeHandle();
    made.window->setCaption(KmString(L"Caption set late"));
    realinput::settle(100);

    const accessprobe::Item bar = item(L"titlebar");
    EXPECT_EQ(bar.role, 1);
    EXPECT_EQ(bar.value, L"Caption set late");
    const accessprobe::Item caption = item(L"caption");
    EXPECT_EQ(caption.role, 41);
    EXPECT_EQ(caption.value, L"Caption set late");
    const accessprobe::Item icon = item(L"icon");
    EXPECT_EQ(icon.role, 53);
    EXPECT_EQ(icon.value, L"kmgui:head.png");
    const accessprobe::Item close = item(L"closed");
    EXPECT_EQ(close.role, 43);
    const accessprobe::Item chinese = item(L"chineseLabel");
    EXPECT_EQ(chinese.role, 41);
    EXPECT_EQ(chinese.value, L"\x5378\x8F7DQX\x8BED\x97F3");
    // Locations are where the items are drawn: the bar spans the window's content at its top.
    const RECT r = windowRect(m_hwnd);
    const int margin = made.window->shadowMargin();
    EXPECT_EQ(bar.x, r.left + margin);
    EXPECT_EQ(bar.y, r.top + margin);
    EXPECT_EQ(bar.width, (r.right - r.left) - 2 * margin);
    EXPECT_EQ(bar.height, 50);
    EXPECT_EQ(close.x + close.width, bar.x + bar.width);
    // Nothing to do on a label or the bar; the close button has its press.
    EXPECT_TRUE(chinese.action.empty());
    EXPECT_TRUE(bar.action.empty());
    EXPECT_FALSE(close.action.empty());
    delete made.window;
}
