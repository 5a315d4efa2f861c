/*
 * Sends mouse events to a KmWidgetItem and checks what comes of them: the states of its background
 * frame, the signals it gives out, its focus and its answer on dragging the window. In the event
 * tests an EventScene supplies scene and view, makeWidget() puts a skinned widget at a fixed
 * place, and a Recorder connected to the widget's signals notes what arrives. Between the mouse
 * and the frame stands the widget's event handler, which the last tests replace to check that
 * connections and frame stay. A widget made for a scene is deleted while that scene still lives,
 * by the test or by a slot.
 */
#include "gui/widgets/KmWidgetItem.h"

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmWidgetEventHandler.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

using namespace widgettest;

namespace {

// Records the events a widget's signals carry, and can delete the widget from the slot.
class Recorder : public KmSlotReceiver {
public:
    // Notes the event before deleting, so that the entry is there even when the sender goes. A
    // sender deleted here stays in the list as a pointer that may only be compared.
    void onEvent(KmGraphicsItem* sender, KmEvent* event)
    {
        senders.push_back(sender);
        // Copied as text, because the event itself is not kept after the call.
        classes.push_back(std::string(event->metaObject()->name().toUtf8().constData()));
        if (deleteOnEvent) {
            KmGraphicsItem* victim = deleteOnEvent;
            // Cleared before the delete, so that an event arriving during or after it cannot
            // delete the same item twice.
            deleteOnEvent = nullptr;
            delete victim;
        }
    }
    std::vector<KmGraphicsItem*> senders;
    std::vector<std::string> classes;
    // Null means record only.
    KmGraphicsItem* deleteOnEvent = nullptr;
};

class KmWidgetItemTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so that GDI+ is ensured before the images are made.
        WidgetTest::SetUp();
        // One plain colour for each state: blue normal, green hover, red pressed, yellow focus. A
        // single pixel then tells which state image lies on top.
        storeResource("dll:///test/widget_normal.png", solidPng(10, 10, KmColor(0, 0, 255, 255)));
        storeResource("dll:///test/widget_hover.png", solidPng(10, 10, KmColor(0, 255, 0, 255)));
        storeResource("dll:///test/widget_pressed.png", solidPng(10, 10, KmColor(255, 0, 0, 255)));
        storeResource("dll:///test/widget_focus.png", solidPng(10, 10, KmColor(255, 255, 0, 255)));
    }

    // A 40 x 20 widget at (10, 10) with a skin for each state.
    KmWidgetItem* makeWidget(KmGraphicsScene* scene)
    {
        KmWidgetItem* widget = new KmWidgetItem;
        scene->addItem(widget);
        // Covers x from 10 to 50 and y from 10 to 30, so (20, 20) and (30, 20) hit the widget
        // while (80, 40) and (90, 45) miss it.
        widget->setGeometry(KmRectF(10, 10, 40, 20));
        KmGraphicsFrameItem* frame = widget->background();
        frame->setStateImage(KmGraphicsFrameItem::NormalState, "dll:///test/widget_normal.png");
        frame->setStateImage(KmGraphicsFrameItem::HoverState, "dll:///test/widget_hover.png");
        frame->setStateImage(KmGraphicsFrameItem::PressedState, "dll:///test/widget_pressed.png");
        frame->setStateImage(KmGraphicsFrameItem::FocusState, "dll:///test/widget_focus.png");
        return widget;
    }
};

} // namespace

TEST_F(KmWidgetItemTest, NewWidgetIsAFocusableHoverableSkinnedItem)
{
    KmWidgetItem widget;
    const std::uint32_t expected = KmGraphicsItem::Focusable | KmGraphicsItem::AcceptsHover
        | KmGraphicsItem::StopsFocusSearch | KmGraphicsItem::StopsMouseSearch | KmGraphicsItem::ChildrenInsideBounds
        | KmGraphicsItem::HasNoContents | KmWidgetItem::WidgetMarker;
    // Compared as a whole, so a flag too many fails as well as one missing.
    EXPECT_EQ(widget.flags(), expected);
    EXPECT_EQ(widget.focusPolicy(), std::uint32_t(KmGraphicsItem::ClickFocus));
    EXPECT_EQ(widget.acceptedMouseButtons(), 1u);
    // Zero is a decision and not the lack of one: a press on a new widget does not drag the
    // window, even if a widget above it would.
    EXPECT_EQ(widget.windowDrag(), 0);
    EXPECT_EQ(widget.name(), KmString());

    KmGraphicsFrameItem* background = widget.background();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->parentItem(), &widget);
    EXPECT_EQ(background->name(), KmString("background"));
    widget.setGeometry(KmRectF(5, 6, 70, 30));
    // The background fills the widget but is placed in the widget's own coordinates, hence (0, 0)
    // and not (5, 6).
    EXPECT_EQ(background->geometry(), KmRectF(0, 0, 70, 30));

    KmWidgetEventHandler* handler = widget.widgetEventHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->item(), &widget);
    EXPECT_EQ(handler->frameItem(), background);
    KmEventSignalDispatch* signals = widget.eventSignals();
    ASSERT_NE(signals, nullptr);
    // Asking again gives the same dispatcher, so connections made through separate calls end up in
    // one place.
    EXPECT_EQ(widget.eventSignals(), signals);
    EXPECT_EQ(signals->owner(), &widget);

    EXPECT_EQ(KmWidgetItem::staticMetaObject()->tag(), kmTag("WTIM"));
    EXPECT_EQ(KmWidgetItem::staticMetaObject()->base(), KmGraphicsItem::staticMetaObject());
}

