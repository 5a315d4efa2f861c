/*
 * Drives presses, moves and releases through the view's translator and checks which item the
 * scene's default handler delivers them to, and in what order. The evidence is the event log,
 * together with the scene's press and drag roles, its stack of mouse grabbers and the handler's
 * count of implicit grabs. Calling log() also empties the log, so a bare call discards the set-up
 * events before the part under test. Expected lists are compared whole, so an extra event fails a
 * test as much as an absent one.
 */
#include "gui/event/KmDefaultSceneEventHandler.h"

#include "EventTestSupport.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmSceneDragEvent.h"
#include "gui/scene/KmFocusEvent.h"

namespace {

// Presses, releases, clicks, grabs and drags; the log shows mouse and drag events only.
class KmDefaultSceneEventHandlerTest : public DispatchTest {
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        // The filter matches base classes, so these two let through all the mouse and drag events;
        // hover events stay out until a test adds them.
        EventLog::instance().filter = {KmMouseEvent::staticMetaObject(), KmSceneDragEvent::staticMetaObject()};
    }

    KmDefaultSceneEventHandler* handler()
    {
        // The cast is unchecked: it holds as long as the scene keeps the default handler it was
        // shown with.
        return static_cast<KmDefaultSceneEventHandler*>(scene->eventHandler());
    }

    // Mouse moves are not interesting here.
    Lines withoutMoves(const Lines& lines)
    {
        Lines kept;
        for (const std::string& line : lines) {
            // The colon ties the match to the event half of "item:Event", so an item's name cannot
            // cause a line to be dropped.
            if (line.find(":MouseMove") == std::string::npos)
                kept.push_back(line);
        }
        return kept;
    }
};

TEST_F(KmDefaultSceneEventHandlerTest, PressAndReleaseOverTheSameItemClickOnce)
{
    widget("button", nullptr, 10, 10, 50, 20);
    move(20, 20);
    log();
    press(20, 20);
    // Two pixels right and one down of the press, yet still a click: what counts is the item, here
    // spanning 10 to 60 by 10 to 30, not the exact point.
    release(22, 21);
    EXPECT_EQ(log(), Lines({"button:MouseDown", "button:MouseClicked", "button:MouseUp"}));
}

TEST_F(KmDefaultSceneEventHandlerTest, AReleaseWithoutAPressBeforeItClicksNothing)
{
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    widget("other", nullptr, 100, 10, 50, 20);
    move(20, 20);
    press(20, 20);
    release(20, 20);
    // This is what keeps the later releases from clicking: with no pressed item remembered, there
    // is nothing for them to match.
    EXPECT_EQ(scene->role(KmGraphicsScene::PressItemRole), nullptr) << "the release ends the press";
    log();
    // Releases nobody pressed for (forged, or after a press that went elsewhere): over the
    // button clicked last, and over another item.
    release(20, 20);
    release(21, 22);
    release(120, 20);
    EXPECT_EQ(log(), Lines({"button:MouseUp", "button:MouseUp", "other:MouseUp"}));
    // A real press and release still click.
    press(20, 20);
    release(20, 20);
    EXPECT_EQ(log(), Lines({"button:MouseDown", "button:MouseClicked", "button:MouseUp"}));
    (void)button;
}

TEST_F(KmDefaultSceneEventHandlerTest, DraggingOffTheButtonBeforeTheReleaseMakesNoClick)
{
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    widget("other", nullptr, 100, 10, 50, 20);
    move(20, 20);
    press(20, 20);
    EXPECT_EQ(scene->mouseGrabberItem(), button) << "the click-focus press grabs implicitly";
    // At x 120 the cursor is over the other item, but the grab keeps the events on the button. It
    // gets the release without a click, because the release is not over it.
    move(120, 20);
    release(120, 20);
    EXPECT_EQ(withoutMoves(log()), Lines({"button:MouseDown", "button:MouseUp"}))
        << "the release reaches the button through its grab and nothing else hears it";
    EXPECT_EQ(scene->mouseGrabberItem(), nullptr);
    EXPECT_EQ(handler()->implicitGrabs(), 0);
}

TEST_F(KmDefaultSceneEventHandlerTest, AnItemHiddenBetweenPressAndReleaseIsNotClicked)
{
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    move(20, 20);
    press(20, 20);
    button->setVisible(false);
    release(20, 20);
    // Looks for the absence of a click alone, leaving open whether the hidden item still hears the
    // release.
    for (const std::string& line : log())
        EXPECT_EQ(line.find("MouseClicked"), std::string::npos) << line;
}

TEST_F(KmDefaultSceneEventHandlerTest, AReleaseOverAnotherItemGoesToThePressedItemOnly)
{
    // Neither item takes focus on click, so no grab carries the release.
    ItemSpec spec;
    spec.width = 50;
    spec.height = 20;
    item("first", nullptr, spec);
    // The same spec is reused with x moved, so the items span 0 to 50 and 100 to 150 and do not
    // touch.
    spec.x = 100;
    item("second", nullptr, spec);
    press(20, 10);
    release(120, 10);
    // The release at x 120 lies over the second item, yet the first one gets it, since it took the
    // press. Neither gets a click.
    EXPECT_EQ(log(), Lines({"first:MouseDown", "first:MouseUp"}));
}

TEST_F(KmDefaultSceneEventHandlerTest, AClickSlotSeesTheClickBeforeTheRelease)
{
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    SlotReceiver receiver;
    int clicks = 0;
    receiver.onEvent = [&](KmGraphicsItem* sender, KmEvent* event) {
        EXPECT_EQ(sender, button);
        // The cast is valid because the slot is connected for the clicked event's class.
        EXPECT_EQ(static_cast<KmMouseClickedEvent*>(event)->clickedItem(), button);
        ++clicks;
    };
    button->eventSignals();
    auto* widgetHandler = static_cast<KmWidgetEventHandler*>(button->eventHandler());
    widgetHandler->signalDispatch()->connect(KmMouseClickedEvent::staticMetaObject(), &receiver, &SlotReceiver::slot);
    move(20, 20);
    press(20, 20);
    release(20, 20);
    EXPECT_EQ(clicks, 1);
    // The slot must not stop the release from reaching the widget, or its pressed look would stay
    // on.
    EXPECT_FALSE(frameOf(button)->pressed);
}

// A Movable widget: presses start a drag; moves drag it.
class KmDefaultSceneEventHandlerDragTest : public KmDefaultSceneEventHandlerTest {
protected:
    void SetUp() override
    {
        KmDefaultSceneEventHandlerTest::SetUp();
        // Spans 10 to 60 both ways, so the press at (20, 20) lands on it.
        handle = widget("handle", nullptr, 10, 10, 50, 50, KmGraphicsItem::Movable);
        move(20, 20);
        log();
    }

    KmGraphicsItem* handle = nullptr;
};

TEST_F(KmDefaultSceneEventHandlerDragTest, MovesDragTheItemAndTheReleaseEndsAndDrops)
{
    press(20, 20);
    move(25, 22);
    move(35, 30);
    release(35, 30);
    // The moves add (5, 2) and (10, 8) to the start at (10, 10), which gives (25, 20). The deltas
    // are taken from the previous mouse position, not from the press.
    EXPECT_TRUE(handle->pos() == KmPointF(25, 20)) << "moved by the two deltas";
    // Drag events come before the mouse event that caused them, and once the item was dragged the
    // release brings DragEnd without a click.
    EXPECT_EQ(log(), Lines({"handle:DragStart", "handle:MouseDown", "handle:DragMove", "handle:MouseMove",
                            "handle:DragMove", "handle:MouseMove", "handle:DragEnd", "handle:MouseUp"}));
    EXPECT_EQ(scene->role(KmGraphicsScene::DragItemRole), nullptr);
}

