// The check box in a real window: a real click, Tab and Space, hover, and accessibility from
// another process (value, role, checked state, default action).

#include "WindowTestSupport.h"

#include <vector>

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmCheckBox.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmCheckBoxInputTest, DISPLAY);

namespace {

constexpr unsigned kCheckedState = 0x10;
constexpr int kRolePushButton = 43;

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
        if (m_window && m_window->nativeHandle() && realinput::unavailableReason().empty()) {
            // Leave the pointer on the backdrop (see the frame window's input cases).
            const RECT r = windowRect(m_window->nativeHandle());
            realinput::moveTo(r.left + 24, r.bottom - 24);
            realinput::settle(100);
        }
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
    realinput::settle(200);
    EXPECT_EQ(m_toggles.states, std::vector<int>{1});
    EXPECT_TRUE(m_box->isChecked());
    EXPECT_EQ(m_box->geometry(), before);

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
    for (int i = 0; i < 4 && scene->focusItem() != m_box; ++i) {
        ASSERT_TRUE(realinput::key("Tab"));
        const KmGraphicsItem* was = scene->focusItem();
        realinput::waitFor([&] { return scene->focusItem() != was; }, 1000);
    }
    ASSERT_EQ(scene->focusItem(), m_box) << "Tab never reached the check box";
    EXPECT_TRUE(m_box->background()->isFocused());
    ASSERT_TRUE(realinput::key("space"));
    ASSERT_TRUE(realinput::waitFor([&] { return m_box->isChecked(); }));
    ASSERT_TRUE(realinput::key("space"));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_box->isChecked(); }));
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
