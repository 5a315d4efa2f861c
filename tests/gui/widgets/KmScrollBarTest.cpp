// The scroll bar on its own: thumb placement along the track, its drag, the wheel in
// proportion to its delta, presses on the track, the skin's thickness in both orientations,
// and what a screen reader reads of it.

#include "gui/widgets/KmScrollBar.h"

#include <cmath>
#include <limits>
#include <string>

#include "WidgetTestSupport.h"
#include "gui/app/KmImage.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmAccessible.h"
#include "gui/window/KmAccessibleInterface.h"

using namespace widgettest;

namespace {

// Drives one scroll bar through setters, synthetic mouse and wheel events and its accessible
// object, then checks its value and where its thumb lies. Most tests build a TallBar, whose fixed
// sizes give the numbers they expect: a 200-pixel bar less a 50-pixel thumb leaves 150 pixels of
// travel, so a value v puts the thumb at v * 150. Mouse coordinates are the scene's, so the bar's
// offset of 20 is added to positions within the bar. The parameterised wheel cases all start from
// the middle, leaving room to move either way.
class KmScrollBarTest : public WidgetTest {};

// The skin's thickness: the width of the track image, whatever the orientation.
double skinThickness()
{
    // Tests of both orientations compare against this one width: a vertical bar's width and a
    // horizontal bar's height.
    return KmImage("kmgui:scroll_bk.png").width();
}

// A vertical bar 200 long in a scene, its thumb at the top.
struct TallBar {
    explicit TallBar(int orientation = KmScrollBar::Vertical)
        : scene(300, 300)
        , bar(new KmScrollBar)
    {
        scene.scene()->addItem(bar);
        bar->setOrientation(orientation);
        bar->setPos(20, 20);
        if (orientation == KmScrollBar::Vertical)
            bar->setHeight(200);
        else
            bar->setWidth(200);
    }
    // The bar is deleted in the destructor's body, while the scene member it was added to still
    // exists.
    ~TallBar() { delete bar; }
    // Distance from the bar's start to the thumb's near edge, along whichever axis the bar runs.
    double thumbLead() const
    {
        return bar->orientation() == KmScrollBar::Vertical ? bar->thumb()->y() : bar->thumb()->x();
    }
    // Sends a wheel event of `delta` to the bar as the view does with WM_MOUSEWHEEL.
    bool wheel(double delta)
    {
        // Addressed straight to the bar, so no focus item has to be set first.
        KmMouseWheelEvent event;
        event.setDelta(delta);
        return scene.view()->sendEvent(bar, &event);
    }

    EventScene scene;
    KmScrollBar* bar;
};

} // namespace

TEST_F(KmScrollBarTest, NewBarIsVerticalAsWideAsItsSkinWithAFiftyPixelThumb)
{
    TallBar tall;
    KmScrollBar* bar = tall.bar;
    // Stops here on a zero thickness, which would make the width comparison below meaningless.
    ASSERT_GT(skinThickness(), 0);
    EXPECT_EQ(bar->orientation(), KmScrollBar::Vertical);
    EXPECT_DOUBLE_EQ(bar->width(), skinThickness());
    EXPECT_DOUBLE_EQ(bar->minimum(), 0);
    EXPECT_DOUBLE_EQ(bar->maximum(), 1);
    EXPECT_DOUBLE_EQ(bar->step(), 0.1);
    ASSERT_NE(bar->thumb(), nullptr);
    EXPECT_TRUE(bar->thumb()->testFlag(KmGraphicsItem::Movable));
    EXPECT_EQ(bar->thumb()->focusProxy(), bar);
    EXPECT_DOUBLE_EQ(bar->thumb()->height(), 50);
    EXPECT_DOUBLE_EQ(bar->trackLength(), 150);
    // Centred across the bar, on whole pixels.
    EXPECT_NEAR(bar->thumb()->x() + bar->thumb()->width() / 2, bar->width() / 2, 0.5);
}

TEST_F(KmScrollBarTest, HorizontalBarTakesItsSkinsThicknessAsItsHeight)
{
    TallBar wide(KmScrollBar::Horizontal);
    KmScrollBar* bar = wide.bar;
    EXPECT_DOUBLE_EQ(bar->height(), skinThickness());
    EXPECT_DOUBLE_EQ(bar->thumb()->width(), 50);
    EXPECT_LE(bar->thumb()->height(), bar->height());
    // Half a pixel of slack, because centring an odd difference in thickness on whole pixels
    // cannot be exact.
    EXPECT_NEAR(bar->thumb()->y() + bar->thumb()->height() / 2, bar->height() / 2, 0.5);
    EXPECT_DOUBLE_EQ(bar->trackLength(), 150);
    bar->setValue(0.5);
    EXPECT_DOUBLE_EQ(bar->thumb()->x(), 75);
}

TEST_F(KmScrollBarTest, ValueHalfPutsTheThumbHalfWayAlongTheTrack)
{
    TallBar tall;
    tall.bar->setValue(0.5);
    EXPECT_DOUBLE_EQ(tall.thumbLead(), 75);
    tall.bar->setValue(1);
    EXPECT_DOUBLE_EQ(tall.thumbLead(), 150);
}

TEST_F(KmScrollBarTest, SetValueDoesNotClamp)
{
    TallBar tall;
    tall.bar->setValue(2);
    EXPECT_DOUBLE_EQ(tall.bar->value(), 2);
    // The thumb follows the value out of range as well: 2 * 150 = 300, past the end of the
    // 200-pixel bar.
    EXPECT_DOUBLE_EQ(tall.thumbLead(), 300);
}

