#include "gui/widgets/KmProgressBar.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/scene/KmAnchors.h"
#include "gui/app/KmDibSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/scene/KmViewWindow.h"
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

// ---- Steps repaint only what they change ------------------------------------------------------

namespace {

// A window as the view sees it, without a native window, at a display scale: it records what
// the view invalidates, clears that part of its back buffer as the host does, and paints the
// view into the buffer as the host's WM_PAINT does.
class StepWindow : public KmViewWindow {
public:
    StepWindow(int width, int height, double scale)
        : m_width(width)
        , m_height(height)
        , m_scale(scale)
    {
        m_buffer.resize(width, height);
    }
    void attachView(KmGraphicsView* view) override { m_view = view; }
    void detachView(KmGraphicsView* view) override
    {
        if (m_view == view)
            m_view = nullptr;
    }
    void show(int, const KmRect&) override {}
    KmSize clientSize() const override { return KmSize(m_width, m_height); }
    void invalidate(const KmRect& rect) override
    {
        const KmRect area = rect.isEmpty() ? KmRect(0, 0, m_width, m_height) : rect;
        m_invalidations.push_back(area);
        m_pending = m_pending.isNull() ? area : m_pending.united(area);
        m_buffer.begin();
        {
            KmPainter painter(&m_buffer);
            painter.clearDeviceRect(area);
        }
        m_buffer.end();
    }
    bool mapToScreen(KmPoint*) const override { return false; }
    bool mapFromScreen(KmPoint*) const override { return false; }
    double scale() const override { return m_scale; }

    // The whole window cleared and painted.
    void paintAll()
    {
        invalidate(KmRect());
        m_invalidations.clear();
        paintPending();
    }
    bool paintPending()
    {
        if (m_pending.isNull())
            return false;
        const KmRect pending = m_pending;
        m_pending = KmRect();
        m_buffer.begin();
        {
            KmPainter painter(&m_buffer);
            if (m_view)
                m_view->drawViewPort(&painter, KmRectF(pending));
        }
        m_buffer.end();
        return true;
    }
    uint32_t pixel(int x, int y) const
    {
        GdiFlush();
        return m_buffer.bits()[(m_height - 1 - y) * m_width + x];
    }
    std::vector<KmRect> takeInvalidations() { return std::move(m_invalidations); }

private:
    int m_width;
    int m_height;
    double m_scale;
    KmDibSurface m_buffer;
    KmGraphicsView* m_view = nullptr;
    std::vector<KmRect> m_invalidations;
    KmRect m_pending;
};

// Each row one colour along the centre; the left and right parts and the upper and lower
// edges different in every column, so that a band too narrow or a frame drawn from the wrong
// place shows. Translucent, so that a repaint blended over the old one shows too.
KmColor framedFill(int x, int y)
{
    if (y < 2 || y >= 7 || x < 5 || x >= 30)
        return KmColor(uint8_t(40 + x * 5), uint8_t(200 - y * 17), uint8_t(x * 11 + y * 3), uint8_t(120 + x * 3));
    return KmColor(uint8_t(20 + y * 23), uint8_t(160 + y * 9), uint8_t(250 - y * 19), uint8_t(150 + y * 11));
}

// The same, but the centre changes along the row: each length stretches it anew.
KmColor stripedFill(int x, int y)
{
    const KmColor c = framedFill(x, y);
    return KmColor(uint8_t(c.red() + x * 7), c.green(), c.blue(), c.alpha());
}

struct StepCase {
    const char* name;
    const char* image; // the fill image's key
    KmMargins margins;
    double scale;
    // Whether the centre is alike in every column, so that a step repaints only its band.
    bool band;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.image << " at scale " << c.scale << ")";
}

class KmProgressBarStepTest : public KmProgressBarTest, public ::testing::WithParamInterface<StepCase> {
protected:
    void SetUp() override
    {
        KmProgressBarTest::SetUp();
        useUninstallerSkin();
        storeResource("dll:///test/framed_fill.png", makePng(40, 9, framedFill));
        storeResource("dll:///test/striped_fill.png", makePng(40, 9, stripedFill));
    }
};

} // namespace

