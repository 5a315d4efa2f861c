/*
 * Drives a view with simulated pointer moves, clicks, resizes and Tab keys and checks which items
 * gain or lose hover and focus. A test places items in the scene, sends input through the view,
 * then compares the lines the items wrote to the shared event log with the expected ones, along
 * with the scene's roles and the handler's hover stack. Reading the log also empties it, so a bare
 * log() call separates the setup from the step under test. The hover fixtures filter the log to
 * hover events and the focus fixtures to focus events, so other traffic does not show up in the
 * comparisons.
 */
#include "gui/event/KmDefaultViewEventHandler.h"

#include "EventTestSupport.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmKeyEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmFocusEvent.h"

#include <ostream>

namespace {

// Two top-level trees side by side:
//   a (0,0 100x100, hover) with a1 (10,10 30x30, hover) and a2 (50,50 30x30, no hover)
//   b (200,0 100x100, hover) with b1 (210,10 30x30, hover)
class KmDefaultViewEventHandlerHoverTest : public DispatchTest {
protected:
    // The child positions are relative to the parent: b1 is placed at (10,10) inside b, which
    // starts at x = 200, so it covers scene x 210 to 240. A move to (220,20) therefore lands on
    // b1.
    void SetUp() override
    {
        DispatchTest::SetUp();
        ItemSpec hover;
        hover.flags = KmGraphicsItem::AcceptsHover;
        ItemSpec plain;
        a = item("a", nullptr, at(hover, 0, 0, 100, 100));
        a1 = item("a1", a, at(hover, 10, 10, 30, 30));
        a2 = item("a2", a, at(plain, 50, 50, 30, 30));
        b = item("b", nullptr, at(hover, 200, 0, 100, 100));
        b1 = item("b1", b, at(hover, 10, 10, 30, 30));
        // The filter names the base class and still lets the enter and leave classes derived from
        // it through. Mouse moves that accompany the hover changes stay out of the log, which
        // keeps the expected lists exact.
        EventLog::instance().filter = {KmHoverEvent::staticMetaObject()};
    }

    // Takes the spec by value, so the shared hover and plain templates stay unchanged from one
    // item to the next.
    static ItemSpec at(ItemSpec spec, double x, double y, double w, double h)
    {
        spec.x = x;
        spec.y = y;
        spec.width = w;
        spec.height = h;
        return spec;
    }

    // The cast is unchecked and relies on the view's handler being a KmDefaultViewEventHandler. A
    // test that installs another kind of handler must not call this.
    KmDefaultViewEventHandler* handler() { return static_cast<KmDefaultViewEventHandler*>(view->eventHandler()); }
    // Reads the scene's hover role, not the handler's stack, so the tests can check that the two
    // agree. An empty role reads as "none" to keep the comparisons plain strings.
    std::string hoverItem()
    {
        KmGraphicsItem* hovered = scene->role(KmGraphicsScene::HoverItemRole);
        return hovered ? toUtf8(hovered->objectName()) : std::string("none");
    }

