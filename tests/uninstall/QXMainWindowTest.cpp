// The progress window in this process, shown for real and driven through a real UI adapter
// and its posted messages, as the file cleaner drives it.
#include "uninstall/QXMainWindow.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

#include "tests/support/LogWatch.h"
#include "tests/support/TestFiles.h"
#include "tests/uninstall/QXWindowFixture.h"
#include "gui/app/KmTimer.h"
#include "uninstall/SetupLog.h"
#include "uninstall/QXPromptWindow.h"

#include <ostream>
#include "tests/support/TestSuites.h"

namespace {

using qxwindowtest::pump;
using qxwindowtest::pumpUntil;

// One row: a progress value and the left and right margins expected for the fill image. The value
// may lie outside 0 to 1.
struct MarginsCase {
    double value;
    int left;
    int right;
};

void PrintTo(const MarginsCase& c, std::ostream* os)
{
    *os << c.value << " -> (" << c.left << ", " << c.right << ")";
}

QX_SUITE(QXMainWindowFillMarginsTest, PREFIX_FREE);

class QXMainWindowFillMarginsTest : public ::testing::TestWithParam<MarginsCase> {};

TEST_P(QXMainWindowFillMarginsTest, KeepTheFillImagesRoundEnds)
{
    // No row expects -1, so an output that fillMarginsFor leaves unwritten fails the test.
    int left = -1;
    int right = -1;
    QXMainWindow::fillMarginsFor(GetParam().value, &left, &right);
    EXPECT_EQ(GetParam().left, left);
    EXPECT_EQ(GetParam().right, right);
}

// The small values read as whole percents: 0.035 gives 3 and 0.105 gives 10. The left margin is at
// least 1 and the right at least 3, so 0.02 gives (2, 3) and 0.07 gives (7, 7). From 0.11 on the
// pair stays (5, 10), also for values far above 1, and a negative value counts as 0.
INSTANTIATE_TEST_SUITE_P(Table, QXMainWindowFillMarginsTest, ::testing::Values(
    MarginsCase{0.0, 1, 3}, MarginsCase{0.004, 1, 3}, MarginsCase{-0.5, 1, 3},
    MarginsCase{0.01, 1, 3}, MarginsCase{0.02, 2, 3}, MarginsCase{0.035, 3, 3},
    MarginsCase{0.04, 4, 4}, MarginsCase{0.07, 7, 7}, MarginsCase{0.105, 10, 10},
    MarginsCase{0.11, 5, 10}, MarginsCase{0.5, 5, 10}, MarginsCase{1.0, 5, 10},
    MarginsCase{1.25, 5, 10}, MarginsCase{1e300, 5, 10}));

QX_SUITE(QXMainWindowTest, DISPLAY);

// Starts each test with the progress window on screen, its timer stopped and the bar at 0, so the
// bar moves only by what the test does.
class QXMainWindowTest : public qxwindowtest::WindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, since showing the window relies on it.
        WindowFixture::SetUp();
        // Its timer stopped: it would move the bar under the test's feet.
        ASSERT_NE(nullptr, showProgressAndWait());
        progress()->setProgressValue(0);
    }

    QXMainWindow* progress() const { return m_ui->progress(); }
    // Becomes null once the window is gone, which is what the closing tests wait for.
    HWND hwnd() const { return progress()->nativeHandle(); }
    double value() const { return progress()->progressBar()->value(); }
    // Ends the removal the way the engine does, by a posted message, and pumps until the window
    // has taken it. The further pump lets messages that follow from the change arrive before a
    // test looks at the window.
    void finishFromEngine()
    {
        m_ui->postFinished();
        ASSERT_TRUE(pumpUntil([this] { return progress()->isDone(); }));
        pump(50);
    }
};