// Random steps forwards (most of them one per cent, as the timer's), some back and some jumps:
// after each, the window repainted only where the scene asked shows exactly what a window
// painted whole shows, and a step of an alike centre asks for no more than its band.
TEST_P(KmProgressBarStepTest, StepRepaintsShowWhatAFullRepaintShows)
{
    const StepCase& c = GetParam();
    KmGraphicsScene scene;
    KmProgressBar* bar = new KmProgressBar;
    scene.addItem(bar);
    bar->setPos(4, 3);
    bar->resize(601, 13);
    bar->setInsets(0, 0, 0, 0);
    bar->background()->setStateImage(0, "uninstall:progressbar_bk.png");
    bar->setFillImage(c.image);
    bar->setFillMargins(c.margins.left(), c.margins.top(), c.margins.right(), c.margins.bottom());
    ASSERT_FALSE(bar->fill()->pixmap().isNull()) << c.image;

    const int width = int(std::ceil(612 * c.scale));
    const int height = int(std::ceil(20 * c.scale));
    StepWindow stepped(width, height, c.scale);
    StepWindow whole(width, height, c.scale);
    KmGraphicsView* steppedView = new KmGraphicsView(&scene, nullptr, &stepped);
    KmGraphicsView* wholeView = new KmGraphicsView(&scene, nullptr, &whole);
    for (KmGraphicsView* view : {steppedView, wholeView}) {
        view->setScale(c.scale);
        view->syncGeometry();
    }
    bar->setValue(0.3);
    scene.runUpdatePass();
    stepped.paintAll();

    std::mt19937 random(1602);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> anywhere(0.0, 1.0);
    double value = 0.3;
    int banded = 0;
    // First through the lengths where the fill stops being a nine-patch: below its margins (cut)
    // and at its image's own width (drawn in one piece); then at random.
    const int imageWidth = bar->fill()->pixmap().width();
    const int fixed[] = {14, 15, 16, 17, imageWidth - 2, imageWidth - 1, imageWidth, imageWidth + 1, imageWidth + 2, 300};
    const int fixedSteps = int(sizeof fixed / sizeof fixed[0]);
    for (int step = 0; step < fixedSteps + 40; ++step) {
        const int k = kind(random);
        const double before = bar->fill()->width();
        if (step < fixedSteps)
            value = (fixed[step] + 0.5) / 601;
        else
            value = k < 7 ? std::fmin(1.0, value + 0.01) : k < 8 ? std::fmax(0.0, value - 0.02) : anywhere(random);
        bar->setValue(value);
        const double after = bar->fill()->width();
        scene.runUpdatePass();
        stepped.paintPending();
        whole.paintAll();

        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (stepped.pixel(x, y) != whole.pixel(x, y) && ++mismatches <= 3)
                    ADD_FAILURE() << "step " << step << " (" << before << " -> " << after << "): " << x << ", " << y
                                  << ": " << std::hex << stepped.pixel(x, y) << " instead of " << whole.pixel(x, y)
                                  << std::dec;
        ASSERT_EQ(mismatches, 0) << "step " << step << " (" << before << " -> " << after << ")";

        const std::vector<KmRect> asked = stepped.takeInvalidations();
        // Cut below its margins or drawn in one piece at its image's width, the fill is repainted
        // whole.
        if (!c.band || before == after || std::fmin(before, after) < c.margins.left() + c.margins.right()
            || before == imageWidth || after == imageWidth)
            continue;
        ASSERT_EQ(asked.size(), 1u) << "step " << step;
        // The band between the two ends, with the cap at the shorter one, and a device pixel
        // of rounding on each side.
        const double band = std::fabs(after - before) + c.margins.right();
        EXPECT_LE(asked.front().width(), std::ceil(band * c.scale) + 2)
            << "step " << step << " (" << before << " -> " << after << ")";
        ++banded;
    }
    if (c.band) {
        EXPECT_GT(banded, 20);
    }
    delete steppedView;
    delete wholeView;
    delete bar;
}

INSTANTIATE_TEST_SUITE_P(
    Fills, KmProgressBarStepTest,
    ::testing::Values(StepCase{"Uninstaller", "uninstall:progressbar.png", KmMargins(5, 0, 10, 0), 1.0, true},
                      StepCase{"UninstallerAt144Dpi", "uninstall:progressbar.png", KmMargins(5, 0, 10, 0), 1.5, true},
                      StepCase{"UninstallerAt192Dpi", "uninstall:progressbar.png", KmMargins(5, 0, 10, 0), 2.0, true},
                      StepCase{"Framed", "dll:///test/framed_fill.png", KmMargins(5, 2, 10, 2), 1.0, true},
                      StepCase{"FramedAt144Dpi", "dll:///test/framed_fill.png", KmMargins(5, 2, 10, 2), 1.5, true},
                      StepCase{"Striped", "dll:///test/striped_fill.png", KmMargins(5, 2, 10, 2), 1.0, false},
                      StepCase{"StripedAt144Dpi", "dll:///test/striped_fill.png", KmMargins(5, 2, 10, 2), 1.5, false}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });
