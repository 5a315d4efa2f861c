/*
 * Checks the path of an event through view, items and scene, and what happens when a handler
 * destroys part of that path while it runs. The first tests cover acceptance, bubbling and
 * disabled items; a scene callback logs each notice of acceptance next to the items' own lines.
 * The later ones delete or replace items, handlers, the view or the scene's owner from inside a
 * handler or a signal slot, then send more input to show that no stale pointer is left. The last
 * two follow a resize down the item tree while that tree changes.
 */
#include "gui/event/KmEventDispatcher.h"

#include "EventTestSupport.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmEventAcceptedEvent.h"
#include "gui/event/KmHoverEvent.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmSceneEventHandler.h"
#include "gui/scene/KmViewEventHandler.h"

namespace {

// The scene handler's callback for KmEventAcceptedEvent: logs who accepted what.
void logAccepted(KmGraphicsScene*, KmSceneEvent* event)
{
    // Obeys the same filter as the item handlers. A test that narrows the log to mouse events
    // therefore sees no "scene:Accepted" lines.
    if (!EventLog::instance().passes(event->eventType()))
        return;
    auto* notice = static_cast<KmEventAcceptedEvent*>(event);
    // Both the accepted event and its acceptor may be missing, and either case is logged as
    // "none".
    KmGraphicsItem* acceptor = notice->acceptedEvent() ? notice->acceptedEvent()->acceptor() : nullptr;
    EventLog::instance().add("scene:Accepted:" + (acceptor ? toUtf8(acceptor->objectName()) : std::string("none")));
}

class KmEventDispatcherTest : public DispatchTest {
protected:
    // The child sits at (10,10) inside a parent placed at the scene origin, so the scene point
    // (20,20) used by the tests is (10,10) in the child. The callback is installed on the scene's
    // handler, which puts the acceptance notices in the same log as the item events.
    void SetUp() override
    {
        DispatchTest::SetUp();
        scene->eventHandler()->setCallback(KmEventAcceptedEvent::staticMetaObject(), &logAccepted);
        ItemSpec spec;
        spec.width = spec.height = 100;
        parent = item("parent", nullptr, spec);
        spec.x = spec.y = 10;
        spec.width = spec.height = 50;
        child = item("child", parent, spec);
    }

