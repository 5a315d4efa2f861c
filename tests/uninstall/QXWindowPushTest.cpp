// What the two windows' frames put on the screen and how they are painted, checked with the
// uninstaller's own windows in this process over seeded random sequences of hovers, presses,
// clock ticks, bar steps, window moves, resizes and changes of the windows' images:
//  - a frame pushes only the part it repainted, and the screen then shows exactly what pushing
//    the whole back buffer shows (the window's pixels read back from the screen);
//  - the static layer (the shadow, the fill, the backgrounds and the title band, composed once
//    per size and copied into every frame) gives the same back buffer, byte for byte, as
//    painting everything, and is composed again only when one of its items changes.
//
// Time and input are driven by hand as in the repaint tests (QXWindowDriver.h).
#include "tests/uninstall/QXWindowDriver.h"
#include "tests/uninstall/QXWindowFixture.h"

#include "tests/support/TestSuites.h"
#include "tests/support/TestLinks.h"

#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "uninstall/QXMainWindow.h"
#include "uninstall/QXPromptWindow.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qxwindowtest::at;
using qxwindowtest::backgroundPoint;
using qxwindowtest::ClockInHand;
using qxwindowtest::CountingControl;
using qxwindowtest::findButton;
using qxwindowtest::moveWindowSomewhere;
using qxwindowtest::nameOf;
using qxwindowtest::Pixels;
using qxwindowtest::pointIn;
using qxwindowtest::pumpUntil;
using qxwindowtest::StepLog;
using qxwindowtest::WindowDriver;

struct PushCase {
    enum Window { Prompt, Progress } window;
    unsigned seed;
    int steps;
};

void PrintTo(const PushCase& c, std::ostream* os)
{
    *os << (c.window == PushCase::Prompt ? "prompt" : "progress") << ", seed " << c.seed << ", " << c.steps
        << " steps";
}

std::string caseName(const ::testing::TestParamInfo<PushCase>& info)
{
    return std::string(info.param.window == PushCase::Prompt ? "Prompt" : "Progress") + "Seed"
        + std::to_string(info.param.seed);
}

// The part of the window on the screen, read back from the screen as 0x00RRGGBB, top row
// first. Layered windows are in the screen's picture only with CAPTUREBLT on Windows.
struct ScreenShot {
    RECT area = {0, 0, 0, 0};
    Pixels pixels;
};

// On Windows the desktop window manager composes the screen on its own time: a push shows once
// the next frame is composed. (Without it, as under Wine, the push is on the screen at once.)
void waitForComposition()
{
    using DwmFlushFunction = HRESULT(WINAPI*)();
    static const DwmFlushFunction flush = [] {
        const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        return dwm ? reinterpret_cast<DwmFlushFunction>(GetProcAddress(dwm, "DwmFlush")) : nullptr;
    }();
    if (flush)
        flush();
}

ScreenShot screenOf(HWND hwnd)
{
    waitForComposition();
    ScreenShot shot;
    RECT window = {0, 0, 0, 0};
    GetWindowRect(hwnd, &window);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!IntersectRect(&shot.area, &window, &screen))
        return shot;
    const int width = shot.area.right - shot.area.left;
    const int height = shot.area.bottom - shot.area.top;
    HDC desktop = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(desktop);
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && dib && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        if (BitBlt(memory, 0, 0, width, height, desktop, shot.area.left, shot.area.top,
                   SRCCOPY | CAPTUREBLT)) {
            GdiFlush();
            const std::uint32_t* p = static_cast<const std::uint32_t*>(bits);
            shot.pixels.assign(p, p + std::size_t(width) * std::size_t(height));
            for (std::uint32_t& value : shot.pixels)
                value &= 0xFFFFFFu;
        }
        SelectObject(memory, old);
    }
    if (dib)
        DeleteObject(dib);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, desktop);
    return shot;
}

// Puts the whole back buffer on the window, as its first frame does.
bool pushWhole(WindowDriver& driver)
{
    const KmDibSurface* buffer = driver.backBuffer();
    if (!buffer)
        return false;
    RECT window = {0, 0, 0, 0};
    GetWindowRect(driver.hwnd(), &window);
    POINT topLeft = {window.left, window.top};
    SIZE size = {buffer->width(), buffer->height()};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return UpdateLayeredWindow(driver.hwnd(), nullptr, &topLeft, &size, buffer->dc(), &origin, 0, &blend,
                               ULW_ALPHA)
        != FALSE;
}

