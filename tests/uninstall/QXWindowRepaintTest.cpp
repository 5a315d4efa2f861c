// The two windows' back buffers, in this process with their real host windows: after random
// sequences of hover, press, progress, state changes and window moves, the buffer that was
// painted piece by piece equals a full repaint of the same scene byte for byte; and a hover
// fade is drawn at the opacity its animation has reached.
//
// Time is driven by hand: the animation clock runs with consistent timing and ticks only when
// a test says so, the scene's update pass and the window's paint are run at once after each
// step, and no other message is dispatched while a sequence runs (input is sent straight to
// the window procedure, the engine's messages are taken from the queue one by one). So a
// sequence does the same thing on every run, whatever the machine's load.
#include "tests/uninstall/QXWindowDriver.h"
#include "tests/uninstall/QXWindowFixture.h"

#include "tests/support/TestLinks.h"

#include "gui/app/KmDibSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/event/KmPaintEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "uninstall/QXMainWindow.h"
#include "uninstall/QXPromptWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/TestSuites.h"

namespace {

using qxwindowtest::at;
using qxwindowtest::backgroundPoint;
using qxwindowtest::ClockInHand;
using qxwindowtest::CountingControl;
using qxwindowtest::findButton;
using qxwindowtest::inside;
using qxwindowtest::moveWindowSomewhere;
using qxwindowtest::nameOf;
using qxwindowtest::Pixels;
using qxwindowtest::pointIn;
using qxwindowtest::pump;
using qxwindowtest::pumpUntil;
using qxwindowtest::SeedCase;
using qxwindowtest::StepLog;
using qxwindowtest::WindowDriver;

// The animation clock's step under consistent timing.
const int kFrameMs = 16;

double inOutQuad(double t)
{
    const double a = 2 * t;
    return a < 1 ? 0.5 * a * a : -0.5 * ((a - 1) * (a - 3) - 1);
}

// Pixels of a fade frame that Wine's resampling may leave off the blend (see the fade test).
const int kWineResamplingOutliers = 2;

int channel(std::uint32_t argb, int shift)
{
    return int((argb >> shift) & 0xFF);
}

// The progress window is large, and every frame of a fade repaints part of it, so its
// sequences are shorter.
const SeedCase kPromptSeeds[] = {{1, 60}, {7, 60}, {42, 70}, {20240611, 80}};
const SeedCase kProgressSeeds[] = {{1, 30}, {7, 30}, {42, 40}, {987654321, 40}};

// Moves from a pressed button to the background and lets go there: no click, whatever was
// pressed. Says what it did.
std::string dragOffAndRelease(WindowDriver& driver, KmFrameWindow* window, const std::vector<KmPushButton*>& buttons,
                              std::mt19937& random)
{
    const POINT p = backgroundPoint(window, buttons, random);
    driver.moveTo(p.x, p.y);
    driver.release(p.x, p.y);
    return at("drag off and release", p);
}

// The end of a sequence: a button still held is let go, every fade runs out, and the picture
// is still exact; most steps were compared, as a sequence that never settled proves nothing.
void endSequence(WindowDriver& driver, KmFrameWindow* window, const std::vector<KmPushButton*>& buttons,
                 std::mt19937& random, StepLog* log, const SeedCase& c, int compared)
{
    if (driver.isPressed())
        log->add(dragOffAndRelease(driver, window, buttons, random));
    ASSERT_TRUE(driver.tickUntilStill()) << log->text(c.seed);
    ASSERT_TRUE(driver.isSettled()) << log->text(c.seed);
    EXPECT_EQ("", driver.compareWithFullRepaint()) << log->text(c.seed) << " (settled)";
    EXPECT_GT(compared, c.steps / 2) << log->text(c.seed);
}

// ---- The prompt -----------------------------------------------------------------------

QX_SUITE(QXWindowRepaintPromptTest, DISPLAY);

class QXWindowRepaintPromptTest : public qxwindowtest::WindowFixture, public ::testing::WithParamInterface<SeedCase> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_ui->setControl(&m_control);
        ASSERT_NE(nullptr, showPromptAndWait());
    }
    QXPromptWindow* prompt() const { return m_ui->prompt(); }
    HWND hwnd() const { return prompt()->nativeHandle(); }

    CountingControl m_control;
};

