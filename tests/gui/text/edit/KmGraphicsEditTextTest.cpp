/*
 * Compares pictures of edit text painted in two ways that have to agree, off screen. The first
 * fixture paints a single edit's text item into an image and sets a long line drawn from its
 * visible part against the same line drawn whole. The second shows one scene in two
 * RecordingWindows: a change goes through runUpdatePass to the windows, one then paints just what
 * it was asked to and the other everything, and mismatches compares them pixel by pixel. The slice
 * threshold and the focus painter are shared beyond a single edit, so cases set or restore them
 * with care.
 */
#include "gui/text/edit/KmGraphicsEditText.h"

#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gui/app/KmApplication.h"
#include "gui/app/KmDibSurface.h"
#include "gui/text/KmCharFormat.h"
#include "gui/text/edit/KmInputFocusPainter.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmViewWindow.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "tests/support/PaintTestSupport.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

// The edit text painted off screen, without a window.
class KmGraphicsEditTextTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<KmApplication>(); }
    void TearDown() override
    {
        // The threshold is set through a static function and outlasts the edit, so it is put back
        // here; otherwise later cases would run with the INT_MAX or 16 of a slice case.
        KmGraphicsEditText::setSliceThreshold(1024);
        m_app.reset();
    }

    // The text item of `edit` painted into a new surface of its size, on black.
    std::unique_ptr<KmImageSurface> paint(KmSimpleEdit& edit)
    {
        KmGraphicsEditText* text = edit.editText();
        auto surface = std::make_unique<KmImageSurface>(int(text->width()), int(text->height()));
        surface->begin();
        {
            // The inner block ends the painter's life before end() closes the surface it draws on.
            KmPainter painter(surface.get());
            // An opaque black ground gives the glyphs something fixed to stand out from; the slice
            // test counts ink by the red channel.
            painter.fillRect(KmRectF(0, 0, text->width(), text->height()), KmColor(0, 0, 0, 255));
            text->paint(&painter, nullptr);
        }
        surface->end();
        return surface;
    }

    std::unique_ptr<KmApplication> m_app;
};
QX_SUITE(KmGraphicsEditTextTest, PREFIX_FREE);

TEST_F(KmGraphicsEditTextTest, TheScrollOffsetKeepsTheCaretInsideAndIsZeroAtTheStart)
{
    KmSimpleEdit edit;
    edit.resize(120, 23);
    KmGraphicsEditText* text = edit.editText();
    // The edit is still empty, so there is nothing to scroll to and the offset has to stay 0.
    text->setScrollX(5);
    EXPECT_EQ(text->scrollOffset().x(), 0);
    edit.setText(KmString(L"a line far longer than the hundred and twenty pixels of this box"));
    text->ensureCaretVisible();
    // A negative offset moves the text to the left. The caret is behind the last character here,
    // which is what forces the scrolling.
    EXPECT_LT(text->scrollOffset().x(), 0);
    KmPointF top;
    KmPointF bottom;
    text->caretLine(&top, &bottom);
    EXPECT_GE(top.x(), 0);
    EXPECT_LT(top.x(), text->width());
    // Casting to long and back drops any fraction, so the two sides are equal for whole numbers
    // alone.
    EXPECT_EQ(text->scrollOffset().x(), double(long(text->scrollOffset().x()))) << "not on a whole pixel";
    edit.document()->cursor().moveToStart();
    text->ensureCaretVisible();
    EXPECT_EQ(text->scrollOffset().x(), 0);
}

// The caret position picks the visible part of the line: with 3000 units, 3000 shows the end, 1500
// the middle, and 0 and 40 the beginning.
struct SliceCase {
    int length;
    int caret;
};
void PrintTo(const SliceCase& row, std::ostream* out)
{
    *out << row.length << " units, caret at " << row.caret;
}

class KmGraphicsEditTextSliceTest : public KmGraphicsEditTextTest, public ::testing::WithParamInterface<SliceCase> {};
QX_SUITE(KmGraphicsEditTextSliceTest, PREFIX_FREE);