TEST_F(QXMainWindowTest, IsBuiltAsItsTableSays)
{
    QXMainWindow* window = progress();
    EXPECT_EQ(KmString("UninstMainWindow"), window->objectName());
    EXPECT_EQ(KmString(L"QX9 卸载"), window->caption());
    RECT rect = {};
    GetWindowRect(hwnd(), &rect);
    // The outer size of the native window in screen pixels, while the item checks below use the
    // window's own layout units.
    EXPECT_EQ(716, rect.right - rect.left);
    EXPECT_EQ(427, rect.bottom - rect.top);
    KmProgressBar* bar = window->progressBar();
    EXPECT_EQ(KmString("progressBar"), bar->objectName());
    EXPECT_DOUBLE_EQ(601, bar->width());
    EXPECT_DOUBLE_EQ(13, bar->height());
    EXPECT_DOUBLE_EQ(49, bar->x());
    // The bar's lower edge lies 62 above the bottom of the window item.
    EXPECT_DOUBLE_EQ(window->height() - 62, bar->y() + bar->height());
    // The bar only displays: it takes neither hover nor focus, and its drag setting lets the user
    // move the window by it.
    EXPECT_FALSE(bar->flags() & KmGraphicsItem::AcceptsHover);
    EXPECT_FALSE(bar->flags() & KmGraphicsItem::Focusable);
    EXPECT_FALSE(bar->acceptedMouseButtons() & 1u);
    EXPECT_EQ(KmWidgetItem::DragsWindow, bar->windowDrag());
    // While the removal runs the user has no way to end the window: the close button is disabled
    // and OK is hidden. The finished state reverses both.
    EXPECT_FALSE(window->closeButton()->isEnabled());
    EXPECT_FALSE(window->sureButton()->isVisible());
    EXPECT_FALSE(window->sureButton()->isEnabled());
    EXPECT_EQ(KmString(L"QX正在离你远去..."), window->message()->text());
    // The width tells the two pictures apart: 90 here, 97 once the removal is done.
    EXPECT_EQ(90, window->picture()->pixmap().width());
    // Its opaque background fills it, so the shadow's centre is left out.
    EXPECT_TRUE(window->isContentOpaque());
    ASSERT_NE(nullptr, window->border());
    EXPECT_FALSE(window->border()->drawCenter());
}

TEST_F(QXMainWindowTest, TimerAdvancesTheBarOnePercentPerTick)
{
    KmTimer* timer = progress()->timer();
    // SetUp left the timer stopped, so the test starts it again with the window's own interval.
    timer->start(QXMainWindow::kTickInterval);
    EXPECT_EQ(300, timer->interval());
    ASSERT_TRUE(pumpUntil([this] { return value() > 0; }, 2000));
    // However the ticks fall, each adds exactly a hundredth.
    const double first = value();
    // Compared with a tolerance, because a hundredth has no exact binary form and the error grows
    // as ticks are added.
    EXPECT_NEAR(0.01, first, 1e-9);
    ASSERT_TRUE(pumpUntil([&] { return value() > first; }, 2000));
    EXPECT_NEAR(0.02, value(), 1e-9);
}

TEST_F(QXMainWindowTest, ReportsOnlyMoveTheBarForward)
{
    m_ui->postProgress(L"a", 100, 200);
    // 100 of 200 steps is 0.5, which a double holds exactly, so == is good enough here.
    ASSERT_TRUE(pumpUntil([this] { return value() == 0.5; }));
    // 20 of 200 would be 0.1, behind the 0.5 already shown. No change can be waited for, so the
    // test pumps for a fixed time and looks again.
    m_ui->postProgress(L"b", 20, 200);
    pump(100);
    EXPECT_DOUBLE_EQ(0.5, value());
    int left = 0, right = 0;
    // For 0.5 the left margin is 5. Comparing it with the fill item shows that the bar applies the
    // margins when its value changes.
    QXMainWindow::fillMarginsFor(0.5, &left, &right);
    EXPECT_EQ(left, progress()->progressBar()->fill()->margins().left());
    // 250 of 200 is 1.25, which must be cut to 1.0.
    m_ui->postProgress(L"c", 250, 200);
    ASSERT_TRUE(pumpUntil([this] { return value() == 1.0; })) << "more than 200 steps show a full bar";
    // The window has taken in each posted fraction, including the one that did not move the bar;
    // none is left waiting.
    EXPECT_EQ(0u, m_ui->pendingFractionCount());
}