    KmGraphicsItem* a = nullptr;
    KmGraphicsItem* a1 = nullptr;
    KmGraphicsItem* a2 = nullptr;
    KmGraphicsItem* b = nullptr;
    KmGraphicsItem* b1 = nullptr;
};

// One table row: the pointer is first placed at the from point, and only the events of the move to
// the second point are compared with the list.
struct HoverMove {
    const char* name;
    int fromX, fromY, toX, toY;
    std::vector<std::string> events;
    const char* hoverAfter;
};

void PrintTo(const HoverMove& move, std::ostream* os)
{
    *os << move.name;
}

class KmDefaultViewEventHandlerHoverMovesTest : public KmDefaultViewEventHandlerHoverTest, public ::testing::WithParamInterface<HoverMove> {};

TEST_P(KmDefaultViewEventHandlerHoverMovesTest, SendExactlyTheseEvents)
{
    const HoverMove& m = GetParam();
    move(m.fromX, m.fromY);
    // Throws away the enters caused by reaching the starting point. Without this, child_to_parent
    // would also report "a:HoverEnter" and "a1:HoverEnter".
    log();
    move(m.toX, m.toY);
    EXPECT_EQ(log(), m.events);
    EXPECT_EQ(hoverItem(), m.hoverAfter);
}

// Leaves run from the innermost item outwards and enters from the outermost inwards, so
// across_top_levels reads a1, a, then b, b1. An ancestor shared by both points stays hovered and
// gets no event: from a1 to a, only a1 hears a leave. In into_child_without_hover the point
// (60,60) lies on a2, which covers 50 to 80 and takes no hover, so a simply stays the hover item.
INSTANTIATE_TEST_SUITE_P(
    Table, KmDefaultViewEventHandlerHoverMovesTest,
    ::testing::Values(
        HoverMove{"outside_to_child", 500, 500, 20, 20, {"a:HoverEnter", "a1:HoverEnter"}, "a1"},
        HoverMove{"child_to_parent", 20, 20, 5, 5, {"a1:HoverLeave"}, "a"},
        HoverMove{"parent_to_child", 5, 5, 20, 20, {"a1:HoverEnter"}, "a1"},
        HoverMove{"child_to_outside", 20, 20, 500, 500, {"a1:HoverLeave", "a:HoverLeave"}, "none"},
        HoverMove{"across_top_levels", 20, 20, 220, 20,
                  {"a1:HoverLeave", "a:HoverLeave", "b:HoverEnter", "b1:HoverEnter"}, "b1"},
        HoverMove{"into_child_without_hover", 5, 5, 60, 60, {}, "a"},
        HoverMove{"sibling_to_sibling", 20, 20, 60, 60, {"a1:HoverLeave"}, "a"},
        HoverMove{"within_one_item", 20, 20, 25, 25, {}, "a1"}),
    [](const ::testing::TestParamInfo<HoverMove>& info) { return std::string(info.param.name); });

TEST_F(KmDefaultViewEventHandlerHoverTest, AnEnterHandlerThatDeletesTheNextItemToBeEntered)
{
    // The move has both a and a1 to enter, and a is entered first. Its handler deletes a1 while
    // that enter is still pending, so the handler must notice that the item is gone. The test must
    // not touch a1 after the move.
    script(a)->actions[KmHoverEnterEvent::staticMetaObject()] = [this](KmSceneEvent*) { delete a1; };
    move(20, 20);
    EXPECT_EQ(log(), Lines({"a:HoverEnter"}));
    EXPECT_EQ(handler()->hoverStack().size(), 1u);
    EXPECT_EQ(hoverItem(), "a");
    // The next moves work from there.
    move(60, 60);
    // The point (60,60) is on a2, which takes no hover. The item a is already on the stack, so
    // nothing is sent.
    EXPECT_EQ(log(), Lines());
    move(500, 500);
    EXPECT_EQ(log(), Lines({"a:HoverLeave"}));
    EXPECT_TRUE(handler()->hoverStack().empty());
}

TEST_F(KmDefaultViewEventHandlerHoverTest, ALeaveHandlerThatDeletesTheParentStillLeavesAConsistentStack)
{
    // When a1 hears its leave, a is still waiting for its own. Deleting a at that moment means no
    // leave for a may follow, and the log goes straight from a1's leave to the enters of b and b1.
    script(a1)->actions[KmHoverLeaveEvent::staticMetaObject()] = [this](KmSceneEvent*) { delete a; };
    move(20, 20);
    log();
    move(220, 20);
    EXPECT_EQ(log(), Lines({"a1:HoverLeave", "b:HoverEnter", "b1:HoverEnter"}));
    EXPECT_EQ(hoverItem(), "b1");
    // An ASSERT rather than an EXPECT, because the next line indexes the stack and must not run on
    // an empty one. The outermost item sits at index 0.
    ASSERT_EQ(handler()->hoverStack().size(), 2u);
    EXPECT_EQ(handler()->hoverStack()[0], b);
}

TEST_F(KmDefaultViewEventHandlerHoverTest, ItemsLeavingTheSceneLeaveTheHoverStack)
{
    move(20, 20);
    // Removing the item takes it off the hover stack at once, without waiting for the next move,
    // so only a is left there. The test deletes a1 itself once it is out of the scene.
    scene->removeItem(a1);
    EXPECT_EQ(handler()->hoverStack().size(), 1u);
    delete a1;
    // Drops whatever was logged so far, so that the empty log below speaks for the last move
    // alone: a was already hovered and needs no new enter.
    log();
    move(5, 5);
    EXPECT_EQ(log(), Lines());
    EXPECT_EQ(hoverItem(), "a");
}

// The pointer hovers a and a1 in the first scene when the view changes scenes. The log must then
// hold nothing but the enter of the new item, so the old items are dropped without leave events.
TEST_F(KmDefaultViewEventHandlerHoverTest, SetSceneMovesTheHoverObserverToTheNewScene)
{
    move(20, 20);
    log();
    KmGraphicsScene* second = new KmGraphicsScene(owner());
    second->setFlag(KmGraphicsScene::DeletesTopLevelItems);
    KmGraphicsItem* c = new KmGraphicsItem;
    c->setObjectName("c");
    c->setGeometry(KmRectF(0, 0, 50, 50));
    c->setFlags(KmGraphicsItem::AcceptsHover);
    c->setEventHandler(new LoggingItemHandler(c, "c"));
    second->addItem(c);

    view->setScene(second);
    move(10, 10);
    EXPECT_EQ(log(), Lines({"c:HoverEnter"}));
    EXPECT_EQ(scene->role(KmGraphicsScene::HoverItemRole), nullptr) << "the old scene keeps no hover item";
    EXPECT_EQ(second->role(KmGraphicsScene::HoverItemRole), c);
    ASSERT_EQ(handler()->hoverStack().size(), 1u);

    // Removals in the new scene reach the handler; the old scene's no longer matter.
    second->removeItem(c);
    EXPECT_TRUE(handler()->hoverStack().empty());
    delete c;
    // Deletes an item that was hovered in the first scene. The handler now follows the second
    // scene, so this must not disturb it, and the last move finds that scene empty.
    delete a;
    move(20, 20);
    EXPECT_EQ(log(), Lines());
}

TEST_F(KmDefaultViewEventHandlerHoverTest, HoverStandsStillWhileAnItemGrabsTheMouse)
{
    move(20, 20);
    log();
    // While a1 holds the grab, the move onto b1 changes no hover, although the pointer is well
    // outside a1. After the grab ends, a move to the same point sends the whole change in one go,
    // leaves first.
    scene->grabMouse(a1, false);
    move(220, 20);
    EXPECT_EQ(log(), Lines());
    scene->ungrabMouse(a1);
    move(220, 20);
    EXPECT_EQ(log(), Lines({"a1:HoverLeave", "a:HoverLeave", "b:HoverEnter", "b1:HoverEnter"}));
}

TEST_F(KmDefaultViewEventHandlerHoverTest, AResizeLeavesEveryHoveredItemAndFollowsTheClientSize)
{
    move(20, 20);
    log();
    // MAKELPARAM puts the width 320 in the low word and the height 240 in the high word, as
    // WM_SIZE carries them. Both the view's geometry and its scene rectangle must follow, and the
    // hover role ends up empty although the pointer has not moved.
    send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240));
    EXPECT_EQ(log(), Lines({"a1:HoverLeave", "a:HoverLeave"}));
    EXPECT_TRUE(view->geometry() == KmRectF(0, 0, 320, 240));
    EXPECT_TRUE(view->sceneRect() == KmRectF(0, 0, 320, 240));
    EXPECT_EQ(hoverItem(), "none");
}

