// The scroll area in a real window under real input: the thumb dragged with the mouse, real
// wheel notches and the small deltas of a high-resolution wheel, presses on the track; at the
// end the last row and column are visible and clickable where a screen reader says they
// are; content that grows after the window shows gets its bar.

#include "WindowTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmScrollArea.h"
#include "gui/widgets/KmScrollBar.h"
#include "tests/support/TestSuites.h"

using namespace windowtest;

QX_SUITE(KmScrollAreaInputTest, DISPLAY);

namespace {

constexpr int kRowHeight = 24;
constexpr int kRowWidth = 400;

// A frame window of 360 x 260 with a backdrop and, at (20, 20), a 240 x 180 scroll area
// ("list") whose clipping content ("rows") holds `rows` push buttons "row0", "row1", ...
// one under the other, each wider than the area, each counting its clicks.
class ListWindow : public KmFrameWindow {
public:
    explicit ListWindow(int rows)
        : KmFrameWindow(nullptr, true)
    {
        setObjectName(KmString(L"scrollWindow"));
        setCaption(KmString(L"Km scroll window"));
        setGeometry(0, 0, 360, 260);
        KmGraphicsRectItem* backdrop = new KmGraphicsRectItem(this);
        backdrop->setObjectName(KmString(L"backdrop"));
        backdrop->anchors()->setFill(this);
        area = new KmScrollArea(this);
        area->setObjectName(KmString(L"list"));
        area->setGeometry(KmRectF(20, 20, 240, 180));
        content = new KmGraphicsItem(area);
        content->setObjectName(KmString(L"rows"));
        content->setFlag(ClipsChildren, true);
        for (int i = 0; i < rows; ++i)
            addRow();
        area->setContent(content);
    }

    KmPushButton* addRow()
    {
        const int index = int(rows.size());
        KmPushButton* row = new KmPushButton(content);
        row->setObjectName(KmString((L"row" + std::to_wstring(index)).c_str()));
        row->centerText();
        row->setText(KmString((L"Row " + std::to_wstring(index)).c_str()));
        row->setGeometry(KmRectF(0, index * kRowHeight, kRowWidth, kRowHeight));
        row->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this, &ListWindow::rowClicked);
        rows.push_back(row);
        clicks.push_back(0);
        content->resize(kRowWidth, double(rows.size()) * kRowHeight);
        return row;
    }

    // The screen point of `local` in `item`'s coordinates.
    POINT screenPoint(KmGraphicsItem* item, const KmPointF& local) const
    {
        const KmPointF inViewport = view()->mapSceneToViewport(item->mapToScene(local));
        KmPoint point(int(std::floor(inViewport.x() + 0.5)), int(std::floor(inViewport.y() + 0.5)));
        view()->mapViewportToScreen(&point);
        return POINT{point.x(), point.y()};
    }
    POINT thumbCentre(KmScrollBar* bar) const
    {
        KmPushButton* thumb = bar->thumb();
        return screenPoint(thumb, KmPointF(thumb->width() / 2, thumb->height() / 2));
    }
    int totalClicks() const
    {
        int total = 0;
        for (int c : clicks)
            total += c;
        return total;
    }

    KmScrollArea* area = nullptr;
    KmGraphicsItem* content = nullptr;
    std::vector<KmPushButton*> rows;
    std::vector<int> clicks;

private:
    void rowClicked(KmGraphicsItem* item, KmEvent*)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == item)
                ++clicks[i];
    }
};

class KmScrollAreaInputTest : public WindowTest {
protected:
    // Leaves the pointer on the backdrop, off the area, before the window goes.
    void park(ListWindow* window)
    {
        if (!realinput::unavailableReason().empty())
            return;
        const POINT p = window->screenPoint(window, KmPointF(300, 230));
        realinput::moveTo(p.x, p.y);
        realinput::settle(100);
    }
    // Gives the keyboard focus to the vertical bar, as a user does: a click on its thumb
    // (which moves nothing without a mouse move between press and release).
    void focusVerticalBar(ListWindow* window)
    {
        focus(window);
        const POINT thumb = window->thumbCentre(window->area->verticalBar());
        ASSERT_TRUE(realinput::click(thumb.x, thumb.y));
        ASSERT_TRUE(realinput::waitFor([&] { return window->area->verticalBar()->hasFocus(); }));
        realinput::settle(200);
    }
};

double scrolledBy(ListWindow* window)
{
    return -window->content->y();
}

} // namespace

