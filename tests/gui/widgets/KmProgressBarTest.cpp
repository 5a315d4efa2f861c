#include "gui/widgets/KmProgressBar.h"

#include <cmath>
#include <limits>
#include <string>

#include "WidgetTestSupport.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

using namespace widgettest;

namespace {

class KmProgressBarTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        storeResource("dll:///test/bar_fill.png", solidPng(50, 8, KmColor(0, 120, 255, 255)));
    }
};

} // namespace

TEST_F(KmProgressBarTest, DefaultsOfANewBar)
{
    KmProgressBar bar;
    EXPECT_EQ(bar.name(), KmString("progressBar"));
    EXPECT_EQ(bar.rect(), KmRectF(0, 0, 120, 22));
    EXPECT_EQ(bar.minimum(), 0.0);
    EXPECT_EQ(bar.maximum(), 1.0);
    EXPECT_EQ(bar.value(), 0.0);
    EXPECT_EQ(bar.insets(), KmMargins(2, 2, 2, 2));
    KmGraphicsMarginsPixmapItem* fill = bar.fill();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->name(), KmString("rect"));
    EXPECT_EQ(fill->parentItem(), &bar);
    EXPECT_EQ(fill->pos(), KmPointF(0, 0));
    EXPECT_TRUE(fill->pixmap().isNull());

    KmGraphicsFrameItem* frame = bar.background();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->margins(), KmMargins(3, 3, 3, 3));
    const char* keys[] = {"kmgui:edit_normal.png", "kmgui:edit_hover.png", "kmgui:edit_pressdown.png",
                          "kmgui:edit_focus.png", "kmgui:edit_disable.png"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(frame->stateImage(i).isNull()) << keys[i];
        EXPECT_EQ(frame->stateImage(i).id(), KmImage(keys[i]).id()) << keys[i];
    }
    EXPECT_EQ(KmProgressBar::staticMetaObject()->tag(), kmTag("PSBR"));
}

struct FillCase {
    const char* name;
    double width;
    KmMargins insets;
    double value;
    double storedValue;
    double fillWidth;
};

void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmProgressBarFillTest : public KmProgressBarTest, public ::testing::WithParamInterface<FillCase> {
};