// A long line drawn from its visible part looks as the whole line drawn does.
TEST_P(KmGraphicsEditTextSliceTest, TheVisiblePartOfALongLineLooksAsTheWholeLine)
{
    KmSimpleEdit edit;
    edit.resize(200, 23);
    KmString text;
    // Gives a fixed pattern that starts "afkpuz j": a space at every seventh unit, and letters in
    // steps of five between them, so a slice shifted by a few characters looks different.
    for (int i = 0; i < GetParam().length; ++i)
        text.append(static_cast<wchar_t>(i % 7 == 6 ? L' ' : L'a' + (i * 5) % 26));
    edit.setText(text);
    // Cursor and anchor go to the same place, so there is no selection, and ensureCaretVisible
    // then scrolls there before either picture is made.
    edit.document()->cursor().setPosition(GetParam().caret);
    edit.document()->anchor().setPosition(GetParam().caret);
    edit.editText()->ensureCaretVisible();
    ASSERT_GT(edit.editText()->width(), 100);

    // The same edit is painted twice with nothing but the threshold changed: no line here reaches
    // INT_MAX, while 3000 units are far beyond 16.
    KmGraphicsEditText::setSliceThreshold(INT_MAX);
    const std::unique_ptr<KmImageSurface> whole = paint(edit);
    KmGraphicsEditText::setSliceThreshold(16);
    const std::unique_ptr<KmImageSurface> slice = paint(edit);
    int inked = 0;
    int different = 0;
    for (int y = 0; y < int(edit.editText()->height()); ++y) {
        for (int x = 0; x < int(edit.editText()->width()); ++x) {
            const KmColor a = pixelAt(*whole, x, y);
            const KmColor b = pixelAt(*slice, x, y);
            // Ink is counted in the whole picture, which serves as the reference.
            if (a.red() > 60)
                ++inked;
            if (!isNear(a, b, 40))
                ++different;
        }
    }
    // Two blank pictures would agree perfectly, so a least amount of ink is required. Up to one
    // pixel in fifty may then differ: with 1000 inked pixels, 20 pass and 21 fail.
    EXPECT_GT(inked, 100) << "nothing of the text was drawn";
    EXPECT_LE(different, inked / 50) << different << " of " << inked << " inked pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Rows, KmGraphicsEditTextSliceTest,
                         ::testing::Values(SliceCase{3000, 3000}, SliceCase{3000, 1500}, SliceCase{3000, 0},
                                           SliceCase{3000, 40}));

} // namespace

namespace {

// A window as the view sees it, without a native window: it records what the view asks to
// have repainted, clears that part of its buffer as the host window does, and paints the view
// into the buffer as the host's WM_PAINT does.
class RecordingWindow : public KmViewWindow {
public:
    RecordingWindow(int width, int height, double scale)
        : m_width(width)
        , m_height(height)
        , m_scale(scale)
    {
        m_buffer.resize(width, height);
    }
    void attachView(KmGraphicsView* view) override { m_view = view; }
    void detachView(KmGraphicsView* view) override
    {
        // Ignores a view other than the attached one, so a late detach cannot cut off its
        // successor.
        if (m_view == view)
            m_view = nullptr;
    }
    void show(int, const KmRect&) override {}
    KmSize clientSize() const override { return KmSize(m_width, m_height); }
    void invalidate(const KmRect& rect) override
    {
        // An empty rectangle stands for the whole window. Requests made before the next paint are
        // joined into one area; a null m_asked means that none is waiting.
        const KmRect area = rect.isEmpty() ? KmRect(0, 0, m_width, m_height) : rect;
        m_asked = m_asked.isNull() ? area : m_asked.united(area);
        m_buffer.begin();
        {
            // The pixels are cleared at once, so whatever the view fails to draw again leaves a
            // hole that the comparison finds.
            KmPainter painter(&m_buffer);
            painter.clearDeviceRect(area);
        }
        m_buffer.end();
    }
    bool mapToScreen(KmPoint*) const override { return false; }
    bool mapFromScreen(KmPoint*) const override { return false; }
    double scale() const override { return m_scale; }