TEST_P(QXWindowRepaintPromptTest, BackBufferEqualsAFullRepaintAfterEveryStep)
{
    const SeedCase& c = GetParam();
    std::mt19937 random(c.seed);
    ClockInHand clock;
    WindowDriver driver(prompt());
    StepLog log;
    // Wherever the real pointer was when the window came up, the sequence starts from no hover.
    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_TRUE(driver.isSettled());
    ASSERT_EQ("", driver.compareWithFullRepaint()) << "before the first step";

    const std::vector<KmPushButton*> buttons = {findButton(prompt(), "closeButton"), findButton(prompt(), "minimumButton"),
                                                findButton(prompt(), "okButton"), findButton(prompt(), "cancelButton")};
    for (KmPushButton* button : buttons)
        ASSERT_NE(nullptr, button);
    KmPushButton* ok = buttons[2];
    int retries = 0;
    int compared = 0;
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> anyButton(0, int(buttons.size()) - 1);
    for (int step = 0; step < c.steps; ++step) {
        const int k = kind(random);
        if (k < 30) {
            KmPushButton* button = buttons[std::size_t(anyButton(random))];
            const POINT p = pointIn(button, random);
            driver.moveTo(p.x, p.y);
            log.add(at("hover " + nameOf(button), p));
        } else if (k < 42) {
            const POINT p = backgroundPoint(prompt(), buttons, random);
            driver.moveTo(p.x, p.y);
            log.add(at("background", p));
        } else if (k < 48) {
            driver.moveTo(-20, -20);
            log.add("out of the window");
        } else if (k < 58 && !driver.isPressed()) {
            KmPushButton* button = buttons[std::size_t(anyButton(random))];
            const POINT p = pointIn(button, random);
            driver.press(p.x, p.y);
            log.add(at("press " + nameOf(button), p));
        } else if (k < 66 && driver.isPressed()) {
            // Dragged off the button before the release: no click, whatever was pressed.
            log.add(dragOffAndRelease(driver, prompt(), buttons, random));
        } else if (k < 86) {
            const int frames = std::uniform_int_distribution<int>(1, 12)(random);
            driver.tick(frames);
            log.add("tick " + std::to_string(frames));
        } else if (k < 91 && !driver.isPressed() && retries < 3) {
            // OK: the window hides while the product is checked; the product runs, so the
            // engine brings it back in its retry state. Time passes while it is hidden.
            const int checks = m_control.checks;
            const POINT p = pointIn(ok, random);
            driver.press(p.x, p.y);
            driver.release(p.x, p.y);
            ASSERT_EQ(checks + 1, m_control.checks) << log.text(c.seed);
            ASSERT_FALSE(IsWindowVisible(hwnd())) << log.text(c.seed);
            const int hiddenFrames = std::uniform_int_distribution<int>(0, 30)(random);
            driver.tick(hiddenFrames);
            m_ui->promptRetry(L"x");
            driver.deliver(WM_UNINST_RETRY);
            ASSERT_TRUE(IsWindowVisible(hwnd())) << log.text(c.seed);
            ASSERT_EQ(QXPromptWindow::RetryState, prompt()->state()) << log.text(c.seed);
            ++retries;
            log.add(at("click OK", p) + ", hidden for " + std::to_string(hiddenFrames) + " frames, retry state");
        } else if (k < 96) {
            log.add(moveWindowSomewhere(driver, random));
        } else {
            continue;
        }
        if (driver.isSettled()) {
            ++compared;
            ASSERT_EQ("", driver.compareWithFullRepaint()) << log.text(c.seed);
        }
    }
    endSequence(driver, prompt(), buttons, random, &log, c, compared);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QXWindowRepaintPromptTest, ::testing::ValuesIn(kPromptSeeds),
                         [](const ::testing::TestParamInfo<SeedCase>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// ---- The progress window --------------------------------------------------------------

QX_SUITE(QXWindowRepaintProgressTest, DISPLAY);

class QXWindowRepaintProgressTest : public qxwindowtest::WindowFixture, public ::testing::WithParamInterface<SeedCase> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The bar moves only when a step says so.
        ASSERT_NE(nullptr, showProgressAndWait());
    }
    QXMainWindow* progress() const { return m_ui->progress(); }
    HWND hwnd() const { return progress()->nativeHandle(); }
};

