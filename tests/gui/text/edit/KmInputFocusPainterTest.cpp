/*
 * Checks when and where the caret is shown, mostly by reading real screen pixels while real input
 * drives an edit. caretShows finds the caret line through edittest::caretOnScreen and looks for
 * near white around it, and the cases combine that with the phase the shared KmInputFocusPainter
 * reports. One case compares the input method's composition position with the caret. The last
 * fixture needs no window and calls attach, detach and paintCaret directly.
 */
#include "gui/text/edit/KmInputFocusPainter.h"

#include <windows.h>

#include <imm.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "gui/app/KmTransform.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmGraphicsEditText.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

using edittest::textOf;

// Each channel has to reach 0xF0, so slightly tinted whites count: 0xF5F0FF passes, while 0xFFEFFF
// fails on its green.
bool isCaretWhite(long pixel)
{
    return ((pixel >> 16) & 0xFF) >= 0xF0 && ((pixel >> 8) & 0xFF) >= 0xF0 && (pixel & 0xFF) >= 0xF0;
}

// The caret's pixels on the screen, as the X server shows the window.
class KmInputFocusPainterTest : public edittest::EditTest {
protected:
    // Whether the caret of `edit` shows on the screen now: a white pixel in the three
    // columns around its line.
    bool caretShows(KmSimpleEdit* edit)
    {
        int x = 0;
        int top = 0;
        int bottom = 0;
        edittest::caretOnScreen(m_window, edit, &x, &top, &bottom);
        // One column on either side allows for rounding of the caret's place. Two rows are left
        // out at each end, with at least one row kept: a caret 15 high gives 11 rows, one 4 high
        // gives 1.
        const std::vector<long> pixels = edittest::screenPixels(x - 1, top + 2, 3, bottom - top - 4 > 1 ? bottom - top - 4 : 1);
        // A failed reading is reported but does not stop the case; the function then returns false
        // as if the caret were hidden.
        EXPECT_FALSE(pixels.empty()) << "the screen could not be read";
        for (long pixel : pixels) {
            if (isCaretWhite(pixel))
                return true;
        }
        return false;
    }
};
QX_SUITE(KmInputFocusPainterTest, DISPLAY);

TEST_F(KmInputFocusPainterTest, TheCaretTogglesEveryBlinkWhileAHoverFadeRepaintsTheEdit)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    ASSERT_TRUE(edittest::typeText("abc"));
    ASSERT_TRUE(waitFor([&] { return textOf(m_window->plain) == L"abc"; }));
    // The pointer goes in and out of the edit all the time, so its hover image fades in and
    // out and the edit is repainted between the blink's ticks.
    const KmPoint inside = edittest::screenPoint(m_window, m_window->plain, 150, 11);
    // The edit is 23 high, so y = 45 is 22 below its bottom edge.
    const KmPoint outside = edittest::screenPoint(m_window, m_window->plain, 150, 45);
    struct Sample {
        unsigned long at;
        bool shows;
    };
    std::vector<Sample> samples;
    const unsigned long start = realinput::tickCount();
    bool in = false;
    while (realinput::tickCount() - start < 3000) {
        const KmPoint to = in ? outside : inside;
        in = !in;
        realinput::moveTo(to.x(), to.y());
        // Braces evaluate from left to right, so the time is taken before the screen is read.
        samples.push_back(Sample{realinput::tickCount() - start, caretShows(m_window->plain)});
    }
    ASSERT_GE(samples.size(), 10u) << "too few readings of the screen";
    std::vector<unsigned long> changes;
    // A change gets the time of the first sample that shows the new state, so it can be late by up
    // to one sampling step.
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].shows != samples[i - 1].shows)
            changes.push_back(samples[i].at);
    }
    std::string trace;
    for (const Sample& sample : samples)
        trace += std::to_string(sample.at) + (sample.shows ? ":on " : ":off ");
    // About five toggles in three seconds, and never two close together (a flicker).
    EXPECT_GE(changes.size(), 3u) << trace;
    // The bounds leave room for slow sampling. Changes at 500 and 1030 ms are 530 apart and pass;
    // at 500 and 700 they count as a flicker.
    EXPECT_LE(changes.size(), 7u) << trace;
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i] - changes[i - 1], 350u) << trace;
}

TEST_F(KmInputFocusPainterTest, TheCaretShowsInTheFirstFrameAfterTyping)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    KmInputFocusPainter* painter = KmInputFocusPainter::instance();
    ASSERT_NE(painter, nullptr);
    // Just after a tick hid the caret, so it would stay hidden for most of a blink.
    ASSERT_TRUE(waitFor([&] { return !painter->isHiddenPhase(); }, 2000));
    // Waiting for the shown phase first makes this catch the moment of hiding. Waiting for the
    // hidden phase alone could end just before the next tick, which would show the caret without
    // any help from typing.
    ASSERT_TRUE(waitFor([&] { return painter->isHiddenPhase(); }, 2000));
    ASSERT_TRUE(edittest::typeText("w"));
    ASSERT_TRUE(waitFor([&] { return textOf(m_window->plain) == L"w"; }));
    // 40 ms is enough for a frame and far shorter than a blink.
    realinput::settle(40);
    EXPECT_TRUE(caretShows(m_window->plain));
}