    void paintAll()
    {
        invalidate(KmRect());
        paintAsked();
    }
    // Paints what was asked for since the last paint and returns it (null when nothing).
    KmRect paintAsked()
    {
        // The area is taken and reset before painting, so a request made while the view draws is
        // kept for the next call instead of being lost.
        const KmRect asked = m_asked;
        m_asked = KmRect();
        if (asked.isNull())
            return asked;
        m_buffer.begin();
        {
            KmPainter painter(&m_buffer);
            if (m_view)
                m_view->drawViewPort(&painter, KmRectF(asked));
        }
        m_buffer.end();
        return asked;
    }
    uint32_t pixel(int x, int y) const
    {
        // GDI may batch its drawing, so it has to be flushed before the bits are read directly.
        // Rows are stored bottom up: in a window 80 high, y = 0 reads row 79. The coordinates are
        // not checked and must lie inside the window.
        GdiFlush();
        return m_buffer.bits()[(m_height - 1 - y) * m_width + x];
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    double m_scale;
    KmDibSurface m_buffer;
    // Not owned; the view sets and clears it through attachView and detachView.
    KmGraphicsView* m_view = nullptr;
    KmRect m_asked;
};

// How many pixels differ between two windows of one size; the first few are reported.
int mismatches(const RecordingWindow& got, const RecordingWindow& wanted, const std::string& what)
{
    // The count rises for each differing pixel, since the increment runs once the comparison has
    // found a difference; the limit of 3 restrains just the messages. The loops use the size of
    // the first window, so the second must not be smaller.
    int count = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != wanted.pixel(x, y) && ++count <= 3)
                ADD_FAILURE() << what << ": " << x << ", " << y << ": " << std::hex << got.pixel(x, y) << " instead of "
                              << wanted.pixel(x, y) << std::dec;
    return count;
}

struct RepaintCase {
    const char* name;
    double scale;
};

void PrintTo(const RepaintCase& c, std::ostream* out)
{
    *out << c.name << " (scale " << c.scale << ")";
}

// Edit boxes in a scene shown by two views: one repainted only where asked, one whole.
class KmGraphicsEditTextRepaintTest : public KmGraphicsEditTextTest,
                                      public ::testing::WithParamInterface<RepaintCase> {
protected:
    void SetUp() override
    {
        KmGraphicsEditTextTest::SetUp();
        const double scale = GetParam().scale;
        // Rounded up so that a scale with a fractional result still has room for the last column
        // and row; at 1.5 the window is 390 x 120.
        m_width = int(std::ceil(260 * scale));
        m_height = int(std::ceil(80 * scale));
        m_focused = addEdit(KmPointF(7, 5), KmString(L"Partly bold: 卸载 QX 😀 text"));
        // Three runs: the middle one in a larger font, so that a clip through one run leaves
        // out the others.
        KmTextDocument* document = m_focused->document();
        KmFont large = document->charFormat(0)->font();
        large.setSize(large.size() + 4);
        ASSERT_TRUE(document->setCharFormat(7, 11, document->addCharFormat(new KmCharFormat(large))));
        ASSERT_GE(document->runCount(), 3);
        // Position 9 is inside "bold", the run with the larger font, so the caret stands there and
        // not at a run's border.
        document->cursor().setPosition(9);
        document->anchor().setPosition(9);
        // The half unit puts this edit between device pixels at some scales: 7.5 becomes 11.25 at
        // 1.5, but 15 at 2.0.
        addEdit(KmPointF(7.5, 40), KmString(L"不在焦点 unfocused"));
        m_partial = std::make_unique<RecordingWindow>(m_width, m_height, scale);
        m_whole = std::make_unique<RecordingWindow>(m_width, m_height, scale);
        // The views get bare pointers to the windows, so the windows have to outlive them;
        // TearDown resets the views first.
        m_partialView = std::make_unique<KmGraphicsView>(&m_scene, nullptr, m_partial.get());
        m_wholeView = std::make_unique<KmGraphicsView>(&m_scene, nullptr, m_whole.get());
        for (KmGraphicsView* view : {m_partialView.get(), m_wholeView.get()}) {
            view->setScale(scale);
            view->syncGeometry();
        }
        m_scene.setFocus(0);
        m_scene.setFocusItem(m_focused, 0);
        m_scene.runUpdatePass();
        ASSERT_TRUE(m_focused->hasFocus());
        // The focus painter is shared, so this makes sure that the ticks of the blink test act on
        // this edit.
        ASSERT_EQ(KmInputFocusPainter::instance()->focusedEdit(), m_focused);
        // Brings the partial window to a complete picture once; from here on it paints just what
        // is asked for. The other is painted whole by the tests.
        m_partial->paintAll();
    }
    void TearDown() override
    {
        m_partialView.reset();
        m_wholeView.reset();
        // The edits are deleted by hand while the scene and the application still exist, after the
        // views that show them are gone.
        for (KmSimpleEdit* edit : m_edits)
            delete edit;
        KmGraphicsEditTextTest::TearDown();
    }

    KmSimpleEdit* addEdit(const KmPointF& at, const KmString& text)
    {
        KmSimpleEdit* edit = new KmSimpleEdit;
        m_scene.addItem(edit);
        edit->setPos(at.x(), at.y());
        edit->resize(240, 23);
        edit->setText(text);
        m_edits.push_back(edit);
        return edit;
    }

    int m_width = 0;
    int m_height = 0;
    KmGraphicsScene m_scene;
    std::vector<KmSimpleEdit*> m_edits;
    KmSimpleEdit* m_focused = nullptr;
    std::unique_ptr<RecordingWindow> m_partial;
    std::unique_ptr<RecordingWindow> m_whole;
    std::unique_ptr<KmGraphicsView> m_partialView;
    std::unique_ptr<KmGraphicsView> m_wholeView;
};

} // namespace
QX_SUITE(KmGraphicsEditTextRepaintTest, PREFIX_FREE);