TEST_F(KmWidgetItemTest, HoverPressAndFocusBecomeBackgroundStates)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    KmGraphicsFrameItem* frame = widget->background();

    // Starts outside, so that the hover seen next comes from entering and was not there before.
    events.move(80, 40);
    EXPECT_FALSE(frame->isHovered());
    events.move(20, 20);
    EXPECT_TRUE(frame->isHovered());
    events.press(20, 20);
    EXPECT_TRUE(frame->isPressed());
    // Click focus: the widget takes the focus with the press.
    EXPECT_TRUE(widget->hasFocus());
    EXPECT_TRUE(frame->isFocused());
    events.release(20, 20);
    EXPECT_FALSE(frame->isPressed());
    // The release ends the press only; the mouse is still over the widget, so the hover stays.
    EXPECT_TRUE(frame->isHovered());

    events.move(80, 40);
    EXPECT_FALSE(frame->isHovered());
    // Clicking empty space takes the focus away.
    events.click(80, 40);
    EXPECT_FALSE(frame->isFocused());
    delete widget;
}

TEST_F(KmWidgetItemTest, PressedThenReleasedOutsideDropsThePressedLookWithoutAClick)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    Recorder recorder;
    // Only clicks are connected, so an empty list at the end means that no click was made.
    widget->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &recorder, &Recorder::onEvent);

    events.move(20, 20);
    events.press(20, 20);
    events.move(90, 45);
    events.release(90, 45);
    // The release lands outside, yet the widget has to learn of it, or it would go on looking
    // pressed.
    EXPECT_FALSE(widget->background()->isPressed());
    EXPECT_TRUE(recorder.classes.empty());
    delete widget;
}

TEST_F(KmWidgetItemTest, ClickReachesTheWidgetsSignals)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    Recorder recorder;
    widget->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &recorder, &Recorder::onEvent);
    widget->eventSignals()->connect(KmMouseDownEvent::staticMetaObject(), &recorder, &Recorder::onEvent);
    widget->eventSignals()->connect(KmMouseUpEvent::staticMetaObject(), &recorder, &Recorder::onEvent);

    events.move(20, 20);
    events.click(20, 20);
    // The click comes with the release but before the up event, so a slot for the click runs while
    // the up event is still to follow.
    const std::vector<std::string> expected = {"KmMouseDownEvent", "KmMouseClickedEvent", "KmMouseUpEvent"};
    EXPECT_EQ(recorder.classes, expected);
    ASSERT_EQ(recorder.senders.size(), 3u);
    EXPECT_EQ(recorder.senders[1], widget);
    // The slots did not accept the press, so the widget still showed its pressed look.
    EXPECT_FALSE(widget->background()->isPressed());
    delete widget;
}

TEST_F(KmWidgetItemTest, SlotThatDeletesTheWidgetOnClickEndsTheDispatch)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    KmWeakPtr<KmWidgetItem> alive(widget);
    Recorder recorder;
    // The widget is deleted from inside its own signal, so the code that called the slot must
    // notice this before it touches the widget, its handler or its frame again.
    recorder.deleteOnEvent = widget;
    widget->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &recorder, &Recorder::onEvent);

    events.move(20, 20);
    events.click(20, 20);
    EXPECT_FALSE(alive);
    EXPECT_EQ(recorder.classes.size(), 1u);
    // The scene goes on working.
    events.move(30, 20);
    // The same place as before, where the widget used to be: a hover, press or focus still
    // pointing to it would be used here.
    events.click(30, 20);
}