    KmGraphicsItem* parent = nullptr;
    KmGraphicsItem* child = nullptr;
};

TEST_F(KmEventDispatcherTest, AnAcceptedEventNamesItsAcceptorToTheScene)
{
    script(child)->accepts.insert(KmMouseDownEvent::staticMetaObject());
    KmMouseDownEvent press;
    press.setViewportPos(KmPoint(20, 20));
    press.setButton(1);
    // The caller fills in just the viewport position and the button. The dispatch sets the view,
    // the scene and item positions and the acceptor on the event itself, so they can be read back
    // afterwards.
    EXPECT_TRUE(view->sendEvent(&press));
    EXPECT_EQ(press.acceptor(), child);
    EXPECT_EQ(log(), Lines({"child:MouseDown", "scene:Accepted:child"}));
    EXPECT_EQ(press.view(), view);
    EXPECT_EQ(press.scenePos(), KmPoint(20, 20));
    EXPECT_EQ(press.itemPos(), KmPoint(10, 10));
}

TEST_F(KmEventDispatcherTest, BubblingReachesAParentOnlyWhenItsHandlerAsksForIt)
{
    KmMouseMoveEvent move;
    move.setViewportPos(KmPoint(20, 20));
    view->sendEvent(child, &move);
    EXPECT_EQ(log(), Lines({"child:MouseMove"})) << "handlers do not receive bubbling events by default";

    // Adds the bit to the flags already there. Assigning ReceivesBubbling alone would drop the
    // others.
    parent->eventHandler()->setHandlerFlags(parent->eventHandler()->handlerFlags() | KmItemEventHandler::ReceivesBubbling);
    script(parent)->accepts.insert(KmMouseMoveEvent::staticMetaObject());
    // A new event is needed for the second round, because an event keeps what the first dispatch
    // stored in it.
    KmMouseMoveEvent again;
    again.setViewportPos(KmPoint(20, 20));
    EXPECT_TRUE(view->sendEvent(child, &again));
    EXPECT_EQ(again.acceptor(), parent);
    EXPECT_EQ(again.bubbleDepth(), 0) << "depths are restored once the dispatch is done";
    EXPECT_EQ(log(), Lines({"child:MouseMove", "parent:MouseMove", "scene:Accepted:parent"}));
}

TEST_F(KmEventDispatcherTest, ADisabledItemPassesItsEventsOnLikeOneWithoutAHandler)
{
    parent->eventHandler()->setHandlerFlags(parent->eventHandler()->handlerFlags() | KmItemEventHandler::ReceivesBubbling);
    // The event is aimed at the child directly, so the missing "child" line comes from the
    // disabled state and not from the target search.
    child->setEnabled(false);
    KmMouseMoveEvent move;
    move.setViewportPos(KmPoint(20, 20));
    view->sendEvent(child, &move);
    EXPECT_EQ(log(), Lines({"parent:MouseMove"}));
}

TEST_F(KmEventDispatcherTest, TheAcceptedNoticeNeverReachesAnItem)
{
    KmMouseDownEvent press;
    KmEventAcceptedEvent notice(&press);
    notice.setTarget(child);
    // Takes the logging callback off the scene handler. Otherwise the notice would write its own
    // line, and the empty log would prove nothing about the child.
    scene->eventHandler()->setCallback(KmEventAcceptedEvent::staticMetaObject(), nullptr);
    EXPECT_FALSE(scene->sendEvent(&notice));
    EXPECT_EQ(log(), Lines());
}

TEST_F(KmEventDispatcherTest, AnItemDeletedByItsHandlerIsNotTheAcceptor)
{
    // Accepts the event first and deletes the item afterwards, so the event is accepted although
    // nobody is left to be named. The acceptor must read as null and no notice goes to the scene.
    script(child)->actions[KmMouseDownEvent::staticMetaObject()] = [this](KmSceneEvent* event) {
        event->accept();
        delete child;
    };
    KmMouseDownEvent press;
    press.setViewportPos(KmPoint(20, 20));
    press.setButton(1);
    view->sendEvent(&press);
    EXPECT_EQ(press.acceptor(), nullptr);
    EXPECT_EQ(log(), Lines({"child:MouseDown"})) << "nothing is sent about a deleted item";
}

TEST_F(KmEventDispatcherTest, AHandlerThatReplacesItselfReturnsSafely)
{
    script(child)->actions[KmMouseMoveEvent::staticMetaObject()] = [this](KmSceneEvent*) {
        // Deletes the handler that is running.
        child->setEventHandler(new LoggingItemHandler(child, "replacement"));
    };
    // With ReceivesBubbling set, the child would be a candidate again on the way up. The single
    // log line shows that the replacement does not also get the event the old handler was working
    // on.
    child->eventHandler()->setHandlerFlags(child->eventHandler()->handlerFlags() | KmItemEventHandler::ReceivesBubbling);
    KmMouseMoveEvent move;
    move.setViewportPos(KmPoint(20, 20));
    view->sendEvent(child, &move);
    EXPECT_EQ(log(), Lines({"child:MouseMove"}));
    KmMouseMoveEvent next;
    next.setViewportPos(KmPoint(20, 20));
    view->sendEvent(child, &next);
    EXPECT_EQ(log(), Lines({"replacement:MouseMove"}));
}

TEST_F(KmEventDispatcherTest, AViewHandlerThatDeletesTheViewEndsTheDispatch)
{
    // The view's handler runs before the scene's items are reached, so deleting the view here must
    // stop the dispatch before the child under (20,20) hears anything.
    view->eventHandler()->setCallback(KmMouseMoveEvent::staticMetaObject(), [](KmGraphicsView* shown, KmSceneEvent*) {
        delete shown;
    });
    move(20, 20);
    EXPECT_FALSE(viewAlive());
    EXPECT_EQ(log(), Lines()) << "no scene phase after the view went";
    // Input that arrives after the view is gone must be harmless.
    move(20, 20);
}

// ---- Deletion from handlers, each road -----------------------------------------------------

TEST_F(KmEventDispatcherTest, AClickSlotDeletingItsButton)
{
    // The button lies at x = 200, clear of the parent and child, so a later move to (20,20) tests
    // a different item.
    KmGraphicsItem* button = widget("button", nullptr, 200, 0, 50, 20);
    SlotReceiver receiver;
    receiver.onEvent = [&](KmGraphicsItem*, KmEvent*) { delete button; };
    static_cast<KmWidgetEventHandler*>(button->eventHandler())
        ->signalDispatch()
        ->connect(KmMouseClickedEvent::staticMetaObject(), &receiver, &SlotReceiver::slot);
    EventLog::instance().filter = {KmMouseEvent::staticMetaObject()};
    move(210, 10);
    press(210, 10);
    release(210, 10);
    // There is no MouseUp line: the click is sent before the release, and the slot deletes the
    // button during the click. When the item survives, both appear in that order, as in
    // AWidgetSlotReplacingItsHandler.
    EXPECT_EQ(log(), Lines({"button:MouseMove", "button:MouseDown", "button:MouseClicked"}));
    EXPECT_EQ(scene->mouseGrabberItem(), nullptr);
    // None of these roles may keep pointing at the deleted button, since the next input would
    // follow them.
    for (int role : {KmGraphicsScene::HoverItemRole, KmGraphicsScene::FocusItemRole, KmGraphicsScene::PressItemRole})
        EXPECT_EQ(scene->role(role), nullptr) << role;
    move(20, 20);
    EXPECT_EQ(log(), Lines({"child:MouseMove"}));
}

TEST_F(KmEventDispatcherTest, AWidgetSlotDeletingItsWidgetSkipsTheDefaultHandling)
{
    // The press slot deletes the widget, its handler and the signals with it; the handler
    // must not go on to show the pressed look.
    KmGraphicsItem* button = widget("button", nullptr, 200, 0, 50, 20);
    // The slot runs from inside the widget's own handler, so on return that handler's object no
    // longer exists and none of its members may be read.
    SlotReceiver receiver;
    receiver.onEvent = [&](KmGraphicsItem*, KmEvent*) { delete button; };
    static_cast<KmWidgetEventHandler*>(button->eventHandler())
        ->signalDispatch()
        ->connect(KmMouseDownEvent::staticMetaObject(), &receiver, &SlotReceiver::slot);
    EventLog::instance().filter = {KmMouseEvent::staticMetaObject()};
    move(210, 10);
    press(210, 10);
    release(210, 10);
    // The release finds no button under the pointer, so neither a click nor a MouseUp is logged,
    // and the deleted item holds no mouse grab.
    EXPECT_EQ(log(), Lines({"button:MouseMove", "button:MouseDown"}));
    EXPECT_EQ(scene->mouseGrabberItem(), nullptr);
}

TEST_F(KmEventDispatcherTest, AWidgetSlotReplacingItsHandler)
{
    KmGraphicsItem* button = widget("button", nullptr, 200, 0, 50, 20);
    SlotReceiver receiver;
    LoggingWidgetHandler* replacement = nullptr;
    // The old handler is the one emitting the signal, and setEventHandler() replaces it in the
    // middle of that call. The pointer to the new one is kept so that its pressed look can be
    // checked.
    receiver.onEvent = [&](KmGraphicsItem* sender, KmEvent*) {
        replacement = new LoggingWidgetHandler(sender, "replacement");
        sender->setEventHandler(replacement);
    };
    static_cast<KmWidgetEventHandler*>(button->eventHandler())
        ->signalDispatch()
        ->connect(KmMouseDownEvent::staticMetaObject(), &receiver, &SlotReceiver::slot);
    EventLog::instance().filter = {KmMouseEvent::staticMetaObject()};
    move(210, 10);
    press(210, 10);
    ASSERT_NE(replacement, nullptr);
    EXPECT_FALSE(replacement->frame.pressed) << "nobody showed the press on the new handler's behalf";
    release(210, 10);
    // The press belonged to the item and not to its handler, so the release still makes a click,
    // now heard by the replacement.
    EXPECT_EQ(log(), Lines({"button:MouseMove", "button:MouseDown", "replacement:MouseClicked", "replacement:MouseUp"}));
}

TEST_F(KmEventDispatcherTest, AClickSlotDeletingTheOwnerOfItsScene)
{
    KmGraphicsItem* button = widget("button", nullptr, 200, 0, 50, 20);
    SlotReceiver receiver;
    // Deleting the owner takes the scene and its view along in the middle of a click, with the
    // button, its handler and the signal still on the call stack.
    receiver.onEvent = [&](KmGraphicsItem*, KmEvent*) { delete owner(); };
    static_cast<KmWidgetEventHandler*>(button->eventHandler())
        ->signalDispatch()
        ->connect(KmMouseClickedEvent::staticMetaObject(), &receiver, &SlotReceiver::slot);
    move(210, 10);
    press(210, 10);
    // The release goes through send() because the test needs the outcome: the message counts as
    // dispatched even though its receivers are gone by the time it returns.
    const KmMessageTranslator::Outcome outcome = send(WM_LBUTTONUP, 0, MAKELPARAM(210, 10));
    EXPECT_TRUE(outcome.dispatched);
    EXPECT_FALSE(viewAlive());
    EXPECT_EQ(translator->view(), nullptr);
    EXPECT_FALSE(send(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)).dispatched) << "nothing more is sent";
}

