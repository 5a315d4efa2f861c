/*
 * Drives a check box inside a small off-window scene and checks when it toggles, which mark it
 * paints and that its own toggle handler may destroy it. Mouse and key events go in through
 * EventScene; toggles come back through the box's event signals into a recorder on the test's
 * stack. The painting cases bypass input: they set the state flags directly, paint the scene to a
 * surface and compare it pixel by pixel with the expected image. The last case puts the box on
 * guarded memory, so that the code running after the handler is tested too.
 */
#include "gui/widgets/KmCheckBox.h"

#include <ostream>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmImage.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "tests/support/GuardedHeap.h"

using namespace widgettest;

namespace {

// Records every KmCheckBoxEvent a box sends.
class ToggleRecorder : public KmSlotReceiver {
public:
    void onToggled(KmGraphicsItem* sender, KmCheckBoxEvent* event)
    {
        // One entry goes into each vector per event, so the same index in all three describes the
        // same toggle.
        senders.push_back(sender);
        states.push_back(event->state());
        checked.push_back(event->isChecked());
    }
    std::vector<KmGraphicsItem*> senders;
    std::vector<int> states;
    std::vector<bool> checked;
};

class KmCheckBoxTest : public WidgetTest {
protected:
    // A box with a text at (10, 10) of the scene, its toggles recorded.
    KmCheckBox* makeBox(KmGraphicsScene* scene, ToggleRecorder* recorder)
    {
        KmCheckBox* box = new KmCheckBox;
        scene->addItem(box);
        box->setPos(10, 10);
        box->setText(KmString("Remember"));
        // With a null recorder nothing is connected, and the test sees the box only through its
        // own state.
        if (recorder)
            box->eventSignals()->connect(recorder, &ToggleRecorder::onToggled);
        // The test that asked for the box deletes it at its end, while the recorder and the scene
        // still exist.
        return box;
    }
};

// A point on the box's mark, in scene coordinates.
KmPointF onMark(KmCheckBox* box)
{
    // The mark's geometry is in the coordinates of the content item, so its centre is mapped first
    // to the box and then to the scene.
    const KmRectF mark = box->icon()->geometry();
    return box->mapToScene(
        box->content()->mapToParent(KmPointF(mark.x() + mark.width() / 2, mark.y() + mark.height() / 2)));
}

} // namespace

TEST_F(KmCheckBoxTest, ClickTogglesOnceWithOneEvent)
{
    EventScene events(200, 60);
    ToggleRecorder recorder;
    KmCheckBox* box = makeBox(events.scene(), &recorder);
    const KmPointF at = onMark(box);
    events.move(int(at.x()), int(at.y()));
    events.click(int(at.x()), int(at.y()));
    EXPECT_TRUE(box->isChecked());
    // This has to be an ASSERT: senders[0] is read below and exists only if an event arrived.
    ASSERT_EQ(recorder.states, std::vector<int>{1});
    EXPECT_EQ(recorder.checked, std::vector<bool>{true});
    EXPECT_EQ(recorder.senders[0], box);

    events.click(int(at.x()), int(at.y()));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(recorder.states, (std::vector<int>{1, 0}));
    EXPECT_EQ(recorder.checked, (std::vector<bool>{true, false}));
    delete box;
}

TEST_F(KmCheckBoxTest, SetCheckedToTheSameStateSendsNothing)
{
    EventScene events(200, 60);
    ToggleRecorder recorder;
    KmCheckBox* box = makeBox(events.scene(), &recorder);
    // A new box is already unchecked, so even this first call changes nothing and must stay
    // silent.
    box->setChecked(false);
    EXPECT_TRUE(recorder.states.empty());
    box->setChecked(true);
    box->setChecked(true);
    EXPECT_EQ(recorder.states, std::vector<int>{1});
    box->setChecked(false);
    box->setChecked(false);
    EXPECT_EQ(recorder.states, (std::vector<int>{1, 0}));
    delete box;
}