TEST_F(KmWidgetItemTest, DisabledWidgetKeepsItsLookAndIgnoresHoverAndPress)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    KmGraphicsFrameItem* frame = widget->background();
    events.move(20, 20);
    // The hover has to be on before the widget is disabled, or there would be no look to keep.
    ASSERT_TRUE(frame->isHovered());
    widget->setEnabled(false);

    events.move(80, 40);
    // The mouse has left, but the disabled widget no longer follows it and stays in the hover
    // state.
    EXPECT_TRUE(frame->isHovered());
    events.move(20, 20);
    events.press(20, 20);
    EXPECT_FALSE(frame->isPressed());
    events.release(20, 20);
    // No disabled image is shown: a disabled widget looks like its last state.
    EXPECT_FALSE(frame->isDisabled());
    delete widget;
}

TEST_F(KmWidgetItemTest, PressedLookIsPaintedOverTheHoverLook)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    // With no state fading, a pixel painted straight after an event already has its final colour.
    widget->background()->setFadeMask(0);
    events.move(20, 20);
    KmImageSurface hovered(100, 50);
    paintScene(events.scene(), &hovered);
    // The point is the middle of the widget, 10 + 20 and 10 + 10.
    EXPECT_EQ(pixelAt(hovered, 30, 20), KmColor(0, 255, 0, 255));

    events.press(20, 20);
    // A fresh surface for each picture, so that nothing painted earlier shows through.
    KmImageSurface pressed(100, 50);
    paintScene(events.scene(), &pressed);
    // The focus image (z 3) came with the press and covers the pressed one (z 2).
    EXPECT_EQ(pixelAt(pressed, 30, 20), KmColor(255, 255, 0, 255));
    widget->background()->setStateImage(KmGraphicsFrameItem::FocusState, "dll:///test/no_such.png");
    // Hiding the focus item uncovers the pressed image, while the widget itself keeps the focus.
    widget->background()->stateItem(KmGraphicsFrameItem::FocusState)->setVisible(false);
    KmImageSurface pressedOnly(100, 50);
    paintScene(events.scene(), &pressedOnly);
    EXPECT_EQ(pixelAt(pressedOnly, 30, 20), KmColor(255, 0, 0, 255));
    // Outside the widget nothing is drawn.
    EXPECT_EQ(pixelAt(pressedOnly, 5, 5).alpha(), 0);
    events.release(20, 20);
    delete widget;
}

TEST_F(KmWidgetItemTest, BackgroundDeletedElsewhereLeavesAWorkingWidget)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    delete widget->background();
    // The widget has to see that the frame is gone and return null, not a stale pointer. Callers
    // of background() must expect that.
    EXPECT_EQ(widget->background(), nullptr);
    events.move(20, 20);
    events.click(20, 20);
    // Focus belongs to the widget and not to its frame, so it still comes and goes with the
    // clicks.
    EXPECT_TRUE(widget->hasFocus());
    events.move(80, 40);
    events.click(80, 40);
    EXPECT_FALSE(widget->hasFocus());
    delete widget;
}

// The windowDrag values of three nested widgets, outermost first, and the answer expected for the
// innermost. 0 stops the search with no, 1 stops it with yes, and another value passes the
// question up.
struct DragCase {
    const char* name;
    int outer;
    int inner;
    int innerChild;
    bool drags;
};

