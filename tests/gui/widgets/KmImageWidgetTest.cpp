// The image widget: its size follows its image, a missing image leaves the frame alone, and
// the image lands on whole device pixels at 96, 144 and 192 DPI.

#include "gui/widgets/KmImageWidget.h"

#include <cmath>
#include <string>

#include "WidgetTestSupport.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTransform.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

using namespace widgettest;

namespace {

// The two 10 x 6 images differ in nothing but colour, so surfaces painted with each can be
// compared pixel by pixel. The 30 x 20 one shows that the widget takes up a new size.
class KmImageWidgetTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        storeResource("dll:///test/image_red_10x6.png", solidPng(10, 6, kRed));
        storeResource("dll:///test/image_blue_10x6.png", solidPng(10, 6, KmColor(0, 0, 255, 255)));
        storeResource("dll:///test/image_blue_30x20.png", solidPng(30, 20, KmColor(0, 0, 255, 255)));
    }
    static constexpr KmColor kRed{220, 0, 0, 255};
};

// Looks at direct children only, so an item of that name deeper in the tree is not counted.
int childCountNamed(KmGraphicsItem* item, const char* name)
{
    int count = 0;
    for (KmGraphicsItem* child : item->childItems())
        if (child->name() == KmString(name))
            ++count;
    return count;
}

struct ScaleCase {
    const char* name;
    double scale;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ScaleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name << " (scale " << c.scale << ")";
}

class KmImageWidgetScaleTest : public KmImageWidgetTest, public ::testing::WithParamInterface<ScaleCase> {};

} // namespace

TEST_F(KmImageWidgetTest, SizeIsTheImagesPlusTwoPixelsOnEachSideEveryTimeAnImageIsSet)
{
    KmImageWidget widget;
    EXPECT_EQ(widget.name(), KmString("imagewidget"));
    EXPECT_EQ(widget.imageItem(), nullptr) << "made on first use";
    widget.setImage("dll:///test/image_red_10x6.png");
    ASSERT_NE(widget.imageItem(), nullptr);
    EXPECT_EQ(widget.imageItem()->name(), KmString("image"));
    // 10 + 2 + 2 = 14 wide and 6 + 2 + 2 = 10 high.
    EXPECT_EQ(widget.rect(), KmRectF(0, 0, 14, 10));
    EXPECT_EQ(widget.imageItem()->pos(), KmPointF(2, 2)) << "centred";
    EXPECT_TRUE(widget.hasImage());

    widget.setImage("dll:///test/image_blue_30x20.png");
    // 30 + 4 = 34 and 20 + 4 = 24. The image's position stays (2, 2), because the margin does not
    // depend on the image's size.
    EXPECT_EQ(widget.rect(), KmRectF(0, 0, 34, 24));
    EXPECT_EQ(widget.imageItem()->pos(), KmPointF(2, 2));
    EXPECT_EQ(childCountNamed(&widget, "image"), 1) << "one image item however often an image is set";
}

TEST_F(KmImageWidgetTest, AMissingImageLeavesTheFrameAloneAndNamesNoImage)
{
    KmImageWidget widget;
    widget.setImage("dll:///test/image_red_10x6.png");
    // A good image comes first, so the missing one has to clear it and not merely leave an empty
    // widget empty.
    widget.setImage("dll:///test/no_such_image.png");
    EXPECT_FALSE(widget.hasImage());
    // With no image only the two-pixel margins are left, 2 + 2 each way.
    EXPECT_EQ(widget.rect(), KmRectF(0, 0, 4, 4));
    KmGraphicsScene scene;
    scene.addItem(&widget);
    // Larger than the 14 x 10 the widget had with the red image, so a leftover image would be seen
    // whole.
    KmImageSurface surface(20, 20);
    surface.begin();
    paintScene(&scene, &surface);
    // Only the frame's skin is drawn: no red from the image that went.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_NE(pixelAt(surface, x, y), kRed) << x << "," << y;
    // The widget is a stack object, so it is taken out of the scene before either of them is
    // destroyed.
    scene.removeItem(&widget);
}

TEST_F(KmImageWidgetTest, FixedSizeKeepsTheSizeItWasGiven)
{
    KmImageWidget widget;
    widget.setFixedSize(true);
    // The qualified name calls the base class's resize itself, whatever the widget declares under
    // that name.
    widget.KmGraphicsItem::resize(50, 40);
    widget.setImage("dll:///test/image_red_10x6.png");
    EXPECT_EQ(widget.rect(), KmRectF(0, 0, 50, 40));
    // Only the widget's size is fixed. The image item keeps the image's own 10 x 6 and is not
    // stretched to 50 x 40.
    EXPECT_EQ(widget.imageItem()->rect(), KmRectF(0, 0, 10, 6));
    widget.setFixedSize(false);
    // Turning the fixed size off is enough to resize the widget at once, with no further setImage.
    EXPECT_EQ(widget.rect(), KmRectF(0, 0, 14, 10));
}