TEST_F(KmEventDispatcherTest, AHoverEnterHandlerDeletingItsItem)
{
    KmGraphicsItem* button = widget("button", nullptr, 200, 0, 50, 20);
    script(button)->actions[KmHoverEnterEvent::staticMetaObject()] = [&](KmSceneEvent*) { delete button; };
    // Logs mouse events as well as hover events, to show that the mouse move which caused the
    // enter is not then delivered to the deleted button.
    EventLog::instance().filter = {KmHoverEvent::staticMetaObject(), KmMouseEvent::staticMetaObject()};
    move(210, 10);
    EXPECT_EQ(log(), Lines({"button:HoverEnter"}));
    EXPECT_EQ(scene->role(KmGraphicsScene::HoverItemRole), nullptr);
    move(20, 20);
    EXPECT_EQ(log(), Lines({"child:MouseMove"}));
}

TEST_F(KmEventDispatcherTest, AFocusOutHandlerDeletingItsItem)
{
    KmGraphicsItem* first = widget("first", nullptr, 200, 0, 50, 20);
    KmGraphicsItem* second = widget("second", nullptr, 300, 0, 50, 20);
    // The item goes away while the focus is on its way to the second one. The change must still
    // finish, and the role for the last focused item must be empty rather than point at the
    // deleted one.
    script(first)->actions[KmFocusOutEvent::staticMetaObject()] = [&](KmSceneEvent*) { delete first; };
    EventLog::instance().filter = {KmFocusEvent::staticMetaObject()};
    move(210, 10);
    press(210, 10);
    release(210, 10);
    move(310, 10);
    press(310, 10);
    release(310, 10);
    EXPECT_EQ(log(), Lines({"first:FocusIn", "first:FocusOut", "second:FocusIn"}));
    EXPECT_EQ(scene->focusItem(), second);
    EXPECT_EQ(scene->role(KmGraphicsScene::LastFocusItemRole), nullptr);
}