TEST_P(QXWindowRepaintProgressTest, BackBufferEqualsAFullRepaintAfterEveryStep)
{
    const SeedCase& c = GetParam();
    std::mt19937 random(c.seed);
    ClockInHand clock;
    WindowDriver driver(progress());
    StepLog log;
    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_TRUE(driver.isSettled());
    ASSERT_EQ("", driver.compareWithFullRepaint()) << "before the first step";

    const std::vector<KmPushButton*> buttons = {progress()->closeButton(), progress()->sureButton()};
    KmProgressBar* bar = progress()->progressBar();
    // The done state comes somewhere in the second half of the sequence (or not at all).
    const int finishAt = std::uniform_int_distribution<int>(c.steps / 2, c.steps + c.steps / 4)(random);
    int compared = 0;
    std::uniform_int_distribution<int> kind(0, 99);
    for (int step = 0; step < c.steps; ++step) {
        if (step == finishAt) {
            m_ui->postFinished();
            driver.deliver(WM_UNINST_FINISHED);
            ASSERT_TRUE(progress()->isDone()) << log.text(c.seed);
            log.add("finished");
        } else {
            const int k = kind(random);
            if (k < 25) {
                // Disabled or hidden buttons are hovered all the same: nothing may show it.
                KmPushButton* button = buttons[std::size_t(std::uniform_int_distribution<int>(0, 1)(random))];
                const POINT p = pointIn(button, random);
                driver.moveTo(p.x, p.y);
                log.add(at("hover " + nameOf(button), p));
            } else if (k < 32) {
                const POINT p = pointIn(bar, random);
                driver.moveTo(p.x, p.y);
                log.add(at("over the bar", p));
            } else if (k < 40) {
                const POINT p = backgroundPoint(progress(), buttons, random);
                driver.moveTo(p.x, p.y);
                log.add(at("background", p));
            } else if (k < 45) {
                driver.moveTo(-20, -20);
                log.add("out of the window");
            } else if (k < 53 && !driver.isPressed()) {
                KmPushButton* button = buttons[std::size_t(std::uniform_int_distribution<int>(0, 1)(random))];
                const POINT p = pointIn(button, random);
                driver.press(p.x, p.y);
                log.add(at("press " + nameOf(button), p));
            } else if (k < 60 && driver.isPressed()) {
                log.add(dragOffAndRelease(driver, progress(), buttons, random));
            } else if (k < 78) {
                const int frames = std::uniform_int_distribution<int>(1, 8)(random);
                driver.tick(frames);
                log.add("tick " + std::to_string(frames));
            } else if (k < 94) {
                // The cleaner's report: any count, above the total too, backwards too.
                const int done = std::uniform_int_distribution<int>(0, 240)(random);
                m_ui->postProgress(L"f", done, 200);
                driver.deliver(WM_UNINST_PROGRESS);
                log.add("progress " + std::to_string(done) + "/200, bar at " + std::to_string(bar->value()));
            } else if (k < 98) {
                log.add(moveWindowSomewhere(driver, random));
            } else {
                continue;
            }
        }
        if (driver.isSettled()) {
            ++compared;
            ASSERT_EQ("", driver.compareWithFullRepaint()) << log.text(c.seed);
        }
    }
    endSequence(driver, progress(), buttons, random, &log, c, compared);
    EXPECT_EQ(0u, m_ui->pendingFractionCount());
}