TEST_F(KmImageWidgetTest, SkinsItsFrameWithTheEditImagesForEveryState)
{
    KmImageWidget widget;
    KmGraphicsFrameItem* frame = widget.background();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->margins(), KmMargins(6, 6, 6, 6));
    for (int state : {KmGraphicsFrameItem::NormalState, KmGraphicsFrameItem::HoverState,
                      KmGraphicsFrameItem::PressedState, KmGraphicsFrameItem::FocusState,
                      KmGraphicsFrameItem::DisabledState}) {
        KmGraphicsMarginsPixmapItem* item = frame->stateItem(state);
        // A null item ends the test here, since the next line reads through it. A null pixmap is
        // only recorded, so the remaining states are still checked.
        ASSERT_NE(item, nullptr) << state;
        EXPECT_FALSE(item->pixmap().isNull()) << state;
    }
}

// The image's edges land on whole device pixels: every device pixel of the image's place is
// its colour, and the ones just outside are the same whatever the image's colour (a half
// pixel would blend the image into them).
TEST_P(KmImageWidgetScaleTest, ImageIsCrispAtTheScale)
{
    const double s = GetParam().scale;
    // The surface covers 40 x 30 logical pixels, which is 60 x 45 device pixels at 1.5.
    const int w = int(40 * s), h = int(30 * s);
    // Each call builds its own scene and widget, so the two surfaces can differ only through the
    // image.
    auto paintWith = [&](const char* key, KmImageSurface* surface) {
        KmGraphicsScene scene;
        KmImageWidget* widget = new KmImageWidget;
        scene.addItem(widget);
        widget->setImage(key);
        // With the two-pixel margin the image starts at (5, 7). At 1.5 that is (7.5, 10.5), so
        // both edges fall on half pixels and the rounding is really put to use.
        widget->setPos(3, 5);
        surface->begin();
        KmPainter painter(surface);
        KmTransform transform;
        transform.scale(s, s);
        scene.drawItems(&painter, transform, KmRectF(0, 0, 40, 30));
        scene.removeItem(widget);
        delete widget;
    };
    KmImageSurface red(w, h);
    KmImageSurface blue(w, h);
    paintWith("dll:///test/image_red_10x6.png", &red);
    paintWith("dll:///test/image_blue_10x6.png", &blue);
    // The image lies at logical (5, 7) to (15, 13); its edges go to the nearest device pixel,
    // halves up, as every edge does.
    auto device = [s](double logical) { return int(std::floor(logical * s + 0.5)); };
    // At 1.5 the left edge 7.5 goes to 8 and the right edge 22.5 to 23, so the last column is 22.
    // The top edge 10.5 goes to 11 and the bottom edge 19.5 to 20, so the last row is 19.
    const int left = device(5), top = device(7), right = device(15) - 1, bottom = device(13) - 1;
    // At 1.5 this is 22 - 8 + 1 = 15, the same as 10 * 1.5. Both edges round the same way, so the
    // width is kept.
    ASSERT_EQ(right - left + 1, device(10)) << "as wide as the image at the scale";
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            ASSERT_EQ(pixelAt(red, x, y), kRed) << x << "," << y;
            ASSERT_EQ(pixelAt(blue, x, y), KmColor(0, 0, 255, 255)) << x << "," << y;
        }
    // Starts one row above the image and ends one row below it, so the four diagonal neighbours at
    // the corners are compared as well.
    for (int y = top - 1; y <= bottom + 1; ++y) {
        EXPECT_EQ(pixelAt(red, left - 1, y), pixelAt(blue, left - 1, y)) << "left of the image, row " << y;
        EXPECT_EQ(pixelAt(red, right + 1, y), pixelAt(blue, right + 1, y)) << "right of the image, row " << y;
    }
    for (int x = left; x <= right; ++x) {
        EXPECT_EQ(pixelAt(red, x, top - 1), pixelAt(blue, x, top - 1)) << "above the image, column " << x;
        EXPECT_EQ(pixelAt(red, x, bottom + 1), pixelAt(blue, x, bottom + 1))
            << "below the image, column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, KmImageWidgetScaleTest,
                         ::testing::Values(ScaleCase{"dpi96", 1.0}, ScaleCase{"dpi144", 1.5},
                                           ScaleCase{"dpi192", 2.0}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, and the names within a suite must differ.
                             return std::string(info.param.name);
                         });
