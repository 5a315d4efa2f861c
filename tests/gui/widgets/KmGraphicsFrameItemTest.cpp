/*
 * Checks an item that shows one image for each of its states, each in a child item of its own, and
 * fades some of them in and out. The fixture stores flat-coloured images under test keys, so one
 * painted pixel tells which state image lies on top. Most tests switch a state, move the resulting
 * fade by hand with setCurrentTime() and then read the child's opacity or the painted centre.
 * Animated images run on a shared frame ticker, and the last tests drive the shared animation
 * clock, whose timing mode they must put back. The fixture deletes the frame item, so a test that
 * deletes it first has to null the pointer.
 */
#include "gui/widgets/KmGraphicsFrameItem.h"

#include <cmath>
#include <string>

#include "tests/support/DebugCapture.h"
#include "WidgetTestSupport.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/event/KmAbstractAnimation.h"
#include "gui/event/KmAnimationTimer.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmFrameTicker.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

using namespace widgettest;

namespace {

// The five colours are opaque and clearly different, so a single pixel identifies the state image
// it came from.
const KmColor kNormal(40, 40, 200, 255);
const KmColor kHover(40, 200, 40, 255);
const KmColor kPressed(200, 40, 40, 255);
const KmColor kFocus(200, 200, 40, 255);
const KmColor kDisabled(120, 120, 120, 255);

// The fade running on `item`, or null.
KmAbstractAnimation* runningFade(KmGraphicsItem* item)
{
    // A state that never had an image has no child item, so null is accepted and means that
    // nothing is fading.
    if (!item)
        return nullptr;
    // Stopped animations may still be in the list while they wait for deletion. Only a running one
    // counts as the fade.
    for (KmItemAnimation* animation : item->animations()) {
        // Every animation of this library is a KmAbstractAnimation.
        KmAbstractAnimation* abstract = static_cast<KmAbstractAnimation*>(animation);
        if (abstract->state() == KmAbstractAnimation::Running)
            return abstract;
    }
    return nullptr;
}

// The in-out quadratic curve the fades use.
double inOutQuad(double t)
{
    // Scaling t to 0..2 puts the change of branch at the middle, where both give 0.5. For t = 0.2,
    // a is 0.4 and the result 0.08; for t = 0.8, a is 1.6 and the result 0.92.
    const double a = 2 * t;
    return a < 1 ? 0.5 * a * a : -0.5 * ((a - 1) * (a - 3) - 1);
}

class KmGraphicsFrameItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and TearDown() takes things down in the opposite
        // order.
        WidgetTest::SetUp();
        storeResource("dll:///test/frame_normal.png", solidPng(10, 10, kNormal));
        storeResource("dll:///test/frame_hover.png", solidPng(10, 10, kHover));
        storeResource("dll:///test/frame_pressed.png", solidPng(10, 10, kPressed));
        storeResource("dll:///test/frame_focus.png", solidPng(10, 10, kFocus));
        storeResource("dll:///test/frame_disabled.png", solidPng(10, 10, kDisabled));
        storeResource("dll:///test/frame_animated.gif", threeFrameGif());
        m_frame = new KmGraphicsFrameItem(nullptr);
        m_scene.addItem(m_frame);
        // The frame is as large as the surface that paintedCentre() uses, so the pixel read there
        // is always well inside it unless a test moves the frame.
        m_frame->setGeometry(KmRectF(0, 0, 20, 20));
    }

    void TearDown() override
    {
        // The frame goes before the scene member it was added to. After a test has deleted it and
        // set the pointer to null, this delete does nothing.
        delete m_frame;
        WidgetTest::TearDown();
    }

    // Gives images to states 0 to 4. State 5 stays without one, so it has no child item.
    void setAllImages()
    {
        m_frame->setStateImage(KmGraphicsFrameItem::NormalState, "dll:///test/frame_normal.png");
        m_frame->setStateImage(KmGraphicsFrameItem::HoverState, "dll:///test/frame_hover.png");
        m_frame->setStateImage(KmGraphicsFrameItem::PressedState, "dll:///test/frame_pressed.png");
        m_frame->setStateImage(KmGraphicsFrameItem::FocusState, "dll:///test/frame_focus.png");
        m_frame->setStateImage(KmGraphicsFrameItem::DisabledState, "dll:///test/frame_disabled.png");
    }

    // Runs the fade of state `index` to its end.
    void finishFade(int index)
    {
        // Setting the time to the total duration applies the end value and stops the fade. If
        // nothing is fading, the call changes nothing.
        if (KmAbstractAnimation* fade = runningFade(m_frame->stateItem(index)))
            fade->setCurrentTime(fade->totalDuration());
    }

    KmColor paintedCentre()
    {
        // Each call paints on a new surface, so results of earlier paints cannot show through.
        KmImageSurface surface(20, 20);
        paintScene(&m_scene, &surface);
        return pixelAt(surface, 10, 10);
    }

    KmGraphicsScene m_scene;
    // Set to null by tests that delete the frame themselves, so that TearDown() does not delete it
    // twice.
    KmGraphicsFrameItem* m_frame = nullptr;
};

} // namespace