TEST_P(KmProgressBarFillTest, FillWidthFollowsTheClampedValue)
{
    const FillCase& c = GetParam();
    KmProgressBar bar;
    bar.setFillImage("dll:///test/bar_fill.png");
    bar.resize(c.width, 22);
    bar.setInsets(c.insets);
    bar.setValue(c.value);
    EXPECT_EQ(bar.value(), c.storedValue);
    EXPECT_EQ(bar.fill()->width(), c.fillWidth);
    // The fill keeps its place and its image's height.
    EXPECT_EQ(bar.fill()->pos(), KmPointF(0, 0));
    EXPECT_EQ(bar.fill()->height(), 8.0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KmProgressBarFillTest,
    ::testing::Values(FillCase{"HalfWithoutInsets", 200, KmMargins(0, 0, 0, 0), 0.5, 0.5, 100},
                      FillCase{"HalfWithDefaultInsets", 200, KmMargins(2, 2, 2, 2), 0.5, 0.5, 98},
                      FillCase{"FullIsShorterByTheInsets", 200, KmMargins(2, 2, 2, 2), 1.0, 1.0, 196},
                      FillCase{"AboveTheRangeIsFull", 200, KmMargins(0, 0, 0, 0), 1.7, 1.0, 200},
                      FillCase{"BelowTheRangeIsEmpty", 200, KmMargins(0, 0, 0, 0), -3, 0.0, 0},
                      FillCase{"Truncated", 601, KmMargins(0, 0, 0, 0), 0.01, 0.01, 6},
                      FillCase{"FractionalWidthRoundsHalfUp", 200.5, KmMargins(0, 0, 0, 0), 0.5, 0.5, 100},
                      FillCase{"UnevenInsets", 100, KmMargins(5, 0, 15, 0), 0.25, 0.25, 20}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(KmProgressBarTest, NotANumberCountsAsTheMinimum)
{
    KmProgressBar bar;
    bar.setFillImage("dll:///test/bar_fill.png");
    bar.setInsets(0, 0, 0, 0);
    bar.setValue(0.5);
    bar.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bar.value(), 0.0);
    EXPECT_EQ(bar.fill()->width(), 0.0);
    bar.setValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(bar.value(), 1.0);
    EXPECT_EQ(bar.fill()->width(), 120.0);
}

TEST_F(KmProgressBarTest, BarWithoutRoomForTheInsetsLeavesTheFillAlone)
{
    KmProgressBar bar;
    bar.setFillImage("dll:///test/bar_fill.png");
    bar.setValue(0.5);
    ASSERT_EQ(bar.fill()->width(), 58.0);
    bar.resize(4, 22);
    bar.setValue(1.0);
    EXPECT_EQ(bar.fill()->width(), 58.0);
}

TEST_F(KmProgressBarTest, FillImageGetsItsMarginsAndTheValuesWidth)
{
    KmProgressBar bar;
    bar.setInsets(0, 0, 0, 0);
    bar.setFillImage("dll:///test/bar_fill.png");
    EXPECT_EQ(bar.fill()->margins(), KmMargins(1, 0, 10, 0));
    // An empty bar shows no fill, not the image at its own width.
    EXPECT_EQ(bar.fill()->width(), 0.0);
    EXPECT_EQ(bar.fill()->height(), 8.0);
    bar.setFillMargins(5, 0, 10, 0);
    EXPECT_EQ(bar.fill()->margins(), KmMargins(5, 0, 10, 0));
}

TEST_F(KmProgressBarTest, FillFollowsTheBarsAnchoredWidth)
{
    KmGraphicsItem window;
    window.setGeometry(KmRectF(0, 0, 700, 427));
    KmProgressBar* bar = new KmProgressBar(&window);
    bar->setInsets(0, 0, 0, 0);
    bar->setFillImage("dll:///test/bar_fill.png");
    bar->setValue(0.5);
    bar->anchors()->setLeft(KmAnchorLine(&window, KmAnchorLine::Left));
    bar->anchors()->setRight(KmAnchorLine(&window, KmAnchorLine::Right));
    bar->anchors()->setLeftMargin(49);
    bar->anchors()->setRightMargin(50);
    EXPECT_EQ(bar->width(), 601.0);
    EXPECT_EQ(bar->fill()->width(), 300.0);
    window.resize(801, 427);
    EXPECT_EQ(bar->width(), 702.0);
    EXPECT_EQ(bar->fill()->width(), 351.0);
}

// The progress window's bar: 601 x 13, no insets, its own track and fill.
TEST_F(KmProgressBarTest, UninstallerBarDrawsTheFillOverTheTrackUpToTheValue)
{
    useUninstallerSkin();
    KmGraphicsScene scene;
    KmProgressBar* bar = new KmProgressBar;
    scene.addItem(bar);
    bar->resize(601, 13);
    bar->setInsets(0, 0, 0, 0);
    bar->background()->setStateImage(0, "uninstall:progressbar_bk.png");
    bar->setFillImage("uninstall:progressbar.png");
    bar->setFillMargins(5, 0, 10, 0);
    const KmImage fillImage("uninstall:progressbar.png");
    ASSERT_FALSE(fillImage.isNull());

    KmImageSurface empty(610, 13);
    paintScene(&scene, &empty);
    bar->setValue(0.5);
    ASSERT_EQ(bar->fill()->width(), 300.0);
    KmImageSurface half(610, 13);
    paintScene(&scene, &half);

    int compared = 0;
    for (int y = 0; y < 12; ++y) {
        // The fill's right end is the image's right end, at the fill's end.
        for (int x = 0; x < 10; ++x) {
            const KmColor source = pixelAt(fillImage.bitmap(), fillImage.width() - 10 + x, y);
            if (source.alpha() == 255) {
                EXPECT_TRUE(isNear(pixelAt(half, 290 + x, y), source, 1)) << x << ", " << y;
                ++compared;
            }
        }
        // Beyond the fill only the track shows, as in the empty bar.
        for (int x = 300; x < 610; x += 7)
            EXPECT_EQ(pixelAt(half, x, y), pixelAt(empty, x, y)) << x << ", " << y;
    }
    EXPECT_GT(compared, 0);
    delete bar;
}