TEST_F(KmScrollBarTest, ThumbFollowsTheBarsNewLength)
{
    TallBar tall;
    tall.bar->setValue(1);
    tall.bar->setHeight(100);
    // At height 100 the travel is 100 - 50 = 50, and the unchanged value 1 puts the thumb at its
    // end.
    EXPECT_DOUBLE_EQ(tall.thumbLead(), 50);
}

TEST_F(KmScrollBarTest, DraggingTheThumbFifteenPixelsMovesTheValueByATenth)
{
    TallBar tall;
    KmPushButton* thumb = tall.bar->thumb();
    const int x = int(20 + thumb->x() + thumb->width() / 2);
    // Ten pixels below the thumb's top edge, so the press grabs the thumb and not the track.
    const int y = int(20 + thumb->y() + 10);
    tall.scene.press(x, y);
    tall.scene.move(x, y + 15);
    // 15 of the 150 pixels of travel is 0.1 of the range from 0 to 1.
    EXPECT_NEAR(tall.bar->value(), 0.1, 1e-12);
    EXPECT_NEAR(tall.thumbLead(), 15, 1e-9);
    // Dragged far past the end, the value stops at the maximum.
    tall.scene.move(x, y + 400);
    EXPECT_DOUBLE_EQ(tall.bar->value(), 1);
    tall.scene.release(x, y + 400);
    EXPECT_DOUBLE_EQ(tall.thumbLead(), 150);
}

TEST_F(KmScrollBarTest, WheelNotchesTowardsTheUserStepForwardUntilTheEnd)
{
    TallBar tall;
    for (int notch = 1; notch <= 10; ++notch) {
        EXPECT_TRUE(tall.wheel(-120));
        // A negative delta steps forward. The tolerance absorbs the rounding that builds up from
        // adding 0.1 repeatedly.
        EXPECT_NEAR(tall.bar->value(), notch * 0.1, 1e-9) << "notch " << notch;
    }
    EXPECT_DOUBLE_EQ(tall.bar->value(), 1);
    tall.wheel(-120);
    EXPECT_DOUBLE_EQ(tall.bar->value(), 1);
    tall.wheel(120);
    EXPECT_NEAR(tall.bar->value(), 0.9, 1e-9);
}

struct WheelCase {
    const char* name;
    // Sent in order, each as its own event; unused places are zeros, which must leave the value
    // alone.
    double deltas[4];
    double expected;
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// WheelCase.
void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.name << " {" << c.deltas[0] << ", " << c.deltas[1] << ", " << c.deltas[2] << ", " << c.deltas[3]
        << "} -> " << c.expected;
}

class KmScrollBarWheelTest : public KmScrollBarTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(KmScrollBarWheelTest, WheelMovesInProportionToItsDelta)
{
    const WheelCase& c = GetParam();
    TallBar tall;
    tall.bar->setValue(0.5);
    for (double delta : c.deltas)
        tall.wheel(delta);
    // Expected is 0.5 - delta sum / 120 * 0.1: a single 30 gives 0.5 - 0.025 = 0.475. A NaN that
    // reached the value would fail here, since no comparison with NaN holds.
    EXPECT_NEAR(tall.bar->value(), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Deltas, KmScrollBarWheelTest,
    ::testing::Values(WheelCase{"oneNotchDown", {-120, 0, 0, 0}, 0.6},
                      WheelCase{"fourQuarterNotchesDown", {-30, -30, -30, -30}, 0.6},
                      WheelCase{"oneQuarterNotchUp", {30, 0, 0, 0}, 0.475},
                      WheelCase{"twoNotchesInOneMessage", {-240, 0, 0, 0}, 0.7},
                      WheelCase{"zeroDeltasDoNothing", {0, 0, 0, 0}, 0.5},
                      WheelCase{"notANumberDoesNothing", {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}, 0.5}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

TEST_F(KmScrollBarTest, PressesOnTheTrackStepTowardsThemAndPressesOnTheThumbDoNot)
{
    TallBar tall;
    KmScrollBar* bar = tall.bar;
    // The clicks below build on each other: 0.5 puts the thumb at 75, and the step to 0.6 moves it
    // to 90, so their order matters.
    bar->setValue(0.5);
    const int x = int(20 + bar->width() / 2);
    // Below the thumb (which covers 75..125 of the bar).
    tall.scene.click(x, 20 + 180);
    EXPECT_NEAR(bar->value(), 0.6, 1e-9);
    // On the thumb (now 90..140).
    tall.scene.click(x, 20 + 110);
    EXPECT_NEAR(bar->value(), 0.6, 1e-9);
    // Above it.
    tall.scene.click(x, 20 + 10);
    EXPECT_NEAR(bar->value(), 0.5, 1e-9);
}

TEST_F(KmScrollBarTest, ScreenReadersReadAScrollBarWithItsValueInPercent)
{
    TallBar tall;
    tall.bar->setObjectName(KmString("bar"));
    tall.bar->setValue(0.25);
    KmAccessiblePtr accessible = KmAccessible::accessibleFor(tall.bar);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(0), KmAccessibleInterface::RoleScrollBar);
    EXPECT_EQ(accessible->text(KmAccessibleInterface::Value, 0), KmString(L"25"));
    tall.bar->setValue(1);
    // The same accessible object is asked again, so it must read the bar's current value and not
    // one kept from its creation.
    EXPECT_EQ(accessible->text(KmAccessibleInterface::Value, 0), KmString(L"100"));
}