// Small rectangles anywhere over the edits (skins, runs of text, the caret, the selection)
// repainted alone give exactly the pixels of a whole repaint.
TEST_P(KmGraphicsEditTextRepaintTest, SmallRectanglesShowWhatAWholeRepaintShows)
{
    // With the cursor at 9 this selects "ly bo", five units that cross from the first run into the
    // larger one. The update request and the pass carry the change to the windows.
    m_focused->document()->anchor().setPosition(4);
    m_focused->editText()->update();
    m_scene.runUpdatePass();
    m_partial->paintAsked();
    // Nothing changes after this, so one whole picture serves as the reference for the 60
    // rectangles.
    m_whole->paintAll();
    ASSERT_EQ(mismatches(*m_partial, *m_whole, "after the selection"), 0);

    // The fixed seed repeats the same sequence from run to run, so a failure can be met again.
    // Starting at -4 and reaching up to the window's size lets rectangles hang over the edges or
    // miss the window.
    std::mt19937 random(1803);
    std::uniform_int_distribution<int> x(-4, m_width);
    std::uniform_int_distribution<int> y(-4, m_height);
    std::uniform_int_distribution<int> size(1, 24);
    for (int i = 0; i < 60; ++i) {
        const KmRect area(x(random), y(random), size(random), size(random));
        m_partial->invalidate(area);
        const KmRect painted = m_partial->paintAsked();
        ASSERT_FALSE(painted.isNull());
        std::ostringstream what;
        what << "rectangle " << i << " (" << area.x() << ", " << area.y() << ", " << area.width() << " x "
             << area.height() << ")";
        ASSERT_EQ(mismatches(*m_partial, *m_whole, what.str()), 0) << what.str();
    }
}

// A blink asks for no more than a few columns round the caret, and what it paints is what a
// whole repaint in the new phase shows, tick after tick.
TEST_P(KmGraphicsEditTextRepaintTest, ABlinkRepaintsTheCaretsColumnsOnly)
{
    KmInputFocusPainter* blink = KmInputFocusPainter::instance();
    const double scale = GetParam().scale;
    const KmRectF caret = m_focused->editText()->caretRect();
    ASSERT_GT(caret.width(), 0);
    for (int tick = 0; tick < 4; ++tick) {
        const bool hiddenBefore = blink->isHiddenPhase();
        // The tick is called directly, so the phase changes without waiting for a timer. Four
        // ticks pass through the hidden and the shown phase twice.
        blink->tick();
        ASSERT_NE(blink->isHiddenPhase(), hiddenBefore) << "tick " << tick;
        m_scene.runUpdatePass();
        const KmRect asked = m_partial->paintAsked();
        ASSERT_FALSE(asked.isNull()) << "tick " << tick;
        // The caret rectangle on the device, with a pixel of rounding on each side.
        EXPECT_LE(asked.width(), std::ceil(caret.width() * scale) + 2) << "tick " << tick;
        // The caret rectangle is in item units and the request in device pixels, hence the scale.
        // A height of 15 at scale 1.5 gives 22.5, so at most 23 + 2 = 25 rows.
        EXPECT_LE(asked.height(), std::ceil(caret.height() * scale) + 2) << "tick " << tick;
        // Painted after the tick, so both windows show the same phase.
        m_whole->paintAll();
        std::ostringstream what;
        what << "tick " << tick << (blink->isHiddenPhase() ? " (hidden)" : " (shown)");
        ASSERT_EQ(mismatches(*m_partial, *m_whole, what.str()), 0) << what.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, KmGraphicsEditTextRepaintTest,
                         ::testing::Values(RepaintCase{"At96Dpi", 1.0}, RepaintCase{"At144Dpi", 1.5},
                                           RepaintCase{"At192Dpi", 2.0}),
                         [](const ::testing::TestParamInfo<RepaintCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });
