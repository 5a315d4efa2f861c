// The scroll area without a window: which bars show for which sizes, where they lie, where the
// content is at each end, how the bars follow later changes of the content and of the area,
// and that every part of a very long content can be brought into view.

#include "gui/widgets/KmScrollArea.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

#include "WidgetTestSupport.h"
#include "tests/support/GuardedHeap.h"
#include "gui/app/KmImage.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmScrollBar.h"

using namespace widgettest;

namespace {

class KmScrollAreaTest : public WidgetTest {};

// An area of `width` x `height` at (10, 10) of a scene, with a clipping content of
// `contentWidth` x `contentHeight`.
struct Area {
    Area(double width, double height, double contentWidth, double contentHeight)
        : scene(600, 600)
        , area(new KmScrollArea)
        , content(new KmGraphicsItem(area))
    {
        scene.scene()->addItem(area);
        area->setPos(10, 10);
        area->resize(width, height);
        content->setName(KmString("content"));
        content->setFlag(KmGraphicsItem::ClipsChildren, true);
        content->resize(contentWidth, contentHeight);
        area->setContent(content);
    }
    ~Area() { delete area; }

    KmScrollBar* vertical() const { return area->verticalBar(); }
    KmScrollBar* horizontal() const { return area->horizontalBar(); }
    bool verticalShown() const { return vertical() && vertical()->isVisible(); }
    bool horizontalShown() const { return horizontal() && horizontal()->isVisible(); }
    // The part of the area the content can be seen in: left of a shown vertical bar and above
    // a shown horizontal one.
    double viewRight() const { return verticalShown() ? vertical()->x() : area->width(); }
    double viewBottom() const { return horizontalShown() ? horizontal()->y() : area->height(); }
    // Sends a wheel event of `delta` to the area's focus item, as WM_MOUSEWHEEL reaches it.
    void wheel(double delta)
    {
        scene.scene()->setFocusItem(area, 0);
        KmMouseWheelEvent event;
        event.setDelta(delta);
        scene.view()->sendEvent(&event);
    }

    EventScene scene;
    KmScrollArea* area;
    KmGraphicsItem* content;
};

} // namespace

TEST_F(KmScrollAreaTest, NewAreaClipsItsChildrenOverItsEditSkin)
{
    KmScrollArea area;
    EXPECT_EQ(area.name(), KmString("scrollarea"));
    EXPECT_TRUE(area.testFlag(KmGraphicsItem::ClipsChildren));
    ASSERT_NE(area.background(), nullptr);
    EXPECT_DOUBLE_EQ(area.background()->zValue(), -2);
    EXPECT_EQ(area.horizontalBar(), nullptr);
    EXPECT_EQ(area.verticalBar(), nullptr);
}

struct BarsCase {
    const char* name;
    double contentWidth;
    double contentHeight;
    bool vertical;
    bool horizontal;
};

void PrintTo(const BarsCase& c, std::ostream* os)
{
    *os << c.name << " (content " << c.contentWidth << " x " << c.contentHeight << " in 200 x 150: vertical "
        << c.vertical << ", horizontal " << c.horizontal << ")";
}