void PrintTo(const DragCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmWidgetItemDragTest : public KmWidgetItemTest, public ::testing::WithParamInterface<DragCase> {
};

TEST_P(KmWidgetItemDragTest, FirstWidgetWithZeroOrOneDecides)
{
    const DragCase& c = GetParam();
    // outer widget > plain item > inner widget > plain item (where the press lands)
    KmWidgetItem outer;
    outer.setWindowDrag(c.outer);
    // The items below outer are its descendants and go with it at the end of the test.
    KmGraphicsItem* plain = new KmGraphicsItem(&outer);
    KmWidgetItem* inner = new KmWidgetItem(plain);
    inner->setWindowDrag(c.inner);
    KmGraphicsItem* leaf = new KmGraphicsItem(inner);
    KmWidgetItem* innerChild = new KmWidgetItem(leaf);
    innerChild->setWindowDrag(c.innerChild);
    // Take 1, 7, -1: innerChild has -1 and defers, the plain leaf is passed over, inner has 7 and
    // defers too, the next plain item is passed over, and outer's 1 gives true.
    EXPECT_EQ(KmWidgetItem::dragsWindow(innerChild), c.drags);
    // A plain item defers to the widgets above it.
    EXPECT_EQ(KmWidgetItem::dragsWindow(plain), c.outer == 1);
}

// Covers each way the search can end: at the widget itself, further up past plain items, or at the
// top with no decision, which counts as no. In the last case 5 defers and inner's 0 settles it
// before outer's 1 is reached.
INSTANTIATE_TEST_SUITE_P(
    Chains, KmWidgetItemDragTest,
    ::testing::Values(DragCase{"OwnOneDrags", 0, 0, 1, true}, DragCase{"OwnZeroStops", 1, 1, 0, false},
                      DragCase{"InheritGoesUpToInner", 0, 1, -1, true},
                      DragCase{"InheritPassesPlainItemsToOuter", 1, 7, -1, true},
                      DragCase{"NoDecisionMeansNoDrag", -1, -1, -1, false},
                      DragCase{"InnerZeroBeatsOuterOne", 1, 0, 5, false}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(KmWidgetItemTest, DragsWindowOfNullIsFalse)
{
    // A caller may pass on the result of a search that found no item.
    EXPECT_FALSE(KmWidgetItem::dragsWindow(nullptr));
}

namespace {

// A handler that extends the widget's: it counts the clicks it sees and, when told, replaces
// itself from inside its own click handling.
class CountingHandler : public KmWidgetEventHandler {
public:
    explicit CountingHandler(KmGraphicsItem* item)
        : KmWidgetEventHandler(item)
    {
    }
    int clicks = 0;
    int presses = 0;
    // Off in the replacement made below, so the exchange happens once and not with each click.
    bool replaceOnClick = false;

protected:
    // Passes the press on after counting, since the base class sets the pressed look that the
    // tests check.
    void mouseDown(KmMouseDownEvent* event) override
    {
        ++presses;
        KmWidgetEventHandler::mouseDown(event);
    }
    // Does not call the base class. The widget's signals still get the click, so they do not
    // depend on what this override does.
    void mouseClicked(KmMouseClickedEvent*) override
    {
        ++clicks;
        if (replaceOnClick) {
            KmWidgetItem* widget = kmCast<KmWidgetItem>(item());
            // Deletes this handler once its handling ends; nothing of it is used after.
            widget->setWidgetEventHandler(new CountingHandler(widget));
        }
    }
};

} // namespace

TEST_F(KmWidgetItemTest, ReplacedHandlerKeepsTheConnectionsAndTheBackground)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    Recorder recorder;
    widget->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &recorder, &Recorder::onEvent);

    CountingHandler* handler = new CountingHandler(widget);
    // Done after the connection was made: it belongs to the widget's dispatcher and must outlast
    // the handler.
    widget->setWidgetEventHandler(handler);
    ASSERT_EQ(widget->widgetEventHandler(), handler);
    // The new handler was never told about the frame by the test; it has to come from the widget.
    EXPECT_EQ(handler->frameItem(), widget->background());

    events.move(20, 20);
    events.press(20, 20);
    EXPECT_TRUE(widget->background()->isPressed());
    events.release(20, 20);
    EXPECT_FALSE(widget->background()->isPressed());
    EXPECT_EQ(handler->presses, 1);
    EXPECT_EQ(handler->clicks, 1);
    // Exactly one entry: the exchange must neither lose the connection nor make the click arrive
    // twice.
    EXPECT_EQ(recorder.classes, std::vector<std::string>{"KmMouseClickedEvent"});
    delete widget;
}

TEST_F(KmWidgetItemTest, HandlerReplacedFromItsOwnClickHandsEverythingOn)
{
    EventScene events(100, 50);
    KmWidgetItem* widget = makeWidget(events.scene());
    Recorder recorder;
    widget->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), &recorder, &Recorder::onEvent);
    CountingHandler* first = new CountingHandler(widget);
    // The handler is replaced while its own mouseClicked() is running, so it has to stay alive
    // until the event has been dealt with.
    first->replaceOnClick = true;
    widget->setWidgetEventHandler(first);

    events.move(20, 20);
    events.click(20, 20);
    CountingHandler* second = dynamic_cast<CountingHandler*>(widget->widgetEventHandler());
    ASSERT_NE(second, nullptr);
    // The second handler was allocated while the first still existed, so their addresses differ.
    // By now first may only be compared, not used.
    ASSERT_NE(second, first);
    events.click(20, 20);
    // One and not two: the click that brought in the second handler was not given to it as well.
    EXPECT_EQ(second->clicks, 1);
    EXPECT_EQ(second->presses, 1);
    // One from each handler's time, so the connection lasted through the exchange.
    EXPECT_EQ(recorder.classes.size(), 2u);
    EXPECT_FALSE(widget->background()->isPressed());
    delete widget;
}
