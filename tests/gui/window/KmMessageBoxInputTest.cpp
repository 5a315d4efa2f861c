// The message box in a real window's popup layer: real keys, characters, the wheel, clicks
// and accessible actions under it, its answer buttons, the flash in the window's pixels, and
// the box in a window as small as the uninstaller's prompt.

#include "WindowTestSupport.h"

#include <ostream>
#include <set>
#include <vector>

#include "PaintTestSupport.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmDibSurface.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmMessageBox.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

// Checks that a message box shown over a window takes over its input and gives back one answer.
// The fixture builds the window, showBox puts a connected box on its popup layer, and each test
// then sends input from outside and polls until the shared recorder holds an answer or a state
// changes. The window must be shown before the box, and screen positions are read from the
// accessible items only once they are on screen. Where nothing may happen, a test waits a little
// or sends a later event before it reads the counters.
QX_SUITE(KmMessageBoxInputTest, DISPLAY);
QX_SUITE(KmMessageBoxInputButtonTest, DISPLAY);

namespace {

// Keeps one name per answer in order of arrival, so the size of the list also shows whether an
// answer came twice. It can also delete the box from inside the box's own signal.
class AnswerRecorder : public KmSlotReceiver {
public:
    void onAnswer(KmGraphicsItem*, KmMessageBoxEvent* event)
    {
        // The name is taken before the deletion below, after which the event is not touched again.
        // An answer without a button is recorded as an empty string, so it still counts.
        names.push_back(event->button() ? event->button()->objectName() : KmString());
        if (deleteBox) {
            KmGraphicsItem* box = deleteBox;
            // Cleared before the delete, so that an answer arriving during or after it cannot
            // delete the same box twice.
            deleteBox = nullptr;
            delete box;
        }
    }
    std::vector<KmString> names;
    KmGraphicsItem* deleteBox = nullptr;
};

// Counts calls without looking at the event, so each event type under test needs a counter of its
// own.
class EventCounter : public KmSlotReceiver {
public:
    void onEvent(KmGraphicsItem*, KmEvent*) { ++count; }
    int count = 0;
};

// The test window (its first button the default, its second the cancel button) with a
// message box in its popup layer.
class KmMessageBoxInputTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_window = new TestWindow;
        m_window->setDefaultButton(m_window->first);
        m_window->setCancelButton(m_window->second);
    }
    // The pointer is moved while the window still has its handle, because the target is worked out
    // from the window's rectangle: 24 pixels in from the left and up from the bottom. Without a
    // handle or real input this step is skipped. The window goes before the base class is torn
    // down, and the recorder, a member, outlives it.
    void TearDown() override
    {
        if (m_window && m_window->nativeHandle() && realinput::unavailableReason().empty()) {
            const RECT r = windowRect(m_window->nativeHandle());
            realinput::moveTo(r.left + 24, r.bottom - 24);
            realinput::settle(100);
        }
        delete m_window;
        WindowTest::TearDown();
    }

    // Connects the recorder before the box becomes visible, so no answer can be missed. The box
    // belongs to the popup layer, and callers that must know when it is gone hold a weak pointer.
    KmMessageBox* showBox()
    {
        KmMessageBox* box = new KmMessageBox(m_window->popupLayer());
        box->setTitle(KmString(L"Question"));
        box->setMessage(KmString(L"Remove everything?"));
        box->setFrameImage(KmString("kmgui:edit_normal.png"), 3);
        box->eventSignals()->connect(&m_answers, &AnswerRecorder::onAnswer);
        box->setVisible(true);
        realinput::settle(100);
        return box;
    }
    // Runs waiting deletions at once, so that a weak pointer can be checked without waiting. With
    // no deferred-delete object there is nothing to flush.
    static void flushDeletions()
    {
        if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
            deferred->flush();
    }

    TestWindow* m_window = nullptr;
    AnswerRecorder m_answers;
};

// Right and bottom are exclusive, so touching edges count as inside: x 10 with width 20 fits a
// right edge of 30. An item of width 0 fails, so one that is not shown cannot pass.
bool insideRect(const accessprobe::Item& inner, int left, int top, int right, int bottom)
{
    return inner.width > 0 && inner.x >= left && inner.y >= top && inner.x + inner.width <= right
        && inner.y + inner.height <= bottom;
}

} // namespace