TEST_F(KmGraphicsFrameItemTest, DefaultsOfANewFrameItem)
{
    EXPECT_EQ(m_frame->name(), KmString("frameitem"));
    EXPECT_EQ(m_frame->stateFlags(), KmGraphicsFrameItem::StretchCenter | KmGraphicsFrameItem::RepaintOnStateChange);
    EXPECT_EQ(m_frame->fillColor(), KmColor(0, 0, 0, 0));
    // Bit i of the mask stands for state i. 0x2 is bit 1, the hover state, so by default hover
    // fades and the other states switch at once.
    EXPECT_EQ(m_frame->fadeMask(), 0x2);
    EXPECT_EQ(m_frame->margins(), KmMargins());
    // Child items are made when a state first gets an image, so a new frame has none.
    for (int i = 0; i < KmGraphicsFrameItem::StateCount; ++i)
        EXPECT_EQ(m_frame->stateItem(i), nullptr) << i;
    EXPECT_EQ(KmGraphicsFrameItem::staticMetaObject()->tag(), kmTag("KGFM"));
}

class KmGraphicsFrameItemStateChildTest : public KmGraphicsFrameItemTest,
                                          public ::testing::WithParamInterface<int> {
};

TEST_P(KmGraphicsFrameItemStateChildTest, ChildIsMadeOnFirstUseAndFillsTheFrame)
{
    const int index = GetParam();
    // Margins are set before the child exists, to show that a child made later still takes them
    // over.
    m_frame->setMargins(3, 1, 4, 2);
    m_frame->setStateImage(index, "dll:///test/frame_hover.png");
    KmGraphicsMarginsPixmapItem* child = m_frame->stateItem(index);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentItem(), m_frame);
    // The state index is the z value, so a higher state covers the lower ones when several are
    // visible.
    EXPECT_EQ(child->zValue(), double(index));
    // With no state switched on, a new child is hidden unless it belongs to the normal state.
    EXPECT_EQ(child->isVisible(), index == KmGraphicsFrameItem::NormalState);
    EXPECT_EQ(child->margins(), KmMargins(3, 1, 4, 2));
    EXPECT_TRUE(child->drawCenter());
    EXPECT_EQ(child->geometry(), KmRectF(0, 0, 20, 20));

    // It follows the frame and keeps its margins in step with it.
    m_frame->setGeometry(KmRectF(5, 5, 30, 12));
    // The child's geometry is relative to the frame: moving the frame to (5, 5) leaves the child
    // at (0, 0) and only the size follows.
    EXPECT_EQ(child->geometry(), KmRectF(0, 0, 30, 12));
    m_frame->setMargins(15, 0, 15, 0);
    EXPECT_EQ(child->margins(), KmMargins(15, 0, 15, 0));
    // The frame's stretch flag is handed on to existing children as their drawCenter setting.
    m_frame->setStretchCenter(false);
    EXPECT_FALSE(child->drawCenter());

    // A second image reuses the child.
    m_frame->setStateImage(index, "dll:///test/frame_pressed.png");
    EXPECT_EQ(m_frame->stateItem(index), child);
}