TEST_F(QXMainWindowTest, ForgedMessagesMoveNothingAndFinishNothing)
{
    // A readable address holding a believable fraction: if the window trusted the pointer, the bar
    // would jump to 0.9. The variable must live until the pump below has delivered the message.
    double onStack = 0.9;
    ASSERT_TRUE(PostMessageW(hwnd(), WM_UNINST_PROGRESS, 0, reinterpret_cast<LPARAM>(&onStack)));
    // Not a valid address in a Windows process, so merely reading through it would crash the test.
    ASSERT_TRUE(PostMessageW(hwnd(), WM_UNINST_PROGRESS, 0, static_cast<LPARAM>(0x1234)));
    // A finish message with both parameters zero must not count as the end of the removal.
    ASSERT_TRUE(PostMessageW(hwnd(), WM_UNINST_FINISHED, 0, 0));
    pump(200);
    EXPECT_DOUBLE_EQ(0, value());
    // The variable is unchanged, so the window did not write to an address that its adapter had
    // not posted.
    EXPECT_DOUBLE_EQ(0.9, onStack);
    EXPECT_FALSE(progress()->isDone());
    EXPECT_FALSE(progress()->closeButton()->isEnabled());
}

TEST_F(QXMainWindowTest, CannotBeClosedWhileTheRemovalRuns)
{
    // The close request only waits in the queue here. It is delivered by the pump below, after
    // both clicks have been tried.
    ASSERT_TRUE(PostMessageW(hwnd(), WM_CLOSE, 0, 0));
    EXPECT_FALSE(progress()->click(progress()->closeButton())) << "the close button is disabled";
    EXPECT_FALSE(progress()->click(progress()->sureButton())) << "OK is hidden";
    pump(200);
    ASSERT_NE(nullptr, hwnd());
    EXPECT_TRUE(IsWindowVisible(hwnd()));
}

TEST_F(QXMainWindowTest, FinishedShowsTheDoneState)
{
    // The uninstaller's entry chooses this log; the window writes to whichever is chosen.
    logSetFileName(L"unistV2.log");
    // Created after the log is chosen, so that it watches the right one, and before the finish, so
    // that the line is written while it watches.
    LogWatch watch(testfiles::uninstallLogPath());
    // 40 of 200 leaves the bar at 0.2, so the full bar below comes from the finish and not from
    // the reports.
    m_ui->postProgress(L"a", 40, 200);
    finishFromEngine();
    QXMainWindow* window = progress();
    EXPECT_TRUE(watch.contains(L"Clean finish, stop timer."));
    EXPECT_FALSE(window->timer()->isActive());
    EXPECT_DOUBLE_EQ(1.0, value());
    // The bar is hidden although its value is 1.0; the OK button becomes visible instead.
    EXPECT_FALSE(window->progressBar()->isVisible());
    EXPECT_TRUE(window->closeButton()->isEnabled());
    KmPushButton* ok = window->sureButton();
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(KmString(L"确定"), ok->text());
    EXPECT_EQ(KmString(L"常回家看看!"), window->message()->text());
    EXPECT_EQ(97, window->picture()->pixmap().width());
    EXPECT_EQ(105, window->picture()->pixmap().height());
    // 128 x 41, centred, 94 above the bottom of the window item.
    EXPECT_DOUBLE_EQ(128, ok->width());
    EXPECT_DOUBLE_EQ(41, ok->height());
    // Compares the middle of the button with the middle of the window, so the check does not
    // depend on the window's width.
    EXPECT_DOUBLE_EQ(window->width() / 2, ok->x() + ok->width() / 2);
    EXPECT_DOUBLE_EQ(window->height() - 94, ok->y() + ok->height());
    // Reports that come after the end are received (freed) but change nothing.
    m_ui->postProgress(L"late", 10, 200);
    pump(100);
    EXPECT_DOUBLE_EQ(1.0, value());
    EXPECT_EQ(0u, m_ui->pendingFractionCount());
}