TEST_F(KmMessageBoxInputTest, TypingEnterAndClicksUnderTheBoxChangeNothing)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    focus(m_window);
    KmPushButton* first = m_window->first;
    EventCounter keys, chars, wheels;
    first->eventSignals()->connect(KmKeyDownEvent::staticMetaObject(), &keys, &EventCounter::onEvent);
    first->eventSignals()->connect(KmCharEvent::staticMetaObject(), &chars, &EventCounter::onEvent);
    first->eventSignals()->connect(KmMouseWheelEvent::staticMetaObject(), &wheels, &EventCounter::onEvent);
    // With the focus on the first button beforehand, any key or character that the box let through
    // would reach the counters.
    m_window->scene()->setFocusItem(first, KmFocusEvent::OtherFocusReason);
    // Both places are read before the box opens, as the clicks below aim at the buttons it covers.
    const accessprobe::Item firstItem = item(L"firstButton");
    const accessprobe::Item secondItem = item(L"secondButton");
    ASSERT_GT(firstItem.width, 0);

    KmMessageBox* box = showBox();
    KmWeakPtr<KmMessageBox> alive(box);
    ASSERT_TRUE(realinput::xdotool("type --delay 40 ab"));
    ASSERT_TRUE(realinput::key("Tab"));
    ASSERT_TRUE(realinput::moveTo(firstItem.centreX(), firstItem.centreY()));
    // Button 4 is a wheel notch up, sent while the pointer rests over the first button.
    ASSERT_TRUE(realinput::xdotool("click 4"));
    ASSERT_TRUE(realinput::click(firstItem.centreX(), firstItem.centreY()));
    realinput::settle(600);
    ASSERT_TRUE(realinput::click(secondItem.centreX(), secondItem.centreY()));
    realinput::settle(600);
    // Enter comes after all of it and answers the box, not the window's default button.
    ASSERT_TRUE(realinput::key("Return"));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_answers.names.empty(); }));
    // Leaves time for a second answer, which the comparison with a one-element list would then
    // catch.
    realinput::settle(200);

    EXPECT_EQ(m_answers.names, std::vector<KmString>{KmString("msgBoxOkBtn")});
    EXPECT_EQ(m_window->firstClicks, 0);
    EXPECT_EQ(m_window->secondClicks, 0);
    EXPECT_EQ(keys.count, 0);
    EXPECT_EQ(chars.count, 0);
    EXPECT_EQ(wheels.count, 0);
    flushDeletions();
    EXPECT_FALSE(alive);

    // With the box gone, Enter is the window's again.
    ASSERT_TRUE(realinput::key("Return"));
    EXPECT_TRUE(realinput::waitFor([&] { return m_window->firstClicks == 1; }));
}

// The window's cancel button is the second one, so an Escape that got past the box would show up
// in secondClicks.
TEST_F(KmMessageBoxInputTest, EscapeAnswersCancelAndNotTheWindow)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    focus(m_window);
    showBox();
    ASSERT_TRUE(realinput::key("Escape"));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_answers.names.empty(); }));
    realinput::settle(200);
    EXPECT_EQ(m_answers.names, std::vector<KmString>{KmString("msgBoxCancelBtn")});
    EXPECT_EQ(m_window->secondClicks, 0);
}

TEST_F(KmMessageBoxInputTest, AccessibleActionsUnderTheBoxAreRefused)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    showBox();
    EXPECT_FALSE(accessprobe::press(GetCurrentProcessId(), L"firstButton"));
    // Actions run in order from the window's queue: once Cancel has answered, a click of the
    // first button would have come before it.
    ASSERT_TRUE(accessprobe::press(GetCurrentProcessId(), L"msgBoxCancelBtn"));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_answers.names.empty(); }));
    realinput::settle(200);
    EXPECT_EQ(m_answers.names, std::vector<KmString>{KmString("msgBoxCancelBtn")});
    EXPECT_EQ(m_window->firstClicks, 0);
}

TEST_F(KmMessageBoxInputTest, ClickOutsideThePanelFlashesTheShadowInTheWindowsPixels)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    KmMessageBox* box = showBox();
    const HWND hwnd = m_window->nativeHandle();
    const RECT window = windowRect(hwnd);
    const accessprobe::Item panel = item(L"msgBoxPanel");
    ASSERT_GT(panel.width, 0);
    // A pixel of the shadow, just left of the panel, in back-buffer coordinates.
    const int sx = panel.x - window.left - 3;
    // Half the panel's height down, clear of its corners. Screen positions become buffer positions
    // by subtracting the window's origin.
    const int sy = panel.y - window.top + panel.height / 2;
    const KmDibSurface& buffer = m_window->window()->host()->adapter().backBuffer();
    const KmColor shown = pixelAt(buffer, sx, sy);
    ASSERT_GT(shown.alpha(), 0) << "no shadow at the probe";

    // Outside the panel, away from the resize borders.
    ASSERT_TRUE(realinput::click(window.left + 14, window.top + 14));
    // The flash must be seen to start first, or the sampling loop below would end on its first
    // poll.
    ASSERT_TRUE(realinput::waitFor([&] { return box->isFlashing(); }));
    std::set<std::uint32_t> seen;
    // Packs a colour into one number so the set can compare it: red 1, green 2, blue 3, alpha 4
    // gives 0x01020304.
    const auto key = [](const KmColor& c) {
        return (std::uint32_t(c.red()) << 24) | (std::uint32_t(c.green()) << 16)
            | (std::uint32_t(c.blue()) << 8) | c.alpha();
    };
    // The condition samples the pixel on every poll, before it tests for the end. The result is
    // ignored because the assertion after it reports a flash that outlasts the limit.
    realinput::waitFor(
        [&] {
            seen.insert(key(pixelAt(buffer, sx, sy)));
            return !box->isFlashing();
        },
        3000);
    ASSERT_FALSE(box->isFlashing());
    realinput::settle(100);
    EXPECT_GE(seen.size(), 2u) << "the shadow's pixel never changed";
    EXPECT_TRUE(isNear(pixelAt(buffer, sx, sy), shown, 0)) << "the flash did not end shown";
    EXPECT_TRUE(m_answers.names.empty());
    EXPECT_TRUE(box->isVisible());
}