// ---- Click focus and Tab -----------------------------------------------------------------

class KmDefaultViewEventHandlerFocusTest : public DispatchTest {
protected:
    // Narrows the log to focus changes, so the presses and releases that cause them do not appear
    // in the expected lists.
    void SetUp() override
    {
        DispatchTest::SetUp();
        EventLog::instance().filter = {KmFocusEvent::staticMetaObject()};
    }

    std::string focus()
    {
        KmGraphicsItem* focused = scene->focusItem();
        return focused ? toUtf8(focused->objectName()) : std::string("none");
    }
};

TEST_F(KmDefaultViewEventHandlerFocusTest, ClickingGivesTheFocusAndClickingEmptySpaceClearsIt)
{
    KmGraphicsItem* first = widget("first", nullptr, 0, 0, 50, 50);
    widget("second", nullptr, 100, 0, 50, 50);
    // The reason is checked inside the handler, while the event is being delivered. That this
    // handler ran at all is shown by "first:FocusIn" in the log at the end.
    script(first)->actions[KmFocusInEvent::staticMetaObject()] = [](KmSceneEvent* event) {
        EXPECT_EQ(static_cast<KmFocusEvent*>(event)->reason(), KmFocusEvent::MouseFocusReason);
    };
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(focus(), "first");
    press(110, 10);
    release(110, 10);
    EXPECT_EQ(focus(), "second");
    press(500, 500);
    release(500, 500);
    EXPECT_EQ(focus(), "none");
    // The old item hears its loss before the new one hears its gain. The click on empty space adds
    // a FocusOut with no FocusIn after it.
    EXPECT_EQ(log(), Lines({"first:FocusIn", "first:FocusOut", "second:FocusIn", "second:FocusOut"}));
}

