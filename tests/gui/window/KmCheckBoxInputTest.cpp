// The check box in a real window: a real click, Tab and Space, hover, and accessibility from
// another process (value, role, checked state, default action).

#include "WindowTestSupport.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "PaintTestSupport.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmImage.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmCheckBox.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

// Drives a check box through input, through its accessible item and through code, then compares
// its own state, the toggle events it sent, what it reports outside and the pixels it painted. The
// fixture builds the window and box and connects a recorder; a test shows the window, acts, and
// waits for the box's state to change before reading the record. The input tests need that wait
// because the input is handled some time after it is sent. The scale suite reuses the fixture but
// reads the window's back buffer instead of the record.
QX_SUITE(KmCheckBoxInputTest, DISPLAY);

namespace {

constexpr unsigned kCheckedState = 0x10;
constexpr int kRolePushButton = 43;

// Keeps the state of the toggle events in arrival order, so comparing the whole vector checks
// their number, order and values at once: a doubled toggle would give {1, 0}, not {1}.
class ToggleRecorder : public KmSlotReceiver {
public:
    void onToggled(KmGraphicsItem*, KmCheckBoxEvent* event) { states.push_back(event->state()); }
    std::vector<int> states;
};

// The test window with a check box "rememberBox" ("Remember") above its two buttons.
class KmCheckBoxInputTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_window = new TestWindow;
        m_box = new KmCheckBox(m_window);
        m_box->setObjectName(KmString(L"rememberBox"));
        m_box->setText(KmString(L"Remember"));
        m_box->setPos(40, 40);
        m_box->eventSignals()->connect(&m_toggles, &ToggleRecorder::onToggled);
    }
    void TearDown() override
    {
        // The pointer can be parked only where a native window exists and real input works, so a
        // test that was skipped or closed its window goes straight to the deletes.
        if (m_window && m_window->nativeHandle() && realinput::unavailableReason().empty()) {
            // Leave the pointer on the backdrop (see the frame window's input cases).
            const RECT r = windowRect(m_window->nativeHandle());
            realinput::moveTo(r.left + 24, r.bottom - 24);
            realinput::settle(100);
        }
        // Only the window is deleted here, before the base fixture is torn down. The recorder is a
        // fixture member, so it outlives the box connected to it.
        delete m_window;
        WindowTest::TearDown();
    }

    TestWindow* m_window = nullptr;
    KmCheckBox* m_box = nullptr;
    ToggleRecorder m_toggles;
};

} // namespace

TEST_F(KmCheckBoxInputTest, RealClickTogglesOnceWithOneEventAndHoverKeepsTheSize)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    // Taken before the pointer comes near, as the baseline for both the hover and the click.
    const KmRectF before = m_box->geometry();
    accessprobe::Item box = item(L"rememberBox");
    ASSERT_GT(box.width, 0);
    EXPECT_EQ(box.role, kRolePushButton);
    EXPECT_EQ(box.value, L"UncheckedRemember");
    EXPECT_EQ(box.state & kCheckedState, 0u);

    ASSERT_TRUE(realinput::moveTo(box.centreX(), box.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return m_box->background()->isHovered(); }));
    EXPECT_EQ(m_box->geometry(), before) << "the first hover resized the box";

    ASSERT_TRUE(realinput::click(box.centreX(), box.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_toggles.states.empty(); }));
    // Whatever else the click would bring has come once the pressed look is gone.
    ASSERT_TRUE(realinput::waitFor([&] { return !m_box->background()->isPressed(); }));
    // Time for an unwanted second toggle to arrive; without it the exact comparison below could
    // pass too early.
    realinput::settle(200);
    EXPECT_EQ(m_toggles.states, std::vector<int>{1});
    EXPECT_TRUE(m_box->isChecked());
    EXPECT_EQ(m_box->geometry(), before);

    // The earlier item is a snapshot, so it is fetched again to see the new value and state.
    box = item(L"rememberBox");
    EXPECT_EQ(box.value, L"$CheckedRemember");
    EXPECT_EQ(box.state & kCheckedState, kCheckedState);
}