TEST_F(KmEventDispatcherTest, AResizeTunnelsThroughASnapshotOfTheChildren)
{
    // Three children under a root, all handling the tunnelling resize; the topmost child
    // deletes the one below it and adds a new child to the root.
    ItemSpec spec;
    spec.width = spec.height = 10;
    KmGraphicsItem* root = item("root", nullptr, spec);
    KmGraphicsItem* low = item("low", root, spec);
    KmGraphicsItem* middle = item("middle", root, spec);
    KmGraphicsItem* top = item("top", root, spec);
    // Being a child of the target is not enough to hear the resize; each handler has to ask for
    // tunnelling.
    for (KmGraphicsItem* each : {root, low, middle, top})
        each->eventHandler()->setHandlerFlags(each->eventHandler()->handlerFlags() | KmItemEventHandler::ReceivesTunnelling);
    // The topmost child is visited first, so this runs before middle and low have had their turn.
    // The item middle is skipped because it no longer exists, and "added" because it was not there
    // when the list of children was taken.
    script(top)->actions[KmResizeEvent::staticMetaObject()] = [&](KmSceneEvent*) {
        delete middle;
        item("added", root, spec);
    };
    EventLog::instance().filter = {KmResizeEvent::staticMetaObject()};
    KmResizeEvent resize;
    resize.setClientSize(KmSizeF(400, 300));
    view->sendEvent(root, &resize);
    EXPECT_EQ(log(), Lines({"root:Resize", "top:Resize", "low:Resize"}));
    EXPECT_EQ(resize.tunnelDepth(), 0);
    // Left are low, top and the added item. The ASSERT stops the test here if the tree is not as
    // expected, before the loop walks it.
    ASSERT_EQ(root->childItems().size(), 3u);

    // Without the tunnelling bit only the target's handler takes it.
    for (KmGraphicsItem* each : root->childItems())
        each->eventHandler()->setHandlerFlags(KmItemEventHandler::Enabled);
    KmResizeEvent again;
    view->sendEvent(root, &again);
    EXPECT_EQ(log(), Lines({"root:Resize"}));
}

TEST_F(KmEventDispatcherTest, AResizeHandlerRemovingItsOwnChildren)
{
    ItemSpec spec;
    spec.width = spec.height = 10;
    KmGraphicsItem* root = item("root", nullptr, spec);
    KmGraphicsItem* first = item("first", root, spec);
    KmGraphicsItem* second = item("second", first, spec);
    (void)second;
    for (KmGraphicsItem* each : {root, first, second})
        each->eventHandler()->setHandlerFlags(each->eventHandler()->handlerFlags() | KmItemEventHandler::ReceivesTunnelling);
    // The root handles the resize before its children do. Deleting first removes the whole branch,
    // including second, so nothing below the root may be visited.
    script(root)->actions[KmResizeEvent::staticMetaObject()] = [&](KmSceneEvent*) { delete first; };
    EventLog::instance().filter = {KmResizeEvent::staticMetaObject()};
    KmResizeEvent resize;
    view->sendEvent(root, &resize);
    EXPECT_EQ(log(), Lines({"root:Resize"}));
    EXPECT_TRUE(root->childItems().empty());
}

} // namespace