// Range leaves out its end, so the indexes are 0 to 5, including the one that setAllImages() does
// not use.
INSTANTIATE_TEST_SUITE_P(AllStates, KmGraphicsFrameItemStateChildTest, ::testing::Range(0, 6));

TEST_F(KmGraphicsFrameItemTest, IndexOutsideTheStatesIsRefused)
{
    coretest::DebugCapture capture;
    // 6 is the first index past the last state and -1 the one before the first. Each call logs one
    // message and creates no child.
    m_frame->setStateImage(6, "dll:///test/frame_hover.png");
    m_frame->setStateImage(-1, "dll:///test/frame_hover.png");
    EXPECT_EQ(capture.count(), 2);
    EXPECT_TRUE(m_frame->childItems().empty());
}

TEST_F(KmGraphicsFrameItemTest, NewImageKeepsTheChildsVisibility)
{
    setAllImages();
    m_frame->setPressed(true);
    ASSERT_TRUE(m_frame->stateItem(KmGraphicsFrameItem::PressedState)->isVisible());
    // The image is replaced while its state is on. The child must stay visible, as no state change
    // follows that would show it again.
    m_frame->setStateImage(KmGraphicsFrameItem::PressedState, "dll:///test/frame_focus.png");
    EXPECT_TRUE(m_frame->stateItem(KmGraphicsFrameItem::PressedState)->isVisible());
    EXPECT_EQ(paintedCentre(), kFocus);
}

TEST_F(KmGraphicsFrameItemTest, PressedImageCoversHoverAndReleaseShowsHoverAgain)
{
    setAllImages();
    EXPECT_EQ(paintedCentre(), kNormal);

    m_frame->setHovered(true);
    // Hover is the one state that fades by default. Its fade has to be run out before the pixel
    // shows the pure hover colour.
    finishFade(KmGraphicsFrameItem::HoverState);
    EXPECT_EQ(paintedCentre(), kHover);

    // The hover child stays visible under the pressed one, which has the higher z. That is why the
    // release brings hover back without a new fade.
    m_frame->setPressed(true);
    EXPECT_EQ(paintedCentre(), kPressed);

    // The pressed image goes at once; the pointer is still over the widget.
    m_frame->setPressed(false);
    EXPECT_FALSE(m_frame->stateItem(KmGraphicsFrameItem::PressedState)->isVisible());
    EXPECT_EQ(paintedCentre(), kHover);
}

TEST_F(KmGraphicsFrameItemTest, FocusCoversPressedAndDisabledCoversAll)
{
    setAllImages();
    m_frame->setPressed(true);
    // Both states are on, and focus (z 3) covers pressed (z 2). Disabled (z 4) then covers both.
    m_frame->setFocused(true);
    EXPECT_EQ(paintedCentre(), kFocus);
    m_frame->setDisabled(true);
    EXPECT_EQ(paintedCentre(), kDisabled);
    m_frame->setDisabled(false);
    // Pressed was never switched off, so its image shows again once the states above it are gone.
    m_frame->setFocused(false);
    EXPECT_EQ(paintedCentre(), kPressed);
}

TEST_F(KmGraphicsFrameItemTest, SettingAStateTwiceChangesNothing)
{
    setAllImages();
    m_frame->setHovered(true);
    KmAbstractAnimation* fade = runningFade(m_frame->stateItem(KmGraphicsFrameItem::HoverState));
    ASSERT_NE(fade, nullptr);
    // 75 of 150 ms is a point that a restarted fade would not be at: it would begin again from 0.
    fade->setCurrentTime(75);
    m_frame->setHovered(true);
    // The running fade was not restarted.
    EXPECT_EQ(runningFade(m_frame->stateItem(KmGraphicsFrameItem::HoverState)), fade);
    EXPECT_EQ(fade->currentTime(), 75);
}