TEST_F(KmScrollAreaInputTest, DraggingTheThumbMovesTheContentByTheSameFraction)
{
    REQUIRE_REAL_INPUT();
    ListWindow* window = new ListWindow(30);
    showAndSettle(window);
    KmScrollBar* bar = window->area->verticalBar();
    ASSERT_TRUE(bar && bar->isVisible());
    const POINT from = window->thumbCentre(bar);
    ASSERT_TRUE(realinput::drag(from.x, from.y, from.x, from.y + 40, 8));
    ASSERT_TRUE(realinput::waitFor([&] { return bar->value() > 0 && !bar->thumb()->background()->isPressed(); }));
    realinput::settle(100);
    // Forty pixels of a track of trackLength pixels.
    EXPECT_NEAR(bar->value(), 40 / bar->trackLength(), 1e-9);
    // The content moves by whole pixels.
    EXPECT_NEAR(scrolledBy(window), bar->value() * window->area->overflow(KmScrollBar::Vertical), 0.5);
    EXPECT_EQ(window->totalClicks(), 0);
    park(window);
    delete window;
}

TEST_F(KmScrollAreaInputTest, RealWheelNotchesAndSmallDeltasMoveTheContentInProportion)
{
    REQUIRE_REAL_INPUT();
    ListWindow* window = new ListWindow(30);
    showAndSettle(window);
    focusVerticalBar(window);
    KmScrollBar* bar = window->area->verticalBar();
    ASSERT_DOUBLE_EQ(bar->value(), 0);
    const double notch = bar->wheelStep() * window->area->overflow(KmScrollBar::Vertical);
    ASSERT_GT(notch, 0);
    // Towards the user: forward, twice.
    ASSERT_TRUE(realinput::xdotool("click 5"));
    ASSERT_TRUE(realinput::xdotool("click 5"));
    ASSERT_TRUE(realinput::waitFor([&] { return std::fabs(scrolledBy(window) - 2 * notch) < 0.51; }))
        << "scrolled by " << scrolledBy(window) << ", a notch is " << notch;
    // A high-resolution wheel: four messages of a quarter notch each make one notch more.
    const HWND hwnd = window->nativeHandle();
    const POINT at = window->thumbCentre(bar);
    for (int i = 0; i < 4; ++i)
        PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-30))), MAKELPARAM(at.x, at.y));
    ASSERT_TRUE(realinput::waitFor([&] { return std::fabs(scrolledBy(window) - 3 * notch) < 0.51; }))
        << "scrolled by " << scrolledBy(window) << ", a notch is " << notch;
    // A delta of 0 moves nothing; a real notch away from the user goes back one notch.
    PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 0), MAKELPARAM(at.x, at.y));
    ASSERT_TRUE(realinput::xdotool("click 4"));
    ASSERT_TRUE(realinput::waitFor([&] { return std::fabs(scrolledBy(window) - 2 * notch) < 0.51; }))
        << "scrolled by " << scrolledBy(window) << ", a notch is " << notch;
    park(window);
    delete window;
}

TEST_F(KmScrollAreaInputTest, PressesOnTheTrackMoveTheContentAStepTowardsThem)
{
    REQUIRE_REAL_INPUT();
    ListWindow* window = new ListWindow(30);
    showAndSettle(window);
    focus(window);
    KmScrollBar* bar = window->area->verticalBar();
    const double page = window->area->pageLength(KmScrollBar::Vertical);
    // A tenth of the overflow, here less than a page.
    const double step = bar->trackStep() * window->area->overflow(KmScrollBar::Vertical);
    ASSERT_NEAR(step, 0.1 * window->area->overflow(KmScrollBar::Vertical), 1e-9);
    ASSERT_LE(step, page);
    const POINT below = window->screenPoint(bar, KmPointF(bar->width() / 2, bar->height() - 4));
    ASSERT_TRUE(realinput::click(below.x, below.y));
    ASSERT_TRUE(realinput::waitFor([&] { return std::fabs(scrolledBy(window) - step) < 0.51; }))
        << "scrolled by " << scrolledBy(window) << ", a step is " << step;
    realinput::settle(600);
    const POINT above = window->screenPoint(bar, KmPointF(bar->width() / 2, 3));
    ASSERT_TRUE(realinput::click(above.x, above.y));
    ASSERT_TRUE(realinput::waitFor([&] { return std::fabs(scrolledBy(window)) < 0.51; }))
        << "scrolled by " << scrolledBy(window);
    EXPECT_EQ(window->totalClicks(), 0);
    park(window);
    delete window;
}