TEST_F(QXMainWindowTest, OkTextStaysOnOneLine)
{
    finishFromEngine();
    // Text ink is dark; below the label, inside the button, there is only the button's light
    // face (a wrapped second line of "确定" would put a glyph there).
    KmPushButton* ok = progress()->sureButton();
    const RECT button = qxwindowtest::itemRect(ok);
    const RECT label = qxwindowtest::itemRect(ok->label());
    // Without room below the label the loops would look at no pixel, and the test would pass
    // without having checked anything.
    ASSERT_LT(label.bottom, button.bottom);
    int dark = 0;
    // Starts just below the label and stays clear of the button's lower edge and sides, whose own
    // darker pixels could be taken for text.
    for (int y = label.bottom + 1; y < button.bottom - 2; ++y) {
        for (int x = button.left + 16; x < button.right - 16; ++x) {
            const unsigned argb = qxwindowtest::pixel(progress(), x, y);
            // The mean of red, green and blue, with alpha left out: 0xFF333333 gives 51 and counts
            // as dark, while 0xFFF0F0F0 gives 240 and does not.
            const int grey = int(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3;
            dark += grey < 150;
        }
    }
    EXPECT_EQ(0, dark);
}

// One way for the user or the system to close the finished window.
struct DoneCloseCase {
    const char* name;
    enum How { SureButton, CloseButton, CloseMessage } how;
};

void PrintTo(const DoneCloseCase& c, std::ostream* os)
{
    *os << c.name;
}

QX_SUITE(QXMainWindowDoneClosingTest, DISPLAY);

// The window fixture is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class QXMainWindowDoneClosingTest : public QXMainWindowTest, public ::testing::WithParamInterface<DoneCloseCase> {};

TEST_P(QXMainWindowDoneClosingTest, ClosesOnceDone)
{
    // Needed first: CannotBeClosedWhileTheRemovalRuns shows that the same three ways do nothing
    // before the end.
    finishFromEngine();
    switch (GetParam().how) {
    case DoneCloseCase::SureButton:
        ASSERT_TRUE(progress()->click(progress()->sureButton()));
        break;
    case DoneCloseCase::CloseButton:
        ASSERT_TRUE(progress()->click(progress()->closeButton()));
        break;
    case DoneCloseCase::CloseMessage:
        ASSERT_TRUE(PostMessageW(hwnd(), WM_CLOSE, 0, 0));
        break;
    }
    // The window may go only after further messages have been handled, so the test waits for the
    // handle to become null.
    ASSERT_TRUE(pumpUntil([this] { return hwnd() == nullptr; }));
    EXPECT_EQ(nullptr, m_ui->progressWindow()) << "the cleaner would post to a dead handle";
    // The progress window was the only one open, so the application must now count none.
    EXPECT_EQ(0, m_app->windowCount());
    // A report still on its way is not posted to the gone window.
    m_ui->postProgress(L"after", 1, 200);
    // With no window left to receive it, a fraction kept for this report would never be collected.
    EXPECT_EQ(0u, m_ui->pendingFractionCount());
}

INSTANTIATE_TEST_SUITE_P(Ways, QXMainWindowDoneClosingTest, ::testing::Values(
    DoneCloseCase{"SureButton", DoneCloseCase::SureButton},
    DoneCloseCase{"CloseButton", DoneCloseCase::CloseButton},
    DoneCloseCase{"CloseMessage", DoneCloseCase::CloseMessage}),
    [](const ::testing::TestParamInfo<DoneCloseCase>& info) { return std::string(info.param.name); });

TEST_F(QXMainWindowTest, BothWindowsLiveSideBySideInOneProcess)
{
    m_ui->showPrompt();
    ASSERT_NE(nullptr, m_ui->prompt());
    // The prompt object exists at once, but its native window is waited for, since messages may
    // have to run first.
    ASSERT_TRUE(pumpUntil([this] { return m_ui->promptWindow() != nullptr; }));
    EXPECT_NE(m_ui->promptWindow(), m_ui->progressWindow());
    EXPECT_TRUE(m_ui->prompt()->isA(QXPromptWindow::staticMetaObject()));
    EXPECT_TRUE(progress()->isA(QXMainWindow::staticMetaObject()));
    // The two window classes are unrelated in the meta-object system, so neither passes for the
    // other.
    EXPECT_FALSE(progress()->isA(QXPromptWindow::staticMetaObject()));
    // The engine's messages reach only the window they are for.
    m_ui->postFinished();
    ASSERT_TRUE(pumpUntil([this] { return progress()->isDone(); }));
    // Still asking for confirmation: the finish message changed the progress window and left the
    // prompt as it was.
    EXPECT_EQ(QXPromptWindow::ConfirmState, m_ui->prompt()->state());
}

} // namespace