struct FadeCase {
    const char* name;
    bool on;
    int time;
    // The opacity expected at `time` milliseconds into the fade. `on` selects the fade in,
    // otherwise the fade out is tested.
    double opacity;
};

// Without this, GoogleTest would print the parameter as raw bytes in its messages.
void PrintTo(const FadeCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsFrameItemFadeTest : public KmGraphicsFrameItemTest, public ::testing::WithParamInterface<FadeCase> {
};

TEST_P(KmGraphicsFrameItemFadeTest, HoverFadesAtTheEasedOpacity)
{
    const FadeCase& c = GetParam();
    // No normal image: the hover image alone shows its opacity as the pixel's alpha.
    m_frame->setStateImage(KmGraphicsFrameItem::HoverState, "dll:///test/frame_hover.png");
    KmGraphicsMarginsPixmapItem* hover = m_frame->stateItem(KmGraphicsFrameItem::HoverState);
    // A fade out needs a hover that is fully shown, so the fade in is run to its end first.
    if (!c.on) {
        m_frame->setHovered(true);
        finishFade(KmGraphicsFrameItem::HoverState);
    }
    m_frame->setHovered(c.on);
    // The child is visible from the start of the fade in, though its opacity is still 0.
    EXPECT_TRUE(hover->isVisible());
    KmAbstractAnimation* fade = runningFade(hover);
    ASSERT_NE(fade, nullptr);
    // Fading in takes 150 ms and fading out 380 ms.
    EXPECT_EQ(fade->duration(), c.on ? 150 : 380);
    fade->setCurrentTime(c.time);
    EXPECT_NEAR(hover->opacity(), c.opacity, 1e-9);

    const KmColor pixel = paintedCentre();
    // Over a clear surface the pixel's alpha is the opacity times 255. At 30 ms the opacity is
    // 0.08, which gives about 20.
    EXPECT_NEAR(pixel.alpha(), 255 * c.opacity, 2.0);
    // At very low alpha, 8-bit rounding distorts the colour too much to compare it, so only the
    // alpha is checked there.
    if (c.opacity > 0.1) {
        EXPECT_TRUE(isNear(pixel, KmColor(kHover.red(), kHover.green(), kHover.blue(), pixel.alpha()), 3));
    }
    // The fade ends at its end value, stopped; the child stays visible even when faded out.
    fade->setCurrentTime(c.on ? 150 : 380);
    EXPECT_EQ(hover->opacity(), c.on ? 1.0 : 0.0);
    EXPECT_EQ(runningFade(hover), nullptr);
    EXPECT_TRUE(hover->isVisible());
}

// The points lie on both halves of the curve and at its ends. For OutAt95, 95 / 380 is 0.25, the
// curve gives 0.125 and the opacity is 0.875.
INSTANTIATE_TEST_SUITE_P(
    Times, KmGraphicsFrameItemFadeTest,
    ::testing::Values(FadeCase{"InAtStart", true, 0, 0.0}, FadeCase{"InAt30", true, 30, inOutQuad(30 / 150.0)},
                      FadeCase{"InAtHalf", true, 75, 0.5}, FadeCase{"InAt120", true, 120, inOutQuad(120 / 150.0)},
                      FadeCase{"OutAtStart", false, 0, 1.0}, FadeCase{"OutAt95", false, 95, 1 - inOutQuad(95 / 380.0)},
                      FadeCase{"OutAtHalf", false, 190, 0.5},
                      FadeCase{"OutAt300", false, 300, 1 - inOutQuad(300 / 380.0)}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

TEST_F(KmGraphicsFrameItemTest, HoverOffDuringTheFadeInFadesOutFromFullOpacity)
{
    setAllImages();
    KmGraphicsMarginsPixmapItem* hover = m_frame->stateItem(KmGraphicsFrameItem::HoverState);
    m_frame->setHovered(true);
    KmAbstractAnimation* fadeIn = runningFade(hover);
    ASSERT_NE(fadeIn, nullptr);
    // 60 / 150 is 0.4, where the curve gives 0.32, so the fade in is clearly unfinished.
    fadeIn->setCurrentTime(60);
    ASSERT_LT(hover->opacity(), 0.5);

    KmWeakPtr<KmAbstractAnimation> fadeInAlive(fadeIn);
    m_frame->setHovered(false);
    // The fade-in is stopped (and on its way to deletion); a new one runs out from 1.
    if (fadeInAlive) {
        EXPECT_EQ(fadeIn->state(), KmAbstractAnimation::Stopped);
    }
    KmAbstractAnimation* fadeOut = runningFade(hover);
    ASSERT_NE(fadeOut, nullptr);
    EXPECT_NE(fadeOut, fadeIn);
    EXPECT_EQ(fadeOut->duration(), 380);
    // The opacity jumps from 0.32 to 1, since the fade out always starts at full opacity and not
    // at the value reached.
    EXPECT_EQ(hover->opacity(), 1.0);
}

TEST_F(KmGraphicsFrameItemTest, StatesWithoutFadeSwitchAtOnce)
{
    setAllImages();
    m_frame->setFadeMask(0);
    m_frame->setHovered(true);
    KmGraphicsMarginsPixmapItem* hover = m_frame->stateItem(KmGraphicsFrameItem::HoverState);
    EXPECT_EQ(runningFade(hover), nullptr);
    EXPECT_TRUE(hover->isVisible());
    EXPECT_EQ(hover->opacity(), 1.0);
    m_frame->setHovered(false);
    // Without a fade the child is hidden outright. After a fade out it stays visible with opacity
    // 0.
    EXPECT_FALSE(hover->isVisible());

    // And the pressed image fades when its bit is set.
    m_frame->setFadeMask(1u << KmGraphicsFrameItem::PressedState);
    m_frame->setPressed(true);
    EXPECT_NE(runningFade(m_frame->stateItem(KmGraphicsFrameItem::PressedState)), nullptr);
}

TEST_F(KmGraphicsFrameItemTest, ChildDeletedDuringItsFadeIsNotWrittenTo)
{
    setAllImages();
    m_frame->setHovered(true);
    KmGraphicsMarginsPixmapItem* hover = m_frame->stateItem(KmGraphicsFrameItem::HoverState);
    KmAbstractAnimation* fade = runningFade(hover);
    ASSERT_NE(fade, nullptr);
    KmWeakPtr<KmAbstractAnimation> fadeAlive(fade);
    // The child is deleted behind the frame's back. The frame must notice, since stateItem() has
    // to return null afterwards.
    delete hover;
    EXPECT_EQ(m_frame->stateItem(KmGraphicsFrameItem::HoverState), nullptr);
    // The fade may be gone already or may still wait for its deletion. If it is left, moving it
    // must not write to the deleted child.
    if (fadeAlive) {
        EXPECT_EQ(fade->state(), KmAbstractAnimation::Stopped);
        fade->setCurrentTime(100);
    }
    // State changes of a state without a child do nothing.
    m_frame->setHovered(false);
    m_frame->setHovered(true);
    EXPECT_EQ(paintedCentre(), kNormal);
}

TEST_F(KmGraphicsFrameItemTest, ImageThatDoesNotResolveLeavesAChildThatNeverShows)
{
    setAllImages();
    // This replaces a valid image, so the child exists already and is kept with an empty pixmap.
    m_frame->setStateImage(KmGraphicsFrameItem::PressedState, "dll:///test/no_such.png");
    KmGraphicsMarginsPixmapItem* pressed = m_frame->stateItem(KmGraphicsFrameItem::PressedState);
    ASSERT_NE(pressed, nullptr);
    EXPECT_TRUE(pressed->pixmap().isNull());
    m_frame->setPressed(true);
    // The state itself is on, but a child without an image is not shown, so the normal image below
    // stays uncovered.
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_TRUE(m_frame->isPressed());
    EXPECT_EQ(paintedCentre(), kNormal);
}

TEST_F(KmGraphicsFrameItemTest, FillColourIsPaintedUnderTheImagesOnlyWhenNotTransparent)
{
    m_frame->setGeometry(KmRectF(2.4, 2.6, 10.2, 10.4));
    KmImageSurface surface(20, 20);
    paintScene(&m_scene, &surface);
    EXPECT_TRUE(isTransparent(surface, KmRect(0, 0, 20, 20)));

    // (2.4, 2.6) rounds to (2, 3) and 10.2 x 10.4 to 10 x 10: whole pixels, no soft edges.
    m_frame->setFillColor(KmColor(85, 85, 85, 255));
    KmImageSurface filled(20, 20);
    paintScene(&m_scene, &filled);
    // The filled pixels run from column 2 to 2 + 10 - 1 = 11 and from row 3 to 3 + 10 - 1 = 12.
    // This checks the first and the last one.
    EXPECT_EQ(pixelAt(filled, 2, 3), KmColor(85, 85, 85, 255));
    EXPECT_EQ(pixelAt(filled, 11, 12), KmColor(85, 85, 85, 255));
    // These four pixels each lie one step outside a different side: left, top, right and bottom.
    // All must be fully clear.
    EXPECT_EQ(pixelAt(filled, 1, 3).alpha(), 0);
    EXPECT_EQ(pixelAt(filled, 2, 2).alpha(), 0);
    EXPECT_EQ(pixelAt(filled, 12, 12).alpha(), 0);
    EXPECT_EQ(pixelAt(filled, 11, 13).alpha(), 0);
}

TEST_F(KmGraphicsFrameItemTest, ImagesAreDrawnOverTheFill)
{
    m_frame->setFillColor(KmColor(85, 85, 85, 255));
    setAllImages();
    EXPECT_EQ(paintedCentre(), kNormal);
}

struct CurrentImageCase {
    const char* name;
    // The state flags that are switched on, combined with bitwise or.
    std::uint8_t flags;
    // When false, the hover image gets a key that does not resolve, so the rule must skip it.
    // validDisabled does the same for the disabled image.
    bool validHover;
    bool validDisabled;
    int expected; // state index of the expected image, -1 for none
};

void PrintTo(const CurrentImageCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmGraphicsFrameItemCurrentImageTest : public KmGraphicsFrameItemTest,
                                            public ::testing::WithParamInterface<CurrentImageCase> {
};

TEST_P(KmGraphicsFrameItemCurrentImageTest, PicksTheFirstMatchingRule)
{
    const CurrentImageCase& c = GetParam();
    const char* keys[] = {"dll:///test/frame_normal.png", "dll:///test/frame_hover.png",
                          "dll:///test/frame_pressed.png", "dll:///test/frame_focus.png",
                          "dll:///test/frame_disabled.png"};
    for (int i = 0; i < 5; ++i) {
        // Index 1 is hover and index 4 is disabled, the two images that a case can make invalid.
        const bool invalid = (i == 1 && !c.validHover) || (i == 4 && !c.validDisabled);
        m_frame->setStateImage(i, invalid ? "dll:///test/no_such.png" : keys[i]);
    }
    m_frame->setDisabled(c.flags & KmGraphicsFrameItem::Disabled);
    m_frame->setHovered(c.flags & KmGraphicsFrameItem::Hovered);
    m_frame->setPressed(c.flags & KmGraphicsFrameItem::Pressed);
    m_frame->setFocused(c.flags & KmGraphicsFrameItem::Focused);
    const KmImage current = m_frame->currentImage();
    ASSERT_FALSE(current.isNull());
    // Images are compared by id, so the result must be the very image held by the expected state,
    // not one that looks the same.
    EXPECT_EQ(current.id(), m_frame->stateImage(c.expected).id());
}

// The order of these rules is not the painting order: with focus and pressed both on, the current
// image is the pressed one, while the focus child has the higher z and is painted on top.
INSTANTIATE_TEST_SUITE_P(
    Rules, KmGraphicsFrameItemCurrentImageTest,
    ::testing::Values(
        CurrentImageCase{"Normal", 0, true, true, 0}, CurrentImageCase{"Hovered", KmGraphicsFrameItem::Hovered, true, true, 1},
        CurrentImageCase{"HoveredWithoutHoverImage", KmGraphicsFrameItem::Hovered, false, true, 0},
        CurrentImageCase{"PressedOverHover", KmGraphicsFrameItem::Hovered | KmGraphicsFrameItem::Pressed, true, true, 2},
        CurrentImageCase{"PressedOverFocus", KmGraphicsFrameItem::Focused | KmGraphicsFrameItem::Pressed, true, true, 2},
        CurrentImageCase{"FocusOverHover", KmGraphicsFrameItem::Focused | KmGraphicsFrameItem::Hovered, true, true, 3},
        CurrentImageCase{"DisabledOverAll", 0x0F, true, true, 4},
        CurrentImageCase{"DisabledWithoutImage", KmGraphicsFrameItem::Disabled | KmGraphicsFrameItem::Focused, true,
                         false, 3}),
    [](const ::testing::TestParamInfo<CurrentImageCase>& info) { return std::string(info.param.name); });

TEST_F(KmGraphicsFrameItemTest, AnimatedNormalImageRunsOnTheTicker)
{
    KmFrameTicker* ticker = KmFrameTicker::instance();
    m_frame->setStateImage(KmGraphicsFrameItem::NormalState, "dll:///test/frame_animated.gif");
    KmImage image = m_frame->stateImage(KmGraphicsFrameItem::NormalState);
    ASSERT_EQ(image.frameCount(), 3);
    // The image is put back on its first frame and then set again, so that the schedule starts
    // with that frame's delay. The local copy shares its active frame with the item's image, as
    // the checks below rely on.
    image.setActiveFrame(0);
    m_frame->setStateImage(KmGraphicsFrameItem::NormalState, image);
    EXPECT_TRUE(ticker->isScheduled(m_frame));
    EXPECT_EQ(ticker->remaining(m_frame), 100);
    EXPECT_EQ(paintedCentre(), KmColor(255, 0, 0, 255));

    // Due after 100 ms: the second frame (green), shown for 200 ms.
    ticker->tick();
    EXPECT_EQ(image.activeFrame(), 1);
    EXPECT_EQ(ticker->remaining(m_frame), 200);
    EXPECT_EQ(paintedCentre(), KmColor(0, 255, 0, 255));

    // A still hover image becomes the current image: the animation stops while hovered.
    m_frame->setStateImage(KmGraphicsFrameItem::HoverState, "dll:///test/frame_hover.png");
    m_frame->setHovered(true);
    EXPECT_FALSE(ticker->isScheduled(m_frame));
    m_frame->setHovered(false);
    EXPECT_TRUE(ticker->isScheduled(m_frame));
    // After the pause the second frame gets its full 200 ms again.
    EXPECT_EQ(ticker->remaining(m_frame), 200);

    // A deleted frame must leave the ticker, which would otherwise call a dead item later.
    delete m_frame;
    m_frame = nullptr;
    EXPECT_EQ(ticker->count(), 0);
}

TEST_F(KmGraphicsFrameItemTest, AdvanceFrameWrapsAround)
{
    m_frame->setStateImage(KmGraphicsFrameItem::NormalState, "dll:///test/frame_animated.gif");
    KmImage image = m_frame->currentImage();
    // Frame 2 is the last of three, so the next step has to go back to frame 0 and take that
    // frame's delay of 100 ms.
    image.setActiveFrame(2);
    m_frame->advanceFrame();
    EXPECT_EQ(image.activeFrame(), 0);
    EXPECT_EQ(KmFrameTicker::instance()->remaining(m_frame), 100);
}

TEST_F(KmGraphicsFrameItemTest, StillImagesNeverJoinTheTicker)
{
    setAllImages();
    // Changing states makes other images current, and none of them has more than one frame to
    // schedule.
    m_frame->setHovered(true);
    m_frame->setPressed(true);
    EXPECT_FALSE(KmFrameTicker::instance()->isScheduled(m_frame));
}

// The fade as the running program sees it: started by the state change, moved on by the
// animation clock every 16 ms, and gone after its end.
TEST_F(KmGraphicsFrameItemTest, AnimationClockRunsTheHoverFadeToItsEnd)
{
    setAllImages();
    KmAnimationTimer* clock = KmAnimationTimer::instance();
    ASSERT_NE(clock, nullptr);
    // With consistent timing each driver tick counts as 16 ms whatever the real time, so the
    // opacities below can be computed exactly.
    clock->setConsistentTiming(true);
    KmGraphicsMarginsPixmapItem* hover = m_frame->stateItem(KmGraphicsFrameItem::HoverState);
    m_frame->setHovered(true);
    KmAbstractAnimation* fade = runningFade(hover);
    ASSERT_NE(fade, nullptr);
    KmWeakPtr<KmAbstractAnimation> fadeAlive(fade);
    // Called after the fade has started and before the first driver tick, so that the clock has
    // the fade when it begins to count.
    clock->startStopTick();
    for (int tick = 1; tick <= 5; ++tick) {
        clock->driverTick();
        // Tick 5 stands at 80 ms: 80 / 150 is 0.533, and the curve gives an opacity of about
        // 0.564.
        EXPECT_NEAR(hover->opacity(), inOutQuad(16.0 * tick / 150), 1e-9) << "tick " << tick;
    }
    // Nine ticks make 144 ms, short of the end. The tenth reaches 160 ms, past the duration of
    // 150, and ends the fade at exactly 1.
    for (int tick = 6; tick <= 10; ++tick)
        clock->driverTick();
    EXPECT_EQ(hover->opacity(), 1.0);
    EXPECT_EQ(runningFade(hover), nullptr);
    // The finished fade is deleted through the deferred queue, so the weak pointer turns null only
    // after the flush.
    KmDeferredDelete::instance()->flush();
    EXPECT_FALSE(fadeAlive);
    EXPECT_TRUE(hover->animations().empty());
    // The clock is shared by all tests, so its timing mode is put back.
    clock->setConsistentTiming(false);
}

TEST_F(KmGraphicsFrameItemTest, FrameDeletedDuringAFadeStopsIt)
{
    setAllImages();
    KmAnimationTimer* clock = KmAnimationTimer::instance();
    ASSERT_NE(clock, nullptr);
    clock->setConsistentTiming(true);
    m_frame->setHovered(true);
    KmWeakPtr<KmAbstractAnimation> fade(runningFade(m_frame->stateItem(KmGraphicsFrameItem::HoverState)));
    ASSERT_TRUE(fade);
    clock->startStopTick();
    // One tick puts the fade under way, so the frame is deleted in the middle of it and not before
    // it has moved.
    clock->driverTick();
    delete m_frame;
    m_frame = nullptr;
    if (fade) {
        EXPECT_EQ(fade->state(), KmAbstractAnimation::Stopped);
    }
    // The clock has nothing left to move and writes nowhere.
    clock->driverTick();
    clock->startStopTick();
    EXPECT_TRUE(clock->animations().empty());
    KmDeferredDelete::instance()->flush();
    // By now the fade object itself must be gone, not merely stopped.
    EXPECT_FALSE(fade);
    clock->setConsistentTiming(false);
}