TEST_F(KmDefaultViewEventHandlerFocusTest, ClickFocusGoesToTheFocusProxy)
{
    KmGraphicsItem* front = widget("front", nullptr, 0, 0, 50, 50);
    KmGraphicsItem* proxy = widget("proxy", nullptr, 200, 0, 50, 50);
    front->setFocusProxy(proxy);
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(focus(), "proxy");
    // The scene's focus item is the proxy, yet the item that was clicked also reports focus:
    // hasFocus() looks through the proxy.
    EXPECT_TRUE(front->hasFocus());
}

TEST_F(KmDefaultViewEventHandlerFocusTest, TheFocusSearchStopsAtStopsFocusSearch)
{
    ItemSpec focusable;
    focusable.width = focusable.height = 100;
    focusable.flags = KmGraphicsItem::Focusable;
    focusable.focusPolicy = KmGraphicsItem::ClickFocus;
    KmGraphicsItem* outer = item("outer", nullptr, focusable);
    ItemSpec stopper;
    stopper.width = stopper.height = 50;
    stopper.flags = KmGraphicsItem::StopsFocusSearch;
    item("stopper", outer, stopper);
    // The point (10,10) lies on the 50x50 stopper inside outer, while (70,70) lies on outer alone.
    // The same focusable item is therefore hidden from the first click and found by the second.
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(focus(), "none") << "the stopper takes no focus and hides the focusable item below";
    press(70, 70);
    release(70, 70);
    EXPECT_EQ(focus(), "outer");
}

// A container that moves the focus on with Tab into a ring of its children, after an item
// that starts the scene's tab chain (the first focusable item added).
class KmDefaultViewEventHandlerTabTest : public KmDefaultViewEventHandlerFocusTest {
protected:
    void SetUp() override
    {
        KmDefaultViewEventHandlerFocusTest::SetUp();
        start = chain("start", nullptr, KmGraphicsItem::TabMovesFocus);
        container = chain("container", nullptr, KmGraphicsItem::TabMovesFocus);
        one = chain("one", container, KmGraphicsItem::TabMovesFocus);
        two = chain("two", container, KmGraphicsItem::TabMovesFocus);
        // Links a ring in both directions: container, one, two and back to container. The previous
        // pointers must mirror the next pointers, since Tab follows one set and Shift+Tab the
        // other.
        container->next = one;
        one->next = two;
        two->next = container;
        container->previous = two;
        two->previous = one;
        one->previous = container;
    }