TEST_F(KmCheckBoxInputTest, TabReachesTheBoxAndSpaceTogglesIt)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    focus(m_window);
    KmGraphicsScene* scene = m_window->scene();
    // Stops as soon as the box has the focus and gives up after four Tabs, so a broken focus chain
    // fails at the assert below instead of looping forever.
    for (int i = 0; i < 4 && scene->focusItem() != m_box; ++i) {
        ASSERT_TRUE(realinput::key("Tab"));
        const KmGraphicsItem* was = scene->focusItem();
        realinput::waitFor([&] { return scene->focusItem() != was; }, 1000);
    }
    ASSERT_EQ(scene->focusItem(), m_box) << "Tab never reached the check box";
    EXPECT_TRUE(m_box->background()->isFocused());
    ASSERT_TRUE(realinput::key("space"));
    // The first Space must have taken effect before the second is sent, so that the two states are
    // seen apart.
    ASSERT_TRUE(realinput::waitFor([&] { return m_box->isChecked(); }));
    ASSERT_TRUE(realinput::key("space"));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_box->isChecked(); }));
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(m_toggles.states, (std::vector<int>{1, 0}));
    // Space toggled the box and clicked nothing else.
    EXPECT_EQ(m_window->firstClicks + m_window->secondClicks, 0);
}

TEST_F(KmCheckBoxInputTest, AccessibleDefaultActionTogglesTheBox)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    ASSERT_TRUE(accessprobe::press(GetCurrentProcessId(), L"rememberBox"));
    ASSERT_TRUE(realinput::waitFor([&] { return m_box->isChecked(); }));
    EXPECT_EQ(m_toggles.states, std::vector<int>{1});
    EXPECT_EQ(item(L"rememberBox").value, L"$CheckedRemember");
}

QX_SUITE(KmCheckBoxInputScaleTest, DISPLAY);

namespace {

struct ScaleCase {
    int percent;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of ScaleCase; a
// failing case then reads "200 %" instead of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.percent << " %";
}

class KmCheckBoxInputScaleTest : public KmCheckBoxInputTest,
                                 public ::testing::WithParamInterface<ScaleCase> {};

} // namespace

// At 96 DPI the mark is its art pixel for pixel, at 192 DPI the double-size art pixel for
// pixel: nothing is stretched or lands between pixels.
TEST_P(KmCheckBoxInputScaleTest, MarkIsItsArtPixelForPixel)
{
    showAndSettle(m_window);
    KmWindow* host = m_window->window();
    ASSERT_NE(host, nullptr);
    const int base = host->dpi();
    // Percent is relative to the window's own DPI: from a base of 96, 200 gives 96 * 200 / 100 =
    // 192 and a scale of 2.0. The check below repeats the integer division so that both sides
    // truncate alike.
    host->setDpi(base * GetParam().percent / 100);
    m_window->setGeometry(m_window->geometry());
    m_box->setChecked(true);
    realinput::settle(150);
    const double scale = m_window->view()->scale();
    ASSERT_DOUBLE_EQ(scale, base * GetParam().percent / 100 / 96.0);

    KmGraphicsPixmapItem* mark = m_box->icon();
    ASSERT_NE(mark, nullptr);
    const KmImage art = KmImage(KmString(KmCheckBox::markKey(true, KmWidgetStates::NormalState)))
                            .forScale(scale);
    ASSERT_FALSE(art.isNull());
    const KmPointF topLeft = mark->mapToScene(KmPointF(0, 0));
    const KmPointF device = m_window->view()->mapSceneToViewport(topLeft);
    // The loop below cuts the position to int, so a fractional one would compare shifted pixels.
    ASSERT_EQ(device.x(), std::floor(device.x()));
    ASSERT_EQ(device.y(), std::floor(device.y()));
    ASSERT_EQ(art.width(), int(mark->width() * scale + 0.5));
    const KmDibSurface& buffer = m_window->window()->host()->adapter().backBuffer();
    int opaque = 0;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const KmColor want = pixelAt(art.bitmap(), x, y);
            // Partly transparent pixels are blended with what lies beneath, so only fully opaque
            // ones can be compared with the art.
            if (want.alpha() != 255)
                continue;
            ++opaque;
            ASSERT_TRUE(isNear(pixelAt(buffer, int(device.x()) + x, int(device.y()) + y), want, 2))
                << "at " << x << ", " << y;
        }
    }
    // Guards against art with no opaque pixel, for which the loop would have compared nothing and
    // still passed.
    EXPECT_GT(opaque, 0);
    host->setDpi(base);
}

INSTANTIATE_TEST_SUITE_P(Scales, KmCheckBoxInputScaleTest, ::testing::Values(ScaleCase{100}, ScaleCase{200}));