TEST_F(KmMessageBoxInputTest, AnswerHandlerThatDeletesTheBoxDoesNotCrash)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    KmMessageBox* box = showBox();
    KmWeakPtr<KmMessageBox> alive(box);
    // Set only after the box is shown; the recorder then deletes it during the first answer.
    m_answers.deleteBox = box;
    const accessprobe::Item ok = item(L"msgBoxOkBtn");
    ASSERT_TRUE(realinput::click(ok.centreX(), ok.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return !alive; }));
    // Anything still queued for deletion runs now, with the box already gone.
    flushDeletions();
    EXPECT_EQ(m_answers.names.size(), 1u);
    // The window goes on working under the pointer.
    realinput::settle(600);
    const accessprobe::Item first = item(L"firstButton");
    ASSERT_TRUE(realinput::click(first.centreX(), first.centreY()));
    EXPECT_TRUE(realinput::waitFor([&] { return m_window->firstClicks == 1; }));
}

TEST_F(KmMessageBoxInputTest, BoxInAPromptSizedWindowKeepsItsButtonsInside)
{
    REQUIRE_REAL_INPUT();
    m_window->setGeometry(0, 0, 297, 187);
    showAndSettle(m_window);
    showBox();
    const RECT r = windowRect(m_window->nativeHandle());
    // Makes sure the window really has the small size; a larger one would make the checks below
    // pass too easily.
    ASSERT_EQ(r.right - r.left, 297);
    const int margin = m_window->shadowMargin();
    const accessprobe::Item panel = item(L"msgBoxPanel");
    // The window's rectangle includes the shadow on each side, so the panel must fit in what is
    // left: a margin of 10 would leave 277 of the 297 pixels.
    EXPECT_TRUE(insideRect(panel, r.left + margin, r.top + margin, r.right - margin, r.bottom - margin));
    for (const wchar_t* name : {L"msgBoxOkBtn", L"msgBoxCancelBtn", L"msgBoxCloseBtn"}) {
        const accessprobe::Item button = item(name);
        EXPECT_TRUE(insideRect(button, panel.x, panel.y, panel.x + panel.width, panel.y + panel.height))
            << accessprobe::toUtf8(name) << " at " << button.x << ", " << button.y << " " << button.width
            << " x " << button.height;
    }
    // And the buttons work where they are shown.
    const accessprobe::Item cancel = item(L"msgBoxCancelBtn");
    ASSERT_TRUE(realinput::click(cancel.centreX(), cancel.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_answers.names.empty(); }));
    EXPECT_EQ(m_answers.names[0], KmString("msgBoxCancelBtn"));
}

namespace {

// The name serves both to find the button on screen and as the answer expected from it.
struct ButtonCase {
    const wchar_t* name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ButtonCase.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << accessprobe::toUtf8(c.name);
}

const ButtonCase kButtons[] = {{L"msgBoxOkBtn"}, {L"msgBoxCancelBtn"}, {L"msgBoxCloseBtn"}};

class KmMessageBoxInputButtonTest : public KmMessageBoxInputTest,
                                    public ::testing::WithParamInterface<ButtonCase> {};

} // namespace

TEST_P(KmMessageBoxInputButtonTest, RealClickReportsTheButtonOnceAndHidesTheBox)
{
    REQUIRE_REAL_INPUT();
    showAndSettle(m_window);
    KmMessageBox* box = showBox();
    KmWeakPtr<KmMessageBox> alive(box);
    const accessprobe::Item button = item(GetParam().name);
    ASSERT_GT(button.width, 0);
    ASSERT_TRUE(realinput::click(button.centreX(), button.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return !m_answers.names.empty(); }));
    realinput::settle(300);
    // Stops the test here on a wrong count, and so also guards the index below.
    ASSERT_EQ(m_answers.names.size(), 1u);
    EXPECT_EQ(m_answers.names[0], KmString(GetParam().name));
    // There is no flushDeletions call here: the box has to be deleted in the normal course while
    // this polls.
    ASSERT_TRUE(realinput::waitFor([&] { return !alive; }, 2000)) << "the box was not deleted";
    EXPECT_EQ(m_window->firstClicks + m_window->secondClicks, 0);
}

// Without a name generator the cases are numbered 0 to 2 in array order, so reordering kButtons
// changes which button a test name means.
INSTANTIATE_TEST_SUITE_P(Buttons, KmMessageBoxInputButtonTest, ::testing::ValuesIn(kButtons));