class KmScrollAreaBarsTest : public KmScrollAreaTest, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(KmScrollAreaBarsTest, BarsShowExactlyWhereTheContentDoesNotFit)
{
    const BarsCase& c = GetParam();
    Area a(200, 150, c.contentWidth, c.contentHeight);
    EXPECT_EQ(a.verticalShown(), c.vertical);
    EXPECT_EQ(a.horizontalShown(), c.horizontal);
    // At the start the content sits at the area's top-left corner.
    EXPECT_DOUBLE_EQ(a.content->x(), 0);
    EXPECT_DOUBLE_EQ(a.content->y(), 0);
    if (a.verticalShown()) {
        EXPECT_EQ(a.vertical()->name(), KmString("verticalscroll"));
        EXPECT_DOUBLE_EQ(a.vertical()->x() + a.vertical()->width(), a.area->width() - 2);
    }
    if (a.horizontalShown()) {
        EXPECT_EQ(a.horizontal()->name(), KmString("horizontalscroll"));
        EXPECT_DOUBLE_EQ(a.horizontal()->height(), KmImage("kmgui:scroll_bk.png").width());
        EXPECT_DOUBLE_EQ(a.horizontal()->y() + a.horizontal()->height(), a.area->height() - 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KmScrollAreaBarsTest,
                         ::testing::Values(BarsCase{"fitsExactly", 200, 150, false, false},
                                           BarsCase{"onePixelTaller", 200, 151, true, true},
                                           BarsCase{"tallAndNarrow", 100, 400, true, false},
                                           BarsCase{"wideAndShort", 400, 100, false, true},
                                           BarsCase{"tallAndJustTooWideBesideTheBar", 195, 400, true, true},
                                           BarsCase{"wideAndJustTooTallAboveTheBar", 400, 145, true, true},
                                           BarsCase{"both", 400, 400, true, true}),
                         [](const ::testing::TestParamInfo<BarsCase>& info) {
                             return std::string(info.param.name);
                         });

// How the bars are brought in: all at once, or one direction after the other, by the content
// or by the area.
struct MeetCase {
    const char* name;
    double steps[3][4]; // area width, height, content width, height after each step
};

void PrintTo(const MeetCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmScrollAreaMeetTest : public KmScrollAreaTest, public ::testing::WithParamInterface<MeetCase> {};

TEST_P(KmScrollAreaMeetTest, BothBarsMeetWithoutOverlapWhateverOrderTheyCameIn)
{
    const MeetCase& c = GetParam();
    Area a(200, 150, 100, 100);
    for (const auto& step : c.steps) {
        a.area->resize(step[0], step[1]);
        a.content->resize(step[2], step[3]);
    }
    ASSERT_TRUE(a.verticalShown());
    ASSERT_TRUE(a.horizontalShown());
    KmScrollBar* v = a.vertical();
    KmScrollBar* h = a.horizontal();
    // Each ends its end margin before the other begins.
    EXPECT_DOUBLE_EQ(v->y() + v->height() + KmScrollArea::kBarEndMargin, h->y()) << "vertical bar's end";
    EXPECT_DOUBLE_EQ(h->x() + h->width() + KmScrollArea::kBarEndMargin, v->x()) << "horizontal bar's end";
    EXPECT_GT(v->height(), 0);
    EXPECT_GT(h->width(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, KmScrollAreaMeetTest,
    ::testing::Values(
        MeetCase{"bothAtOnce", {{200, 150, 100, 100}, {200, 150, 100, 100}, {200, 150, 400, 400}}},
        MeetCase{"tallFirst", {{200, 150, 100, 400}, {200, 150, 100, 400}, {200, 150, 400, 400}}},
        MeetCase{"wideFirst", {{200, 150, 400, 100}, {200, 150, 400, 100}, {200, 150, 400, 400}}},
        MeetCase{"tallWideTallAgain", {{200, 150, 100, 400}, {200, 150, 400, 100}, {200, 150, 400, 400}}},
        MeetCase{"areaShrinks", {{500, 500, 300, 300}, {250, 500, 300, 300}, {250, 250, 300, 300}}}),
    [](const ::testing::TestParamInfo<MeetCase>& info) { return std::string(info.param.name); });

TEST_F(KmScrollAreaTest, AtTheEndTheLastRowAndColumnAreFullyVisibleBesideTheBars)
{
    Area a(200, 150, 500, 700);
    ASSERT_TRUE(a.verticalShown());
    ASSERT_TRUE(a.horizontalShown());
    a.vertical()->setValue(1);
    a.horizontal()->setValue(1);
    EXPECT_DOUBLE_EQ(a.content->y() + a.content->height(), a.viewBottom());
    EXPECT_DOUBLE_EQ(a.content->x() + a.content->width(), a.viewRight());
    // The visible part covers just what is beside the bars, in the content's coordinates.
    const KmRectF shown = a.content->boundingRect();
    EXPECT_DOUBLE_EQ(shown.bottom(), a.content->height());
    EXPECT_DOUBLE_EQ(shown.right(), a.content->width());
    EXPECT_DOUBLE_EQ(shown.height(), a.viewBottom());
    EXPECT_DOUBLE_EQ(shown.width(), a.viewRight());
    // Back at the start, the content's first row and column are at the area's edges.
    a.vertical()->setValue(0);
    a.horizontal()->setValue(0);
    EXPECT_DOUBLE_EQ(a.content->y(), 0);
    EXPECT_DOUBLE_EQ(a.content->x(), 0);
}

// Crisp at any offset: the content and the thumbs move by whole pixels, whatever fraction
// the value is.
TEST_F(KmScrollAreaTest, ContentAndThumbsLandOnWholePixels)
{
    Area a(200, 150, 531, 777);
    for (double value : {0.0, 0.1234, 1.0 / 3, 0.5, 0.987, 1.0}) {
        a.vertical()->setValue(value);
        a.horizontal()->setValue(value);
        EXPECT_EQ(a.content->y(), std::round(a.content->y())) << value;
        EXPECT_EQ(a.content->x(), std::round(a.content->x())) << value;
        EXPECT_EQ(a.vertical()->thumb()->y(), std::round(a.vertical()->thumb()->y())) << value;
        EXPECT_EQ(a.horizontal()->thumb()->x(), std::round(a.horizontal()->thumb()->x())) << value;
        EXPECT_NEAR(-a.content->y(), value * a.area->overflow(KmScrollBar::Vertical), 0.5) << value;
    }
}

TEST_F(KmScrollAreaTest, ContentMarginsStayAroundTheContentAtBothEnds)
{
    Area a(200, 150, 100, 700);
    KmAnchors* anchors = a.content->anchors();
    anchors->setTopMargin(5);
    anchors->setBottomMargin(7);
    a.area->manageBars();
    a.vertical()->setValue(0);
    EXPECT_DOUBLE_EQ(a.content->y(), 5);
    a.vertical()->setValue(1);
    EXPECT_DOUBLE_EQ(a.content->y() + a.content->height() + 7, a.viewBottom());
}

TEST_F(KmScrollAreaTest, ContentThatGrowsAfterwardsGetsABarAndOneThatShrinksLosesItsBarAndOffset)
{
    Area a(200, 150, 100, 100);
    EXPECT_FALSE(a.verticalShown());
    a.content->setHeight(600);
    ASSERT_TRUE(a.verticalShown());
    a.vertical()->setValue(1);
    EXPECT_DOUBLE_EQ(a.content->y() + 600, a.viewBottom());
    // Shrinks, still too tall: the bar keeps its value and the content's end stays at the
    // viewport's end rather than leaving a gap.
    a.content->setHeight(300);
    ASSERT_TRUE(a.verticalShown());
    EXPECT_DOUBLE_EQ(a.content->y() + 300, a.viewBottom());
    a.content->setHeight(120);
    EXPECT_FALSE(a.verticalShown());
    EXPECT_DOUBLE_EQ(a.vertical()->value(), 0);
    EXPECT_DOUBLE_EQ(a.content->y(), 0);
    // The whole content is shown again: no visible-part override is left.
    EXPECT_DOUBLE_EQ(a.content->boundingRect().height(), 120);
}

TEST_F(KmScrollAreaTest, AreaGrownPastItsContentHidesTheBars)
{
    Area a(200, 150, 400, 400);
    ASSERT_TRUE(a.verticalShown() && a.horizontalShown());
    a.vertical()->setValue(0.5);
    a.area->resize(500, 500);
    EXPECT_FALSE(a.verticalShown());
    EXPECT_FALSE(a.horizontalShown());
    EXPECT_DOUBLE_EQ(a.content->y(), 0);
    EXPECT_EQ(a.area->focusProxy(), nullptr);
}

TEST_F(KmScrollAreaTest, FocusGoesToTheHorizontalBarBeforeTheVerticalOne)
{
    Area a(200, 150, 100, 400);
    EXPECT_EQ(a.area->focusProxy(), a.vertical());
    a.content->setWidth(400);
    EXPECT_EQ(a.area->focusProxy(), a.horizontal());
}

TEST_F(KmScrollAreaTest, WheelStepsMoveTheContentInProportionToTheDelta)
{
    Area a(200, 150, 100, 400);
    ASSERT_TRUE(a.verticalShown());
    a.wheel(-120);
    const double oneNotch = -a.content->y();
    EXPECT_GT(oneNotch, 0);
    a.vertical()->setValue(0);
    for (int i = 0; i < 4; ++i)
        a.wheel(-30);
    EXPECT_NEAR(-a.content->y(), oneNotch, 1e-9);
    a.wheel(0);
    EXPECT_NEAR(-a.content->y(), oneNotch, 1e-9);
}

// A notch scrolls the system's wheel lines of the area's line step: with the setting as it is
// on this machine, and with a line step of a list's rows.
TEST_F(KmScrollAreaTest, AWheelNotchScrollsTheSystemsWheelLinesOfTheLineStep)
{
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    Area a(200, 150, 100, 4000);
    ASSERT_TRUE(a.verticalShown());
    const double page = a.area->pageLength(KmScrollBar::Vertical);
    for (double lineStep : {KmScrollArea::kDefaultLineStep, 20.0, 7.5}) {
        a.area->setLineStep(lineStep);
        EXPECT_DOUBLE_EQ(a.area->lineStep(), lineStep);
        a.vertical()->setValue(0);
        a.wheel(-120);
        const double expected = lines == WHEEL_PAGESCROLL ? page : std::min(page, lines * lineStep);
        // The content lands on whole pixels.
        EXPECT_NEAR(-a.content->y(), expected, 0.5) << "line step " << lineStep << ", " << lines << " lines";
    }
    // Not a length: ignored.
    a.area->setLineStep(0);
    a.area->setLineStep(-3);
    a.area->setLineStep(std::nan(""));
    EXPECT_DOUBLE_EQ(a.area->lineStep(), 7.5);
}

struct WheelPixelsCase {
    const char* name;
    unsigned lines;
    double lineStep;
    double page;
    double expected;
};

void PrintTo(const WheelPixelsCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.lines << " lines of " << c.lineStep << ", page " << c.page << " -> " << c.expected;
}

class KmScrollAreaWheelPixelsTest : public KmScrollAreaTest, public ::testing::WithParamInterface<WheelPixelsCase> {};

TEST_P(KmScrollAreaWheelPixelsTest, TheWheelSettingBecomesContentPixelsAtMostAPage)
{
    const WheelPixelsCase& c = GetParam();
    EXPECT_DOUBLE_EQ(KmScrollBar::wheelPixels(c.lines, c.lineStep, c.page), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, KmScrollAreaWheelPixelsTest,
    ::testing::Values(WheelPixelsCase{"threeLinesByDefault", 3, 16, 300, 48},
                      WheelPixelsCase{"oneLine", 1, 20, 300, 20},
                      WheelPixelsCase{"noneForZero", 0, 16, 300, 0},
                      WheelPixelsCase{"manyLinesStopAtAPage", 100, 16, 300, 300},
                      WheelPixelsCase{"oneScreenAtATimeWhateverTheLine", WHEEL_PAGESCROLL, 1e-9, 250, 250},
                      WheelPixelsCase{"noPageNoScroll", 3, 16, 0, 0}),
    [](const ::testing::TestParamInfo<WheelPixelsCase>& info) { return std::string(info.param.name); });

// A wheel step moves content that reaches far past the area; what it asks to be repainted
// stays inside the area, which clips it (a list 4,000 pixels tall repaints 150 of them).
TEST_F(KmScrollAreaTest, WheelStepRepaintsNothingOutsideTheArea)
{
    Area a(200, 150, 100, 4000);
    for (int row = 0; row < 200; ++row) {
        KmGraphicsRectItem* strip = new KmGraphicsRectItem(a.content);
        strip->setGeometry(KmRectF(0, row * 20, 100, 20));
    }
    a.wheel(-120);
    a.scene.scene()->runUpdatePass();
    ASSERT_TRUE(a.scene.scene()->dirtyRects().empty());
    a.wheel(-120);
    const KmRectF area = a.area->sceneBoundingRect();
    const auto& dirty = a.scene.scene()->dirtyRects();
    ASSERT_FALSE(dirty.empty());
    KmRectF united;
    for (const KmRectF& rect : dirty)
        united = united.united(rect);
    EXPECT_TRUE(area.contains(united)) << "the repaint reaches y " << united.top() << " to " << united.bottom()
                                       << ", the area is y " << area.top() << " to " << area.bottom();
}

// Content 100,000 pixels tall in a 200-pixel area, 20-pixel rows: wheel notch after notch
// from the top to the bottom, each row is at some point wholly inside the viewport.
TEST_F(KmScrollAreaTest, EveryRowOfAHundredThousandPixelContentCanBeWheeledIntoView)
{
    const int rowHeight = 20;
    const int rows = 100000 / rowHeight;
    Area a(150, 200, 100, 100000);
    ASSERT_TRUE(a.verticalShown());
    std::vector<bool> seen(rows, false);
    auto record = [&] {
        const double top = -a.content->y();
        const double bottom = top + a.viewBottom();
        for (int row = int(std::floor(top / rowHeight)); row < rows && (row + 1) * rowHeight <= bottom; ++row)
            if (row >= 0 && row * rowHeight >= top)
                seen[row] = true;
    };
    record();
    int notches = 0;
    while (a.vertical()->value() < 1 && notches < 100000) {
        a.wheel(-120);
        record();
        ++notches;
    }
    EXPECT_DOUBLE_EQ(a.vertical()->value(), 1);
    int missing = 0;
    int firstMissing = -1;
    for (int row = 0; row < rows; ++row)
        if (!seen[row]) {
            if (firstMissing < 0)
                firstMissing = row;
            ++missing;
        }
    EXPECT_EQ(missing, 0) << "first row never wholly shown: " << firstMissing << " after " << notches
                          << " notches";
}

TEST_F(KmScrollAreaTest, ATrackPressMovesTheContentByAPageAtMost)
{
    Area a(150, 200, 100, 100000);
    KmScrollBar* bar = a.vertical();
    ASSERT_TRUE(bar);
    const int x = int(10 + bar->x() + bar->width() / 2);
    a.scene.click(x, int(10 + bar->y() + bar->height() - 3));
    EXPECT_NEAR(-a.content->y(), a.viewBottom(), 1e-6);
}

struct TinyCase {
    const char* name;
    double width;
    double height;
};

void PrintTo(const TinyCase& c, std::ostream* os)
{
    *os << c.name << " " << c.width << " x " << c.height;
}

class KmScrollAreaTinyTest : public KmScrollAreaTest, public ::testing::WithParamInterface<TinyCase> {};

TEST_P(KmScrollAreaTinyTest, TinyAreasScrollWithoutBreaking)
{
    const TinyCase& c = GetParam();
    Area a(c.width, c.height, 300, 300);
    for (KmScrollBar* bar : {a.vertical(), a.horizontal()}) {
        if (!bar)
            continue;
        bar->setValue(1);
        bar->wheel(-120);
        bar->wheel(120);
        EXPECT_TRUE(std::isfinite(bar->value()));
        EXPECT_TRUE(std::isfinite(bar->thumb()->x()) && std::isfinite(bar->thumb()->y()));
    }
    a.wheel(-120);
    EXPECT_TRUE(std::isfinite(a.content->x()));
    EXPECT_TRUE(std::isfinite(a.content->y()));
    a.area->resize(0, 0);
    a.area->resize(c.width, c.height);
    EXPECT_TRUE(std::isfinite(a.content->y()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, KmScrollAreaTinyTest,
                         ::testing::Values(TinyCase{"zero", 0, 0}, TinyCase{"thirty", 30, 30},
                                           TinyCase{"thinnerThanABar", 5, 300}),
                         [](const ::testing::TestParamInfo<TinyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(KmScrollAreaTest, DeletingTheContentLeavesAnAreaWithoutContent)
{
    Area a(200, 150, 400, 400);
    delete a.content;
    EXPECT_EQ(a.area->content(), nullptr);
    a.area->resize(100, 100);
    a.vertical()->setValue(0.5);
    EXPECT_DOUBLE_EQ(a.vertical()->value(), 0.5);
}

namespace {

// An area on pages of its own, so that any use of it after its deletion is an access
// violation at once.
class DoomedArea : public KmScrollArea {
public:
    static void* operator new(std::size_t size) noexcept { return guardedheap::allocate(size); }
    static void operator delete(void* memory) noexcept { guardedheap::release(memory); }
};

// Deletes the area the first time the content it watches moves (as an application's
// reaction to scrolling might).
class DeleteOnMove : public KmItemChangeListener {
public:
    explicit DeleteOnMove(KmWeakPtr<KmScrollArea>* area)
        : KmItemChangeListener(Position)
        , m_area(area)
    {
    }
    ~DeleteOnMove() override { unwatchAll(); }
    void itemChanged(std::uint32_t, KmGraphicsItem*, const KmVariant&, const KmVariant&) override
    {
        if (KmScrollArea* area = m_area->data())
            delete area;
    }
    void attached(KmGraphicsItem*) override {}
    void detached(KmGraphicsItem*) override {}

private:
    KmWeakPtr<KmScrollArea>* m_area;
};

} // namespace

struct DeletionCase {
    const char* name;
    int how; // 0 wheel on the bar, 1 the content grows, 2 the area grows, 3 a track press
};

void PrintTo(const DeletionCase& c, std::ostream* os)
{
    *os << c.name;
}

class KmScrollAreaDeletionTest : public KmScrollAreaTest,
                                 public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(KmScrollAreaDeletionTest, AnAreaDeletedByWhatWatchesItsContentIsNeverTouchedAgain)
{
    EventScene events(600, 600);
    DoomedArea* doomed = new DoomedArea;
    KmWeakPtr<KmScrollArea> area(doomed);
    events.scene()->addItem(doomed);
    doomed->resize(200, 150);
    KmGraphicsItem* content = new KmGraphicsItem(doomed);
    content->resize(400, 400);
    doomed->setContent(content);
    ASSERT_TRUE(doomed->verticalBar() && doomed->verticalBar()->isVisible());
    KmScrollBar* bar = doomed->verticalBar();
    // Half way, so that a new size of the area moves the content too.
    bar->setValue(0.5);
    DeleteOnMove listener(&area);
    listener.watch(content);
    switch (GetParam().how) {
    case 0: bar->wheel(-120); break;
    case 1: bar->setValue(1); break;
    case 2: doomed->resize(150, 100); break;
    case 3: events.click(int(bar->x() + bar->width() / 2), int(bar->y() + bar->height() - 3)); break;
    }
    EXPECT_TRUE(area.isNull());
    EXPECT_FALSE(guardedheap::isLive(doomed));
    if (KmScrollArea* left = area.data())
        delete left;
}

INSTANTIATE_TEST_SUITE_P(Ways, KmScrollAreaDeletionTest,
                         ::testing::Values(DeletionCase{"wheel", 0}, DeletionCase{"setValue", 1},
                                           DeletionCase{"areaResized", 2}, DeletionCase{"trackPress", 3}),
                         [](const ::testing::TestParamInfo<DeletionCase>& info) {
                             return std::string(info.param.name);
                         });