INSTANTIATE_TEST_SUITE_P(Seeds, QXWindowRepaintProgressTest, ::testing::ValuesIn(kProgressSeeds),
                         [](const ::testing::TestParamInfo<SeedCase>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// ---- Hover fades -----------------------------------------------------------------------

struct FadeButtonCase {
    const char* name;
    enum Window { Prompt, Progress } window;
    const char* button;
};

void PrintTo(const FadeButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

QX_SUITE(QXWindowRepaintHoverFadeTest, DISPLAY);

class QXWindowRepaintHoverFadeTest : public qxwindowtest::WindowFixture, public ::testing::WithParamInterface<FadeButtonCase> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_ui->setControl(&m_control);
        if (GetParam().window == FadeButtonCase::Prompt)
            m_window = showPromptAndWait();
        else
            m_window = showProgressAndWait();
        ASSERT_NE(nullptr, m_window);
        if (GetParam().window == FadeButtonCase::Progress) {
            // The OK button shows only in the done state.
            m_ui->postFinished();
            ASSERT_TRUE(pumpUntil([this] { return m_ui->progress()->isDone(); }));
            pump(50);
        }
    }

    CountingControl m_control;
    KmFrameWindow* m_window = nullptr;
};

// One picture of the fade: the buffer and the opacity the animation should have reached.
struct FadeFrame {
    Pixels pixels;
    double opacity;
    double itemOpacity;
    int time;
};

TEST_P(QXWindowRepaintHoverFadeTest, HoverImageIsBlendedOverTheNormalImageAtTheFadesOpacity)
{
    ClockInHand clock;
    WindowDriver driver(m_window);
    KmPushButton* button = findButton(m_window, GetParam().button);
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    KmGraphicsMarginsPixmapItem* hover = button->background()->stateItem(KmGraphicsFrameItem::HoverState);
    ASSERT_NE(nullptr, hover);

    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_TRUE(driver.isSettled());
    const Pixels normal = driver.current();

    const RECT face = qxwindowtest::itemRect(button);
    RECT label = {0, 0, 0, 0};
    if (button->label() && button->label()->isVisible())
        label = qxwindowtest::itemRect(button->label());
    const POINT centre{(face.left + face.right) / 2, (face.top + face.bottom) / 2};

    // In: 150 ms, a picture on every frame of the clock.
    std::vector<FadeFrame> frames;
    driver.moveTo(centre.x, centre.y);
    ASSERT_TRUE(button->background()->isHovered());
    for (int time = kFrameMs; time < KmGraphicsFrameItem::kFadeInDuration; time += kFrameMs) {
        driver.tick(1);
        ASSERT_TRUE(driver.isSettled());
        // Half way, the picture painted frame by frame is also what a full repaint gives.
        if (time == 5 * kFrameMs) {
            EXPECT_EQ("", driver.compareWithFullRepaint()) << "fading in at " << time << " ms";
        }
        frames.push_back({driver.current(), inOutQuad(double(time) / KmGraphicsFrameItem::kFadeInDuration),
                          hover->opacity(), time});
    }
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_EQ(1.0, hover->opacity());
    const Pixels full = driver.current();
    EXPECT_EQ("", driver.compareWithFullRepaint()) << "fully hovered";

    // Out: 380 ms, from full opacity.
    driver.moveTo(-20, -20);
    ASSERT_FALSE(button->background()->isHovered());
    for (int time = kFrameMs; time < KmGraphicsFrameItem::kFadeOutDuration; time += kFrameMs) {
        driver.tick(1);
        ASSERT_TRUE(driver.isSettled());
        if (time == 12 * kFrameMs) {
            EXPECT_EQ("", driver.compareWithFullRepaint()) << "fading out at " << time << " ms";
        }
        frames.push_back({driver.current(), 1 - inOutQuad(double(time) / KmGraphicsFrameItem::kFadeOutDuration),
                          hover->opacity(), -time});
    }
    ASSERT_TRUE(driver.tickUntilStill());
    EXPECT_EQ(normal, driver.current()) << "faded out, the button looks as before";

    // The pixels of the face where the two images differ clearly; the label lies over both
    // and is left out.
    const int width = driver.backBuffer()->width();
    std::vector<std::size_t> telling;
    for (int y = face.top; y < face.bottom; ++y) {
        for (int x = face.left; x < face.right; ++x) {
            if (inside(label, POINT{x, y}))
                continue;
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            int difference = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                difference = std::max(difference, std::abs(channel(full[i], shift) - channel(normal[i], shift)));
            // The blend below holds over opaque pictures; the window's rounded corners and its
            // shadow show through at the close buttons' outer corners.
            if (channel(normal[i], 24) != 255 || channel(full[i], 24) != 255)
                continue;
            if (difference >= 24)
                telling.push_back(i);
        }
    }
    ASSERT_GE(telling.size(), 20u) << "the hover image must differ from the normal image somewhere";

    // Over an opaque picture, drawing the hover image at opacity o gives o of the fully
    // hovered picture and 1 - o of the normal one, channel by channel (8-bit rounding of the
    // image's alpha and of the blend allow 2 either way).
    for (const FadeFrame& frame : frames) {
        const char* way = frame.time > 0 ? "in" : "out";
        const int ms = std::abs(frame.time);
        EXPECT_NEAR(frame.opacity, frame.itemOpacity, 1e-9) << way << " at " << ms << " ms";
        int worst = 0;
        std::size_t worstAt = 0;
        int outliers = 0;
        for (std::size_t i : telling) {
            int pixelError = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const double expected =
                    frame.opacity * channel(full[i], shift) + (1 - frame.opacity) * channel(normal[i], shift);
                pixelError = std::max(pixelError, int(std::lround(std::abs(channel(frame.pixels[i], shift) - expected))));
            }
            if (pixelError <= 2)
                continue;
            ++outliers;
            if (pixelError > worst) {
                worst = pixelError;
                worstAt = i;
            }
        }
        // Wine's GDI+ resamples a shrunk image into a bitmap (the layer a translucent item is
        // painted through) a little differently from into a DIB section: a face drawn a few
        // pixels narrower than its image may lose the corner pixels of its stretched centre
        // in the layer. Windows draws both alike, so there no pixel may be off.
        if (outliers <= kWineResamplingOutliers && testlinks::isWine())
            continue;
        EXPECT_EQ(0, outliers) << way << " at " << ms << " ms (opacity " << frame.opacity << "), worst off by "
                               << worst << ": pixel (" << worstAt % std::size_t(width) << ", "
                               << worstAt / std::size_t(width) << ") is 0x" << std::hex << frame.pixels[worstAt]
                               << ", normal 0x" << normal[worstAt] << ", hovered 0x" << full[worstAt];
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, QXWindowRepaintHoverFadeTest,
                         ::testing::Values(FadeButtonCase{"PromptOk", FadeButtonCase::Prompt, "okButton"},
                                           FadeButtonCase{"PromptCancel", FadeButtonCase::Prompt, "cancelButton"},
                                           FadeButtonCase{"PromptClose", FadeButtonCase::Prompt, "closeButton"},
                                           FadeButtonCase{"PromptMinimise", FadeButtonCase::Prompt, "minimumButton"},
                                           FadeButtonCase{"ProgressOk", FadeButtonCase::Progress, "sureButton"},
                                           FadeButtonCase{"ProgressClose", FadeButtonCase::Progress, "closeButton"}),
                         [](const ::testing::TestParamInfo<FadeButtonCase>& info) { return std::string(info.param.name); });

} // namespace