// Empty when the screen shows what pushing the whole buffer shows; otherwise what differs.
// Also checks that the screen is read at all: opaque pixels of the buffer show unchanged.
std::string compareScreenWithWholePush(WindowDriver& driver)
{
    const ScreenShot pushed = screenOf(driver.hwnd());
    if (pushed.pixels.empty())
        return std::string();
    if (!pushWhole(driver))
        return "the whole buffer could not be pushed";
    const ScreenShot whole = screenOf(driver.hwnd());
    if (whole.pixels.size() != pushed.pixels.size())
        return "the window moved between the two pictures";
    const KmDibSurface* buffer = driver.backBuffer();
    const Pixels painted = driver.current();
    RECT window = {0, 0, 0, 0};
    GetWindowRect(driver.hwnd(), &window);
    const int width = pushed.area.right - pushed.area.left;
    int differing = 0;
    int opaque = 0;
    int opaqueWrong = 0;
    std::ostringstream first;
    for (std::size_t i = 0; i < pushed.pixels.size(); ++i) {
        const int x = int(i % std::size_t(width)) + pushed.area.left - window.left;
        const int y = int(i / std::size_t(width)) + pushed.area.top - window.top;
        const std::uint32_t own = painted[std::size_t(y) * std::size_t(buffer->width()) + std::size_t(x)];
        if ((own >> 24) == 0xFF) {
            ++opaque;
            if ((own & 0xFFFFFFu) != whole.pixels[i])
                ++opaqueWrong;
        }
        if (pushed.pixels[i] == whole.pixels[i])
            continue;
        if (differing == 0) {
            first << std::hex << "first at window (" << std::dec << x << ", " << y << "): screen 0x"
                  << std::hex << pushed.pixels[i] << ", after a whole push 0x" << whole.pixels[i] << std::dec;
        }
        ++differing;
    }
    if (opaque == 0 || opaqueWrong * 100 > opaque)
        return "the screen does not show the window's opaque pixels (" + std::to_string(opaqueWrong) + " of "
            + std::to_string(opaque) + " differ): the screen is not read back";
    if (differing == 0)
        return std::string();
    std::ostringstream out;
    out << differing << " pixels differ; " << first.str();
    return out.str();
}

const PushCase kPushCases[] = {
    {PushCase::Prompt, 3, 40},    {PushCase::Prompt, 2024, 40},    {PushCase::Progress, 5, 30},
    {PushCase::Progress, 77, 30}, {PushCase::Progress, 31337, 30},
};