TEST_F(KmDefaultSceneEventHandlerDragTest, PressAndReleaseWithoutAMoveStillClick)
{
    press(20, 20);
    release(20, 20);
    // The drag starts on the press itself, so DragStart and DragEnd appear even without movement;
    // the click falls between them.
    EXPECT_EQ(log(), Lines({"handle:DragStart", "handle:MouseDown", "handle:MouseClicked", "handle:DragEnd",
                            "handle:MouseUp"}));
}

TEST_F(KmDefaultSceneEventHandlerDragTest, AClickAfterADragIsStillAClick)
{
    press(20, 20);
    // Drags the item by (10, 10) to (20, 20), so the second press at (30, 30) is still inside it.
    move(30, 30);
    release(30, 30);
    log();
    // No move between this press and its release: the drag before must not count.
    press(30, 30);
    release(30, 30);
    EXPECT_EQ(log(), Lines({"handle:DragStart", "handle:MouseDown", "handle:MouseClicked", "handle:DragEnd",
                            "handle:MouseUp"}));
}

TEST_F(KmDefaultSceneEventHandlerDragTest, ADragMoveHandlerThatDeletesItsItem)
{
    // The item goes away in the middle of its own dispatch. The scene must drop its press and drag
    // roles, or the release below would use a deleted item.
    script(handle)->actions[KmDragMoveEvent::staticMetaObject()] = [this](KmSceneEvent*) { delete handle; };
    press(20, 20);
    move(30, 30);
    EXPECT_EQ(scene->role(KmGraphicsScene::DragItemRole), nullptr);
    EXPECT_EQ(scene->role(KmGraphicsScene::PressItemRole), nullptr);
    release(30, 30);
    // Nothing is logged after the DragMove: neither the MouseMove of the same message nor the
    // DragEnd and MouseUp of the release find a receiver.
    EXPECT_EQ(log(), Lines({"handle:DragStart", "handle:MouseDown", "handle:DragMove"}));
    // The scene goes on working.
    KmGraphicsItem* next = widget("next", nullptr, 100, 100, 20, 20);
    (void)next;
    move(105, 105);
    press(105, 105);
    release(105, 105);
    EXPECT_EQ(withoutMoves(log()), Lines({"next:MouseDown", "next:MouseClicked", "next:MouseUp"}));
}

// ---- Grabs -------------------------------------------------------------------------------

TEST_F(KmDefaultSceneEventHandlerTest, AnExplicitGrabOutlivesTheReleaseOfAnImplicitOne)
{
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    KmGraphicsItem* catcher = widget("catcher", nullptr, 100, 10, 50, 20);
    move(20, 20);
    press(20, 20);
    ASSERT_EQ(scene->mouseGrabberItem(), button);
    // The false asks for an explicit grab, one that lasts until ungrabMouse() and is not tied to
    // the press.
    scene->grabMouse(catcher, false);
    EXPECT_EQ(scene->mouseGrabbers().size(), 1u) << "the implicit grab gives way";
    release(20, 20);
    EXPECT_EQ(scene->mouseGrabberItem(), catcher) << "popping the press's grab leaves the explicit one";
    log();
    // Far outside both items, so the grab alone can bring this move to the catcher.
    move(300, 300);
    EXPECT_EQ(log(), Lines({"catcher:MouseMove"}));
    scene->ungrabMouse(catcher);
    move(20, 20);
    EXPECT_EQ(log(), Lines({"button:MouseMove"}));
}