TEST_F(KmScrollAreaInputTest, AtTheEndTheLastRowAndItsLastColumnAreVisibleAndClickable)
{
    REQUIRE_REAL_INPUT();
    ListWindow* window = new ListWindow(30);
    showAndSettle(window);
    KmScrollBar* vertical = window->area->verticalBar();
    KmScrollBar* horizontal = window->area->horizontalBar();
    ASSERT_TRUE(vertical && vertical->isVisible());
    ASSERT_TRUE(horizontal && horizontal->isVisible());
    // Both thumbs dragged well past their ends.
    POINT from = window->thumbCentre(vertical);
    ASSERT_TRUE(realinput::drag(from.x, from.y, from.x, from.y + 300, 6));
    ASSERT_TRUE(realinput::waitFor([&] { return vertical->value() == 1; }));
    realinput::settle(600);
    from = window->thumbCentre(horizontal);
    ASSERT_TRUE(realinput::drag(from.x, from.y, from.x + 400, from.y, 6));
    ASSERT_TRUE(realinput::waitFor([&] { return horizontal->value() == 1; }));
    realinput::settle(600);

    const accessprobe::Item last = item(L"row29");
    const accessprobe::Item verticalBar = item(L"verticalscroll");
    const accessprobe::Item horizontalBar = item(L"horizontalscroll");
    // Wholly shown beside both bars: its bottom above the horizontal bar, its right end left
    // of the vertical bar, and nothing of it cut.
    EXPECT_EQ(last.height, kRowHeight);
    EXPECT_LE(last.y + last.height, horizontalBar.y);
    EXPECT_LE(last.x + last.width, verticalBar.x);
    const POINT rowEnd = window->screenPoint(window->rows[29], KmPointF(kRowWidth, kRowHeight));
    EXPECT_EQ(last.x + last.width, rowEnd.x);
    EXPECT_EQ(last.y + last.height, rowEnd.y);
    // A click at its reported centre and one just inside its last column reach it.
    ASSERT_TRUE(realinput::click(last.centreX(), last.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return window->clicks[29] == 1; }));
    realinput::settle(600);
    ASSERT_TRUE(realinput::click(last.x + last.width - 2, last.y + last.height - 2));
    ASSERT_TRUE(realinput::waitFor([&] { return window->clicks[29] == 2; }));
    EXPECT_EQ(window->totalClicks(), 2);
    park(window);
    delete window;
}

TEST_F(KmScrollAreaInputTest, ARowPartlyScrolledOutIsReportedAndClickedOnlyWhereItShows)
{
    REQUIRE_REAL_INPUT();
    ListWindow* window = new ListWindow(30);
    showAndSettle(window);
    KmScrollBar* bar = window->area->verticalBar();
    // Row 3 shows its lower four pixels only; rows 0 to 2 are out of view above.
    bar->setValue((3 * kRowHeight + kRowHeight - 4) / window->area->overflow(KmScrollBar::Vertical));
    realinput::settle(150);
    const accessprobe::Item list = item(L"list");
    const accessprobe::Item partly = item(L"row3");
    EXPECT_EQ(partly.y, list.y);
    EXPECT_EQ(partly.height, 4);
    const accessprobe::Item gone = item(L"row1");
    EXPECT_EQ(gone.width * gone.height, 0) << "a row wholly out of view has no place on the screen";
    ASSERT_TRUE(realinput::click(partly.centreX(), partly.centreY()));
    ASSERT_TRUE(realinput::waitFor([&] { return window->totalClicks() == 1; }));
    EXPECT_EQ(window->clicks[3], 1);
    park(window);
    delete window;
}

TEST_F(KmScrollAreaInputTest, ContentThatGrowsAfterTheWindowShowsGetsItsBar)
{
    ListWindow* window = new ListWindow(5);
    window->content->resize(200, 5 * kRowHeight);
    window->area->manageBars();
    showAndSettle(window);
    EXPECT_FALSE(window->area->verticalBar() && window->area->verticalBar()->isVisible());
    for (int i = 0; i < 20; ++i)
        window->addRow();
    realinput::settle(150);
    const accessprobe::Item bar = item(L"verticalscroll");
    EXPECT_FALSE(bar.isInvisible());
    EXPECT_EQ(bar.role, 3);
    EXPECT_GT(bar.height, 0);
    EXPECT_EQ(bar.value, L"0");
    delete window;
}

struct TinyAreaCase {
    const char* name;
    double width;
    double height;
};

void PrintTo(const TinyAreaCase& c, std::ostream* os)
{
    *os << c.name << " " << c.width << " x " << c.height;
}

class KmScrollAreaInputTinyTest : public KmScrollAreaInputTest, public ::testing::WithParamInterface<TinyAreaCase> {};

QX_SUITE(KmScrollAreaInputTinyTest, DISPLAY);

TEST_P(KmScrollAreaInputTinyTest, ATinyAreaShowsPaintsAndAnswersAScreenReader)
{
    const TinyAreaCase& c = GetParam();
    ListWindow* window = new ListWindow(30);
    window->area->resize(c.width, c.height);
    showAndSettle(window);
    const accessprobe::Item list = item(L"list");
    EXPECT_EQ(list.width, int(c.width));
    EXPECT_EQ(list.height, int(c.height));
    EXPECT_TRUE(std::isfinite(window->content->y()));
    // Rows it cannot show are nowhere on the screen.
    const accessprobe::Item row = item(L"row10");
    EXPECT_EQ(row.width * row.height, 0);
    delete window;
}

INSTANTIATE_TEST_SUITE_P(Sizes, KmScrollAreaInputTinyTest,
                         ::testing::Values(TinyAreaCase{"zero", 0, 0}, TinyAreaCase{"thirty", 30, 30}),
                         [](const ::testing::TestParamInfo<TinyAreaCase>& info) { return std::string(info.param.name); });