// Shows the case's window; for the progress window, its bar moves only when a step says so.
class WindowCaseFixture : public qxwindowtest::WindowFixture, public ::testing::WithParamInterface<PushCase> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_ui->setControl(&m_control);
        if (GetParam().window == PushCase::Prompt)
            m_window = showPromptAndWait();
        else
            m_window = showProgressAndWait();
        ASSERT_NE(nullptr, m_window);
    }

    std::vector<KmPushButton*> buttons() const
    {
        if (GetParam().window == PushCase::Prompt)
            return {findButton(m_window, "closeButton"), findButton(m_window, "minimumButton"),
                    findButton(m_window, "okButton"), findButton(m_window, "cancelButton")};
        return {m_ui->progress()->closeButton(), m_ui->progress()->sureButton()};
    }

    // One random step that the screen test and the layer test share: a hover, a move to the
    // background or out of the window, a press or a release, clock ticks, a bar step, the end
    // of the removal, or a move of the window. Says what it did.
    std::string commonStep(WindowDriver& driver, std::mt19937& random, int k)
    {
        const std::vector<KmPushButton*> all = buttons();
        std::vector<KmPushButton*> shown;
        for (KmPushButton* button : all) {
            if (button && button->isVisible())
                shown.push_back(button);
        }
        std::uniform_int_distribution<int> anyButton(0, int(shown.size()) - 1);
        if (k < 30 && !shown.empty()) {
            KmPushButton* button = shown[std::size_t(anyButton(random))];
            const POINT p = pointIn(button, random);
            driver.moveTo(p.x, p.y);
            return at("hover " + nameOf(button), p);
        }
        if (k < 38) {
            const POINT p = backgroundPoint(m_window, all, random);
            driver.moveTo(p.x, p.y);
            return at("background", p);
        }
        if (k < 42) {
            driver.moveTo(-20, -20);
            return "out of the window";
        }
        if (k < 48 && !driver.isPressed() && !shown.empty()) {
            KmPushButton* button = shown[std::size_t(anyButton(random))];
            // Not the prompt's OK: its click hides the window for the product check.
            if (nameOf(button) != "okButton") {
                const POINT p = pointIn(button, random);
                driver.press(p.x, p.y);
                return at("press " + nameOf(button), p);
            }
        }
        if (k < 54 && driver.isPressed()) {
            const POINT p = backgroundPoint(m_window, all, random);
            driver.moveTo(p.x, p.y);
            driver.release(p.x, p.y);
            return at("drag off and release", p);
        }
        if (k < 70) {
            const int frames = std::uniform_int_distribution<int>(1, 8)(random);
            driver.tick(frames);
            return "tick " + std::to_string(frames);
        }
        if (k < 86 && GetParam().window == PushCase::Progress) {
            QXMainWindow* progress = m_ui->progress();
            if (!progress->isDone() && std::uniform_int_distribution<int>(0, 9)(random) == 0) {
                m_ui->postFinished();
                driver.deliver(WM_UNINST_FINISHED);
                return "finished";
            }
            const int done = std::uniform_int_distribution<int>(0, 220)(random);
            m_ui->postProgress(L"f", done, 200);
            driver.deliver(WM_UNINST_PROGRESS);
            return "progress " + std::to_string(done) + "/200";
        }
        if (k < 92)
            return moveWindowSomewhere(driver, random);
        if (k < 96) {
            // As the prompt does while the product is checked: hidden, time passes, shown again.
            m_window->hide();
            const int frames = std::uniform_int_distribution<int>(0, 10)(random);
            driver.tick(frames);
            m_window->show();
            driver.settle();
            return "hidden for " + std::to_string(frames) + " frames and shown again";
        }
        driver.tick(1);
        return "tick 1";
    }

    CountingControl m_control;
    KmFrameWindow* m_window = nullptr;
};

// ---- What reaches the screen ------------------------------------------------------------

QX_SUITE(QXWindowPushTest, DISPLAY);
class QXWindowPushTest : public WindowCaseFixture {};