TEST_F(KmCheckBoxTest, StateChangesNeverMoveOrResizeTheBox)
{
    EventScene events(200, 60);
    KmCheckBox* box = makeBox(events.scene(), nullptr);
    const KmRectF initial = box->geometry();
    const KmRectF text = box->label()->geometry();
    // The box must be wider than mark and label together before its size is worth comparing.
    ASSERT_GT(initial.width(), box->icon()->width() + box->label()->width());
    const KmPointF at = onMark(box);

    events.move(int(at.x()), int(at.y()));
    EXPECT_EQ(box->geometry(), initial) << "after the first hover";
    events.press(int(at.x()), int(at.y()));
    EXPECT_EQ(box->geometry(), initial) << "while pressed";
    events.release(int(at.x()), int(at.y()));
    // Without the focus the next comparison would say nothing about the focused state, so the test
    // stops here.
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(box->geometry(), initial) << "with the focus";
    // This point is near the far corner of the 200 by 60 scene, away from the mark, to end the
    // hover.
    events.move(190, 55);
    EXPECT_EQ(box->geometry(), initial) << "after the hover";
    EXPECT_EQ(box->label()->geometry(), text);
    delete box;
}

TEST_F(KmCheckBoxTest, TakesTheFocusAndSpaceTogglesIt)
{
    EventScene events(200, 60);
    ToggleRecorder recorder;
    KmCheckBox* box = makeBox(events.scene(), &recorder);
    EXPECT_TRUE(box->testFlag(KmGraphicsItem::Focusable));
    EXPECT_TRUE(box->focusPolicy() & KmGraphicsItem::TabFocus);
    // Tab, as the view takes it, reaches the box.
    KmKeyDownEvent tab(VK_TAB, 0x000F0001);
    events.view()->sendEvent(&tab);
    ASSERT_EQ(events.scene()->focusItem(), box);

    // The low word is a repeat count of 1 and bits 16 to 23 hold the scan code 0x39; bit 30 is
    // clear, which makes this a first press.
    KmKeyDownEvent space(VK_SPACE, 0x00390001);
    events.view()->sendEvent(&space);
    EXPECT_TRUE(box->isChecked());
    // A repeat of the held key (bit 30) is not another toggle.
    KmKeyDownEvent repeat(VK_SPACE, 0x40390001);
    events.view()->sendEvent(&repeat);
    EXPECT_TRUE(box->isChecked());
    // Had the repeat toggled as well, the states would read 1, 0 and the box would be unchecked
    // again.
    EXPECT_EQ(recorder.states, std::vector<int>{1});
    delete box;
}

namespace {

struct MarkCase {
    const char* label;
    bool checked;
    bool hovered;
    bool pressed;
    bool focused;
    const char* key;
};

// GoogleTest finds this overload by argument lookup and prints the row with it instead of dumping
// its bytes.
void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.label << " -> " << c.key;
}

// Pressed or focused selects the pressdown image, even when the box is hovered too; the hover
// image shows only when neither is set. For example, "on pressed" has all three flags set and
// still expects the pressdown image.
const MarkCase kMarks[] = {
    {"off", false, false, false, false, "kmgui:checkbox_default_normal.png"},
    {"off hovered", false, true, false, false, "kmgui:checkbox_default_hover.png"},
    {"off pressed", false, true, true, false, "kmgui:checkbox_default_pressdown.png"},
    {"off focused", false, false, false, true, "kmgui:checkbox_default_pressdown.png"},
    {"on", true, false, false, false, "kmgui:checkbox_selected_normal.png"},
    {"on hovered", true, true, false, false, "kmgui:checkbox_selected_hover.png"},
    {"on pressed", true, true, true, true, "kmgui:checkbox_selected_pressdown.png"},
    {"on focused", true, false, false, true, "kmgui:checkbox_selected_pressdown.png"},
};

class KmCheckBoxMarkTest : public KmCheckBoxTest, public ::testing::WithParamInterface<MarkCase> {};

} // namespace

TEST_P(KmCheckBoxMarkTest, PaintsTheMarkOfItsState)
{
    const MarkCase& c = GetParam();
    EventScene events(200, 60);
    KmCheckBox* box = makeBox(events.scene(), nullptr);
    box->setChecked(c.checked);
    // The states the handler would set, set on the background directly, then the mark asked
    // for as the handler asks.
    KmGraphicsFrameItem* frame = box->background();
    frame->setHovered(c.hovered);
    frame->setPressed(c.pressed);
    frame->setFocused(c.focused);
    box->updateIcon();

    const KmImage expected{KmString(c.key)};
    // An image that failed to load would leave the pixel loops with nothing to compare.
    ASSERT_FALSE(expected.isNull());
    KmGraphicsPixmapItem* mark = box->icon();
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->width(), expected.width());
    KmImageSurface surface(200, 60);
    paintScene(events.scene(), &surface);
    // The mark's position is relative to the content item, so it takes the same two mappings as in
    // onMark.
    const KmPointF origin = box->mapToScene(box->content()->mapToParent(mark->pos()));
    int opaque = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const KmColor want = pixelAt(expected.bitmap(), x, y);
            // Counts the fully opaque pixels, where the painted colour comes from the mark alone
            // and not from what lies behind it.
            opaque += want.alpha() == 255;
            ASSERT_TRUE(isNear(pixelAt(surface, int(origin.x()) + x, int(origin.y()) + y), want, 2))
                << c.label << " at " << x << ", " << y;
        }
    }
    // A fully transparent image could match a surface on which no mark was painted, so at least
    // one opaque pixel is required.
    EXPECT_GT(opaque, 0);
    delete box;
}