    // Passes a ready-made ChainItem to item(), because the tests need the next and previous
    // members that a plain item does not offer. The extra flags are added to Focusable.
    ChainItem* chain(const std::string& name, KmGraphicsItem* parent, std::uint32_t extra)
    {
        ChainItem* made = new ChainItem;
        ItemSpec spec;
        spec.width = spec.height = 10;
        spec.flags = KmGraphicsItem::Focusable | extra;
        spec.focusPolicy = KmGraphicsItem::TabFocus | KmGraphicsItem::ClickFocus;
        item(name, parent, spec, made);
        return made;
    }

    ChainItem* start = nullptr;
    ChainItem* container = nullptr;
    ChainItem* one = nullptr;
    ChainItem* two = nullptr;
};

TEST_F(KmDefaultViewEventHandlerTabTest, TabWithNothingFocusedGoesToTheChainStart)
{
    key(VK_TAB);
    EXPECT_EQ(focus(), "start");
}

TEST_F(KmDefaultViewEventHandlerTabTest, TabAndShiftTabWalkTheChainIntoTheFocusedItem)
{
    scene->setFocusItem(container, KmFocusEvent::MouseFocusReason);
    log();
    key(VK_TAB);
    EXPECT_EQ(focus(), "one") << "the next item in the chain, a descendant of the focused one";
    EXPECT_EQ(log(), Lines({"container:FocusOut", "one:FocusIn"}));
    // Puts the focus back on the container, so that the backward step starts from the same place.
    // Its previous item is two.
    scene->setFocusItem(container, KmFocusEvent::MouseFocusReason);
    key(VK_TAB, true);
    EXPECT_EQ(focus(), "two") << "Shift+Tab walks backwards";
}

TEST_F(KmDefaultViewEventHandlerTabTest, CtrlTabAndFocusWithoutTabMovesFocusLeaveTheFocus)
{
    scene->setFocusItem(container, KmFocusEvent::MouseFocusReason);
    // The second argument stands for Shift and the third for Ctrl. Ctrl+Tab is not a focus move,
    // even on an item with TabMovesFocus.
    key(VK_TAB, false, true);
    EXPECT_EQ(focus(), "container");
    container->setFlag(KmGraphicsItem::TabMovesFocus, false);
    // The key is sent as an event object here because the test needs the return value of
    // sendEvent(), which tells whether anybody accepted it.
    KmKeyDownEvent tab(VK_TAB, 1);
    tab.setModifierFlags(0);
    EXPECT_FALSE(view->sendEvent(&tab));
    EXPECT_EQ(focus(), "container");
}

TEST_F(KmDefaultViewEventHandlerTabTest, TabIsAcceptedOnlyWhenTheFocusMoved)
{
    scene->setFocusItem(container, KmFocusEvent::MouseFocusReason);
    KmKeyDownEvent first(VK_TAB, 1);
    first.setModifierFlags(0);
    EXPECT_TRUE(view->sendEvent(&first));
    scene->setFocusItem(container, KmFocusEvent::MouseFocusReason);
    // With both children disabled, no item in the ring can take the focus except the container
    // that already has it. The key must then come back unaccepted, so that a caller can tell that
    // Tab did nothing.
    one->setEnabled(false);
    two->setEnabled(false);
    KmKeyDownEvent second(VK_TAB, 1);
    second.setModifierFlags(0);
    EXPECT_FALSE(view->sendEvent(&second)) << "no descendant can take the focus";
    EXPECT_EQ(focus(), "container");
}

} // namespace