TEST_F(KmInputFocusPainterTest, TypingPastTheWidthScrollsAndTheTextStaysInside)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    // The column just right of the edit, before anything is typed.
    const KmPoint rightEdge = edittest::screenPoint(m_window, edit, edit->width() + 1, 4);
    // Kept for comparison after typing: if the text ran over the edit's right edge, these pixels
    // would change.
    const std::vector<long> before = edittest::screenPixels(rightEdge.x(), rightEdge.y(), 3, 15);
    ASSERT_TRUE(edittest::typeText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit).size() == 40; }, 8000));
    realinput::settle(100);
    EXPECT_LT(edit->editText()->scrollOffset().x(), 0);
    int x = 0;
    int top = 0;
    int bottom = 0;
    edittest::caretOnScreen(m_window, edit, &x, &top, &bottom);
    // The limits come from the text item, not from the edit around it, because the item is the
    // area the caret must stay in.
    const KmPoint left = edittest::screenPoint(m_window, edit->editText(), 0, 0);
    const KmPoint right = edittest::screenPoint(m_window, edit->editText(), edit->editText()->width(), 0);
    EXPECT_GE(x, left.x());
    EXPECT_LT(x, right.x());
    // The caret may be in its hidden phase just now, so a second chance lasts longer than a blink.
    EXPECT_TRUE(caretShows(edit) || waitFor([&] { return caretShows(edit); }, 1500));
    EXPECT_EQ(edittest::screenPixels(rightEdge.x(), rightEdge.y(), 3, 15), before);

    ASSERT_TRUE(realinput::key("Home"));
    ASSERT_TRUE(waitFor([&] { return edittest::caretOf(edit) == 0; }));
    EXPECT_EQ(edit->editText()->scrollOffset().x(), 0);
    edittest::caretOnScreen(m_window, edit, &x, &top, &bottom);
    // The left edge measured earlier still holds, since the item has not moved; scrolling shifts
    // the text inside it.
    EXPECT_LE(x - left.x(), 2);
}

TEST_F(KmInputFocusPainterTest, TheCompositionWindowFollowsTheCaret)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    ASSERT_TRUE(edittest::typeText("abc"));
    ASSERT_TRUE(waitFor([&] { return textOf(m_window->plain) == L"abc"; }));
    const HWND hwnd = m_window->nativeHandle();
    const HIMC context = ImmGetContext(hwnd);
    if (!context)
        GTEST_SKIP() << "no input context for the window here";
    COMPOSITIONFORM form{};
    const BOOL read = ImmGetCompositionWindow(context, &form);
    // Released before the assertion, which leaves the function when it fails and would otherwise
    // keep the context.
    ImmReleaseContext(hwnd, context);
    ASSERT_TRUE(read);
    KmPointF top;
    KmPointF bottom;
    m_window->plain->editText()->caretLine(&top, &bottom);
    // The caret's top goes from the text item to the scene and on to window pixels, the client
    // coordinates that the composition form uses. One pixel of rounding is allowed below.
    const KmPointF device =
        m_window->view()->sceneToWindow().map(m_window->plain->editText()->mapToScene(top));
    EXPECT_EQ(form.dwStyle & CFS_POINT, static_cast<DWORD>(CFS_POINT));
    EXPECT_NEAR(form.ptCurrentPos.x, device.x(), 1.0);
    EXPECT_NEAR(form.ptCurrentPos.y, device.y(), 1.0);
    // Well right of the edit's left edge, where it would sit without being placed.
    EXPECT_GT(form.ptCurrentPos.x, 30);
}

// The blinking without a shown window: edits in two scenes of their own.
class KmInputFocusPainterAttachTest : public ::testing::Test {};
QX_SUITE(KmInputFocusPainterAttachTest, PREFIX_FREE);

TEST_F(KmInputFocusPainterAttachTest, DetachingAnotherEditLeavesTheAttachedOneBlinking)
{
    KmSimpleEdit first;
    KmSimpleEdit second;
    KmInputFocusPainter* painter = KmInputFocusPainter::instance();
    ASSERT_NE(painter, nullptr);
    painter->attach(&first);
    painter->attach(&second);
    // The second attach has already replaced the first edit, so this late detach must neither
    // clear the focused edit nor stop the timer.
    painter->detach(&first);
    EXPECT_EQ(painter->focusedEdit(), &second);
    EXPECT_TRUE(painter->timer().isActive());
    // The painter outlives both edits on the stack, so the attached one has to be detached before
    // it is destroyed.
    painter->detach(&second);
    EXPECT_EQ(painter->focusedEdit(), nullptr);
    EXPECT_FALSE(painter->timer().isActive());
}

TEST_F(KmInputFocusPainterAttachTest, RepaintsWithoutATickNeverChangeThePhase)
{
    KmSimpleEdit edit;
    KmInputFocusPainter* painter = KmInputFocusPainter::instance();
    painter->attach(&edit);
    const bool phase = painter->isHiddenPhase();
    const int toggles = painter->toggleCount();
    // The painter argument is null, so nothing is drawn; what counts is that paintCaret leaves the
    // phase and the toggle count alone, however often a repaint calls it.
    for (int i = 0; i < 5; ++i)
        painter->paintCaret(nullptr, edit.editText(), KmPointF(1, 1), KmPointF(1, 10), KmColor(255, 255, 255));
    EXPECT_EQ(painter->isHiddenPhase(), phase);
    EXPECT_EQ(painter->toggleCount(), toggles);
    painter->detach(&edit);
}

} // namespace