TEST_F(KmDefaultSceneEventHandlerTest, UngrabbingFromTheMiddleOfTheStackUngrabsWhatIsAbove)
{
    KmGraphicsItem* first = widget("first", nullptr, 0, 0, 10, 10);
    KmGraphicsItem* second = widget("second", nullptr, 20, 0, 10, 10);
    KmGraphicsItem* third = widget("third", nullptr, 40, 0, 10, 10);
    scene->grabMouse(first, false);
    scene->grabMouse(second, false);
    scene->grabMouse(third, false);
    // The stack is first, second, third. Taking out the second also removes the third above it,
    // leaving the first as grabber.
    scene->ungrabMouse(second);
    EXPECT_EQ(scene->mouseGrabberItem(), first);
    log();
    // The point is over the third item, but the grabber hears it; the same move goes to the third
    // once the stack is empty.
    move(45, 5);
    EXPECT_EQ(log(), Lines({"first:MouseMove"}));
    scene->ungrabMouse(first);
    move(45, 5);
    EXPECT_EQ(log(), Lines({"third:MouseMove"}));
}

TEST_F(KmDefaultSceneEventHandlerTest, AGrabberDeletedMidPress)
{
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    widget("other", nullptr, 100, 10, 50, 20);
    move(20, 20);
    press(20, 20);
    // Deleting the grabber must take it off the stack and, by the end, bring the implicit grab
    // count back to 0, or later presses would be sent astray.
    delete button;
    EXPECT_EQ(scene->mouseGrabberItem(), nullptr);
    release(20, 20);
    log();
    move(110, 20);
    press(110, 20);
    release(110, 20);
    EXPECT_EQ(withoutMoves(log()), Lines({"other:MouseDown", "other:MouseClicked", "other:MouseUp"}));
    EXPECT_EQ(handler()->implicitGrabs(), 0);
}

TEST_F(KmDefaultSceneEventHandlerTest, APressAfterALostCaptureStartsAsIfReleased)
{
    // The window loses the capture during a press on the button: no release ever comes.
    KmGraphicsItem* button = widget("button", nullptr, 10, 10, 50, 20);
    KmGraphicsItem* other = widget("other", nullptr, 100, 10, 50, 20);
    move(20, 20);
    press(20, 20);
    ASSERT_TRUE(frameOf(button)->pressed);
    ASSERT_EQ(scene->mouseGrabberItem(), button);
    EventLog::instance().filter.push_back(KmHoverEvent::staticMetaObject());
    log();

    move(110, 20);
    // No release is sent before this press, so the handler has to finish the old one itself:
    // button:MouseUp comes first, then the hover changes, and then the new MouseDown.
    press(110, 20);
    EXPECT_FALSE(frameOf(button)->pressed) << "the stale press was released";
    EXPECT_EQ(scene->focusItem(), other) << "click focus works for the new press";
    EXPECT_EQ(scene->mouseGrabberItem(), other) << "the new press holds the only grab";
    EXPECT_EQ(scene->mouseGrabbers().size(), 1u);
    // One, not two: the stale press's grab was given back before the new one was counted.
    EXPECT_EQ(handler()->implicitGrabs(), 1);
    EXPECT_TRUE(frameOf(other)->hovered);
    EXPECT_FALSE(frameOf(button)->hovered);
    release(110, 20);
    const Lines events = withoutMoves(log());
    EXPECT_EQ(events, Lines({"button:MouseUp", "button:HoverLeave", "other:HoverEnter", "other:MouseDown",
                             "other:MouseClicked", "other:MouseUp"}));
}

TEST_F(KmDefaultSceneEventHandlerTest, AMouseButtonTheItemDoesNotAcceptGoesToTheItemBelow)
{
    ItemSpec back;
    back.width = back.height = 100;
    back.buttons = 2;
    item("back", nullptr, back);
    ItemSpec front;
    front.width = front.height = 50;
    front.buttons = 1;
    // Made last and covering the press point, so it lies in front there. Button 2 passes it by
    // because it accepts 1, and the click and the release follow the press to the item behind.
    item("front", nullptr, front);
    press(10, 10, 2);
    release(10, 10, 2);
    EXPECT_EQ(log(), Lines({"back:MouseDown", "back:MouseClicked", "back:MouseUp"}));
}

} // namespace