TEST_P(QXWindowPushTest, ScreenShowsWhatPushingTheWholeBufferShows)
{
    const PushCase& c = GetParam();
    std::mt19937 random(c.seed);
    ClockInHand clock;
    WindowDriver driver(m_window);
    StepLog log;
    // Above everything else on the display, so that the screen shows this window.
    SetWindowPos(driver.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_TRUE(driver.isSettled());
    ASSERT_EQ("", compareScreenWithWholePush(driver)) << "before the first step";

    const KmWindowAdapter& adapter = m_window->window()->host()->adapter();
    const KmRect whole = KmRect::fromEdges(0, 0, driver.backBuffer()->width() - 1,
                                           driver.backBuffer()->height() - 1);
    int compared = 0;
    int partial = 0;
    std::uniform_int_distribution<int> kind(0, 99);
    for (int step = 0; step < c.steps; ++step) {
        log.add(commonStep(driver, random, kind(random)));
        if (!driver.isSettled())
            continue;
        // The last frame pushed only what it repainted (a move repaints nothing).
        if (adapter.lastPushed().isValid() && adapter.lastPushed() != whole)
            ++partial;
        ++compared;
        ASSERT_EQ("", compareScreenWithWholePush(driver)) << log.text(c.seed);
    }
    EXPECT_GT(compared, c.steps / 2) << log.text(c.seed);
    // Most frames repaint a button, the bar or a fade, a small part of the window.
    EXPECT_GT(partial, c.steps / 4) << log.text(c.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QXWindowPushTest, ::testing::ValuesIn(kPushCases), caseName);

// The bar alone, stepped as the removal steps it (mostly one file of 200 at a time, now and
// then back or a jump): each step repaints and pushes only the band round the fill's end, and
// the screen shows what pushing the whole buffer shows.
QX_SUITE(QXWindowPushBarStepTest, DISPLAY);
class QXWindowPushBarStepTest : public WindowCaseFixture {};

TEST_P(QXWindowPushBarStepTest, BarStepsPushTheirBandAndShowWhatAWholePushShows)
{
    const PushCase& c = GetParam();
    std::mt19937 random(c.seed);
    ClockInHand clock;
    WindowDriver driver(m_window);
    StepLog log;
    SetWindowPos(driver.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_EQ("", compareScreenWithWholePush(driver)) << "before the first step";

    const KmWindowAdapter& adapter = m_window->window()->host()->adapter();
    // A step of one file in 200 moves the fill's end by 3 of the bar's 601 logical pixels;
    // with the fill's 10-pixel cap and a pixel of rounding each side that is at most 16
    // logical pixels of the window, at its scale.
    const double scale = driver.backBuffer()->width() / double(m_window->geometry().width());
    const int bandLimit = int(std::ceil(16 * scale)) + 2;
    // The first message also gives the window its file name, which later steps keep.
    int done = 60;
    m_ui->postProgress(L"f", done, 200);
    driver.deliver(WM_UNINST_PROGRESS);
    int small = 0;
    std::uniform_int_distribution<int> kind(0, 9);
    for (int step = 0; step < c.steps; ++step) {
        const int k = kind(random);
        const bool oneFile = k < 8;
        done = oneFile ? std::min(200, done + 1) : k < 9 ? std::max(0, done - 3)
                                                        : std::uniform_int_distribution<int>(0, 200)(random);
        m_ui->postProgress(L"f", done, 200);
        driver.deliver(WM_UNINST_PROGRESS);
        log.add("progress " + std::to_string(done) + "/200");
        ASSERT_TRUE(driver.isSettled()) << log.text(c.seed);
        ASSERT_EQ("", compareScreenWithWholePush(driver)) << log.text(c.seed);
        const KmRect pushed = adapter.lastPushed();
        if (oneFile && done < 200 && pushed.isValid()) {
            EXPECT_LE(pushed.width(), bandLimit) << log.text(c.seed);
            ++small;
        }
    }
    EXPECT_GT(small, c.steps / 2) << log.text(c.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QXWindowPushBarStepTest,
                         ::testing::Values(PushCase{PushCase::Progress, 11, 30}, PushCase{PushCase::Progress, 4242, 30}),
                         caseName);

// The first frame after a new back buffer pushes all of it: a resize of the window leaves no
// pixel of the old size on the screen.
QX_SUITE(QXWindowPushResizeTest, DISPLAY);
class QXWindowPushResizeTest : public WindowCaseFixture {};

TEST_P(QXWindowPushResizeTest, FrameAfterAResizePushesTheWholeBuffer)
{
    ClockInHand clock;
    WindowDriver driver(m_window);
    SetWindowPos(driver.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    const KmRect old = m_window->geometry();
    const KmWindowAdapter& adapter = m_window->window()->host()->adapter();
    for (int grow : {37, -23, 11}) {
        m_window->resize(m_window->geometry().width() + grow, m_window->geometry().height() + grow / 2);
        driver.settle();
        ASSERT_TRUE(driver.isSettled());
        ASSERT_EQ(m_window->geometry().width(), driver.backBuffer()->width());
        EXPECT_EQ("", compareScreenWithWholePush(driver)) << "after a resize by " << grow;
        // The frames after it push their parts onto the new picture.
        driver.moveTo(-20, -20);
        EXPECT_TRUE(adapter.lastPushed().isValid());
        EXPECT_EQ("", compareScreenWithWholePush(driver)) << "a frame after a resize by " << grow;
    }
    m_window->resize(old.width(), old.height());
    driver.settle();
}

INSTANTIATE_TEST_SUITE_P(Windows, QXWindowPushResizeTest,
                         ::testing::Values(PushCase{PushCase::Prompt, 0, 0},
                                           PushCase{PushCase::Progress, 0, 0}),
                         [](const ::testing::TestParamInfo<PushCase>& info) {
                             return std::string(info.param.window == PushCase::Prompt ? "Prompt"
                                                                                      : "Progress");
                         });

// ---- The static layer -------------------------------------------------------------------

// The items the windows cache at the bottom of their scenes: pixmap items flagged for it.
std::vector<KmGraphicsPixmapItem*> cachedPixmaps(KmGraphicsItem* item)
{
    std::vector<KmGraphicsPixmapItem*> found;
    std::vector<KmGraphicsItem*> work = {item};
    while (!work.empty()) {
        KmGraphicsItem* next = work.back();
        work.pop_back();
        KmGraphicsPixmapItem* pixmap = kmCast<KmGraphicsPixmapItem>(next);
        if (pixmap && (pixmap->flags() & KmGraphicsItem::CacheAsBitmap))
            found.push_back(pixmap);
        for (KmGraphicsItem* child : next->childItems())
            work.push_back(child);
    }
    return found;
}

// Images a window's cached items may be given instead of their own.
const char* const kOtherImages[] = {"uninstall:prompt_bk.png", "uninstall:background.png",
                                    "uninstall:title.png", "uninstall:confirm_uninstall.png"};
const char* const kShadowImages[] = {"kmgui:shadow.png", "kmgui:button_hover.png"};

QX_SUITE(QXWindowPushStaticLayerTest, DISPLAY);
class QXWindowPushStaticLayerTest : public WindowCaseFixture {};

TEST_P(QXWindowPushStaticLayerTest, FramesThroughTheLayerEqualPaintingEverything)
{
    const PushCase& c = GetParam();
    std::mt19937 random(c.seed);
    ClockInHand clock;
    WindowDriver driver(m_window);
    StepLog log;
    KmGraphicsView* view = m_window->view();
    ASSERT_TRUE(view->cachesStaticLayer());
    const std::vector<KmGraphicsPixmapItem*> pixmaps = cachedPixmaps(m_window);
    ASSERT_FALSE(pixmaps.empty()) << "the window caches its background";
    driver.moveTo(-20, -20);
    ASSERT_TRUE(driver.tickUntilStill());
    ASSERT_TRUE(driver.isSettled());
    ASSERT_EQ("", driver.compareWithFullRepaintWithoutCache()) << "before the first step";
    ASSERT_GE(view->staticLayerCompositions(), 1) << "the layer is used";

    int compared = 0;
    int reused = 0;
    std::uniform_int_distribution<int> kind(0, 99);
    for (int step = 0; step < c.steps; ++step) {
        const int compositions = view->staticLayerCompositions();
        const int k = kind(random);
        bool layerChanged = false;
        if (k < 8) {
            KmGraphicsPixmapItem* item =
                pixmaps[std::size_t(std::uniform_int_distribution<int>(0, int(pixmaps.size()) - 1)(random))];
            const char* image = kOtherImages[std::uniform_int_distribution<int>(0, 3)(random)];
            item->setPixmap(image);
            driver.settle();
            log.add(std::string("image ") + image + " on " + nameOf(item));
            layerChanged = true;
        } else if (k < 12) {
            const char* image = kShadowImages[std::uniform_int_distribution<int>(0, 1)(random)];
            m_window->border()->setPixmap(image);
            driver.settle();
            log.add(std::string("shadow ") + image);
            layerChanged = true;
        } else if (k < 15) {
            const KmColor fill(std::uint8_t(random() & 0xFF), std::uint8_t(random() & 0xFF),
                               std::uint8_t(random() & 0xFF), std::uint8_t(128 + (random() & 0x7F)));
            m_window->setBackgroundColor(fill);
            driver.settle();
            log.add("fill " + std::to_string(fill.red()) + "," + std::to_string(fill.green()) + ","
                    + std::to_string(fill.blue()) + "," + std::to_string(fill.alpha()));
            layerChanged = true;
        } else if (k < 20) {
            const int width = std::uniform_int_distribution<int>(200, 760)(random);
            const int height = std::uniform_int_distribution<int>(150, 460)(random);
            m_window->resize(width, height);
            driver.settle();
            log.add("resize to " + std::to_string(width) + " x " + std::to_string(height));
            layerChanged = true;
        } else {
            log.add(commonStep(driver, random, std::uniform_int_distribution<int>(0, 99)(random)));
        }
        if (!driver.isSettled())
            continue;
        ++compared;
        ASSERT_EQ("", driver.compareWithFullRepaintWithoutCache()) << log.text(c.seed);
        if (layerChanged)
            EXPECT_GT(view->staticLayerCompositions(), compositions) << log.text(c.seed);
        else if (view->staticLayerCompositions() == compositions)
            ++reused;
    }
    EXPECT_GT(compared, c.steps / 2) << log.text(c.seed);
    // Hovers, presses, ticks, bar steps and moves leave the layer as it was.
    EXPECT_GT(reused, c.steps / 2) << log.text(c.seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QXWindowPushStaticLayerTest, ::testing::ValuesIn(kPushCases), caseName);

} // namespace