INSTANTIATE_TEST_SUITE_P(States, KmCheckBoxMarkTest, ::testing::ValuesIn(kMarks));

TEST_F(KmCheckBoxTest, MarksOfDifferentStatesLookDifferent)
{
    // The table above tells states apart only if their images differ.
    const char* keys[] = {"kmgui:checkbox_default_normal.png",    "kmgui:checkbox_default_hover.png",
                          "kmgui:checkbox_default_pressdown.png", "kmgui:checkbox_selected_normal.png",
                          "kmgui:checkbox_selected_hover.png",    "kmgui:checkbox_selected_pressdown.png"};
    for (const char* a : keys) {
        for (const char* b : keys) {
            // Comparing the pointers is enough, as both come from the same array and are equal
            // only for the same element.
            if (a == b)
                continue;
            const KmImage one{KmString(a)};
            const KmImage other{KmString(b)};
            // Different sizes already settle it, and the loops are then skipped, so no pixel is
            // read outside the smaller image.
            bool differ = one.width() != other.width() || one.height() != other.height();
            for (int y = 0; !differ && y < one.height(); ++y) {
                for (int x = 0; !differ && x < one.width(); ++x)
                    differ = !isNear(pixelAt(one.bitmap(), x, y), pixelAt(other.bitmap(), x, y), 2);
            }
            EXPECT_TRUE(differ) << a << " and " << b;
        }
    }
}

namespace {

// A box on pages of its own: a use after its deletion crashes the case.
class PoisonedCheckBox : public KmCheckBox {
public:
    static void* operator new(std::size_t size) noexcept { return guardedheap::allocate(size); }
    // The handler deletes the box through a KmGraphicsItem pointer; a virtual destructor is what
    // leads that delete to this operator.
    static void operator delete(void* memory) noexcept { guardedheap::release(memory); }
};

// Deletes the box from inside its own toggle.
class DeletingRecorder : public KmSlotReceiver {
public:
    void onToggled(KmGraphicsItem* sender, KmCheckBoxEvent*)
    {
        ++toggles;
        // The event is still being delivered here, so whatever the box does after this returns
        // runs without a live box.
        delete sender;
    }
    int toggles = 0;
};

} // namespace

TEST_F(KmCheckBoxTest, ToggleHandlerMayDeleteTheBox)
{
    EventScene events(200, 60);
    // The mouse and the keyboard reach the toggle by different routes, and each must survive the
    // deletion. Each round needs a new box, since the handler destroyed the last one.
    for (bool bySpace : {false, true}) {
        KmCheckBox* box = new PoisonedCheckBox;
        events.scene()->addItem(box);
        box->setPos(10, 10);
        box->setText(KmString("Remember"));
        DeletingRecorder recorder;
        box->eventSignals()->connect(&recorder, &DeletingRecorder::onToggled);
        KmWeakPtr<KmCheckBox> alive(box);
        // Taken while the box is alive, because onMark reads it; the click at the end of the round
        // uses the same point after the box is gone.
        const KmPointF at = onMark(box);
        events.move(int(at.x()), int(at.y()));
        if (bySpace) {
            // The key is sent to the view and not to the box, so the box needs the focus first to
            // receive it.
            events.scene()->setFocusItem(box, KmFocusEvent::OtherFocusReason);
            KmKeyDownEvent space(VK_SPACE, 0x00390001);
            events.view()->sendEvent(&space);
        } else {
            events.click(int(at.x()), int(at.y()));
        }
        EXPECT_FALSE(alive) << (bySpace ? "Space" : "click");
        // Exactly one toggle also shows that the handler did not run again for the deleted box.
        EXPECT_EQ(recorder.toggles, 1);
        if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
            deferred->flush();
        // The scene goes on working where the box was.
        events.click(int(at.x()), int(at.y()));
    }
}
