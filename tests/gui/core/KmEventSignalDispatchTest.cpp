/*
 * Checks how events are routed to slots by event class. A dispatcher holds signals keyed by an
 * event's meta class; connect() adds a slot to one of them, and dispatch() runs the signal of the
 * event's exact class and reports whether the event was accepted. The Window slots write every
 * call to a shared log, which the tests read for order, sender and event. Receiver lifetime is
 * followed through the count in life(), which rises by one for each connection.
 */
#include "gui/core/KmClassRegistry.h"
#include "gui/core/KmEvent.h"
#include "gui/core/KmEventSignalDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Event classes of our own, shaped like the mouse events.
class TestPointerEvent : public KmEvent {
    KM_OBJECT(TestPointerEvent)
};
class TestClickEvent : public TestPointerEvent {
    KM_OBJECT(TestClickEvent)
public:
    int m_button = 1;
};

KM_DEFINE_CLASS(TestPointerEvent, KmEvent, 0)
KM_DEFINE_CLASS(TestClickEvent, TestPointerEvent, 0)

// Only ever used as an opaque sender here.
class KmGraphicsItem;

namespace {

// One slot call, in the order the calls happened. The event pointer is for comparing addresses
// only, as the events live on the stack of the test that sent them.
struct Seen {
    std::string who;
    KmGraphicsItem* sender;
    KmEvent* event;
};

// Shared by all windows, so the order of calls across receivers can be checked; the fixture clears
// it before each test.
std::vector<Seen>& seen()
{
    static std::vector<Seen> log;
    return log;
}

class Window : public KmSlotReceiver {
public:
    explicit Window(std::string name) : m_name(std::move(name)) {}
    void onEvent(KmGraphicsItem* sender, KmEvent* event) { seen().push_back({m_name, sender, event}); }
    bool onEventAccepting(KmGraphicsItem* sender, KmEvent* event)
    {
        onEvent(sender, event);
        event->accept();
        return true;
    }
    // Destroys the dispatcher while its own dispatch() is still running. m_dispatch must therefore
    // point to a heap object, and it is nulled so the test can see that the deletion took place.
    void onEventDeletingDispatch(KmGraphicsItem* sender, KmEvent* event)
    {
        onEvent(sender, event);
        delete m_dispatch;
        m_dispatch = nullptr;
    }

    // Typed slots: each names its event class and sees the event as that class.
    void onClick(KmGraphicsItem* sender, TestClickEvent* click)
    {
        m_buttons.push_back(click->m_button);
        onEvent(sender, click);
    }
    void onPointer(KmGraphicsItem* sender, TestPointerEvent* pointer) { onEvent(sender, pointer); }

    std::string m_name;
    KmEventSignalDispatch* m_dispatch = nullptr;
    std::vector<int> m_buttons;
};

// Different numbers give different addresses, for example fakeItem(2) is 0x2000, so senders can be
// told apart. The result must never be dereferenced.
KmGraphicsItem* fakeItem(int n)
{
    // An address standing for an item; the dispatcher never looks behind it.
    return reinterpret_cast<KmGraphicsItem*>(static_cast<std::uintptr_t>(0x1000 * n));
}

class KmEventSignalDispatchTest : public ::testing::Test {
protected:
    void SetUp() override { seen().clear(); }
};

} // namespace

TEST_F(KmEventSignalDispatchTest, DispatchWithoutASignalReturnsFalseAndLeavesTheEvent)
{
    KmEventSignalDispatch dispatch(fakeItem(1));
    TestClickEvent event;
    // Accepted beforehand to separate two things: dispatch() returns false because no signal
    // exists, yet it does not clear the flag the event came with.
    event.accept();
    EXPECT_FALSE(dispatch.dispatch(fakeItem(1), &event));
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(dispatch.signal(TestClickEvent::staticMetaObject()), nullptr);
}

TEST_F(KmEventSignalDispatchTest, SignalOfABaseEventClassIsNotConsulted)
{
    KmEventSignalDispatch dispatch(fakeItem(1));
    Window window("w");
    // An accepting slot is used so that a wrong call would show three ways: in the return value,
    // in the log and in the event's flag.
    ASSERT_TRUE(dispatch.connect(TestPointerEvent::staticMetaObject(), &window, &Window::onEventAccepting));
    TestClickEvent click;
    EXPECT_FALSE(dispatch.dispatch(fakeItem(1), &click));
    EXPECT_TRUE(seen().empty());
    EXPECT_FALSE(click.isAccepted());
    // The base class's own events do reach it.
    TestPointerEvent pointer;
    EXPECT_TRUE(dispatch.dispatch(fakeItem(1), &pointer));
    ASSERT_EQ(seen().size(), 1u);
}

TEST_F(KmEventSignalDispatchTest, SlotsReceiveTheSenderAndTheEvent)
{
    KmEventSignalDispatch dispatch(fakeItem(1));
    EXPECT_EQ(dispatch.owner(), fakeItem(1));
    Window first("first");
    Window second("second");
    dispatch.connect(TestClickEvent::staticMetaObject(), &first, &Window::onEvent);
    dispatch.connect(TestClickEvent::staticMetaObject(), &second, &Window::onEvent);
    TestClickEvent click;
    // The sender passed here differs from the owner, fakeItem(1), which proves that slots get the
    // argument of dispatch() and not the owner. The result is false because neither slot accepts.
    EXPECT_FALSE(dispatch.dispatch(fakeItem(2), &click));
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].who, "first");
    EXPECT_EQ(seen()[1].who, "second");
    EXPECT_EQ(seen()[0].sender, fakeItem(2));
    EXPECT_EQ(seen()[0].event, &click);
}

TEST_F(KmEventSignalDispatchTest, AcceptingSlotMakesDispatchReturnTrue)
{
    KmEventSignalDispatch dispatch;
    Window accepter("accepter");
    Window later("later");
    // The accepting slot is connected first; if acceptance ended the run, the second window would
    // be missing from the log.
    dispatch.connect(TestClickEvent::staticMetaObject(), &accepter, &Window::onEventAccepting);
    dispatch.connect(TestClickEvent::staticMetaObject(), &later, &Window::onEvent);
    TestClickEvent click;
    EXPECT_TRUE(dispatch.dispatch(nullptr, &click));
    // Every connection of the signal runs; acceptance is read afterwards.
    EXPECT_EQ(seen().size(), 2u);
}

TEST_F(KmEventSignalDispatchTest, ReceiverDestroyedBeforeDispatchIsNotCalled)
{
    KmEventSignalDispatch dispatch;
    Window* gone = new Window("gone");
    Window stays("stays");
    // The receiver about to be deleted is the accepting one, so a false result also shows that its
    // slot did not run. Afterwards only the connection to the surviving window is counted.
    dispatch.connect(TestClickEvent::staticMetaObject(), gone, &Window::onEventAccepting);
    dispatch.connect(TestClickEvent::staticMetaObject(), &stays, &Window::onEvent);
    delete gone;
    TestClickEvent click;
    EXPECT_FALSE(dispatch.dispatch(nullptr, &click));
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].who, "stays");
    EXPECT_EQ(dispatch.signal(TestClickEvent::staticMetaObject())->connectionCount(), 1);
}

TEST_F(KmEventSignalDispatchTest, SlotMayDeleteTheDispatcher)
{
    auto* dispatch = new KmEventSignalDispatch(fakeItem(3));
    Window closer("closer");
    Window accepter("accepter");
    closer.m_dispatch = dispatch;
    // The deleting slot is connected first, so the accepting slot has to run after the dispatcher
    // is gone. dispatch() must still return true without using its deleted object, and the
    // connection to accepter must be released by then, leaving its count at 1.
    dispatch->connect(TestClickEvent::staticMetaObject(), &closer, &Window::onEventDeletingDispatch);
    dispatch->connect(TestClickEvent::staticMetaObject(), &accepter, &Window::onEventAccepting);
    TestClickEvent click;
    EXPECT_TRUE(dispatch->dispatch(fakeItem(3), &click));
    EXPECT_EQ(closer.m_dispatch, nullptr);
    EXPECT_EQ(seen().size(), 2u);
    EXPECT_EQ(accepter.life()->count, 1);
}

TEST_F(KmEventSignalDispatchTest, DestroyingTheDispatcherReleasesEveryConnection)
{
    Window window("w");
    {
        KmEventSignalDispatch dispatch;
        dispatch.connect(TestClickEvent::staticMetaObject(), &window, &Window::onEvent);
        dispatch.connect(TestPointerEvent::staticMetaObject(), &window, &Window::onEvent);
        // One for the window itself plus one for each of the two connections; the dispatcher's
        // destruction takes it back to 1.
        EXPECT_EQ(window.life()->count, 3);
    }
    EXPECT_EQ(window.life()->count, 1);
}

TEST_F(KmEventSignalDispatchTest, TypedSlotIsConnectedToTheClassItTakes)
{
    KmEventSignalDispatch dispatch(fakeItem(1));
    Window window("typed");
    // No event class is passed: it is taken from the slot's parameter type, so only the
    // TestClickEvent signal comes into being.
    ASSERT_TRUE(dispatch.connect(&window, &Window::onClick));
    EXPECT_NE(dispatch.signal(TestClickEvent::staticMetaObject()), nullptr);
    EXPECT_EQ(dispatch.signal(TestPointerEvent::staticMetaObject()), nullptr);
    TestClickEvent click;
    click.m_button = 7;
    EXPECT_FALSE(dispatch.dispatch(fakeItem(2), &click));
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].sender, fakeItem(2));
    EXPECT_EQ(seen()[0].event, &click);
    EXPECT_EQ(window.m_buttons, std::vector<int>{7});
}

TEST_F(KmEventSignalDispatchTest, TypedSlotOfABaseClassHearsOnlyThatClass)
{
    KmEventSignalDispatch dispatch;
    Window window("base");
    ASSERT_TRUE(dispatch.connect(&window, &Window::onPointer));
    TestClickEvent click;
    // A click is also a TestPointerEvent and could be passed to this slot, but the lookup uses the
    // exact class, as with untyped connections.
    EXPECT_FALSE(dispatch.dispatch(nullptr, &click));
    EXPECT_TRUE(seen().empty());
    TestPointerEvent pointer;
    dispatch.dispatch(nullptr, &pointer);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].event, &pointer);
}

TEST_F(KmEventSignalDispatchTest, TypedConnectionsNeverKeepTheirReceiver)
{
    KmEventSignalDispatch dispatch;
    Window* gone = new Window("gone");
    Window stays("stays");
    ASSERT_TRUE(dispatch.connect(gone, &Window::onClick));
    ASSERT_TRUE(dispatch.connect(&stays, &Window::onClick));
    // The window's own count plus its single connection. A connection holds the shared life
    // record, not the window, so deleting the other receiver below is allowed while it is still
    // connected.
    EXPECT_EQ(stays.life()->count, 2);
    delete gone;
    TestClickEvent click;
    dispatch.dispatch(nullptr, &click);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].who, "stays");
    EXPECT_EQ(dispatch.signal(TestClickEvent::staticMetaObject())->connectionCount(), 1);
    // The null slot needs its full type, because the event class is deduced from it and a bare
    // nullptr carries none.
    void (Window::*none)(KmGraphicsItem*, TestClickEvent*) = nullptr;
    EXPECT_FALSE(dispatch.connect(&stays, none));
    EXPECT_FALSE(dispatch.connect(static_cast<Window*>(nullptr), &Window::onClick));
}

TEST_F(KmEventSignalDispatchTest, ConnectRefusesAMissingEventClass)
{
    KmEventSignalDispatch dispatch;
    Window window("w");
    EXPECT_FALSE(dispatch.connect(nullptr, &window, &Window::onEvent));
}

TEST_F(KmEventSignalDispatchTest, DispatcherIsARegisteredClassCreatedByName)
{
    const KmMetaClass* record = KmClassRegistry::instance()->findClass(KmString("KmEventSignalDispatch"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tag(), kmTag("ESDH"));
    KmRttiObject* object = record->create();
    KmEventSignalDispatch* dispatch = kmCast<KmEventSignalDispatch>(object);
    ASSERT_NE(dispatch, nullptr);
    // Creation by name passes no arguments, so the dispatcher starts without an owner.
    EXPECT_EQ(dispatch->owner(), nullptr);
    delete object;
}

TEST_F(KmEventSignalDispatchTest, EventCopiesCarryTheirFourFlagBits)
{
    TestClickEvent click;
    // Eight bits are set but only the low four survive: 0x00FF becomes 0x000F in the copy. The
    // accepted state is among those four, and ignore() then clears it on the copy.
    click.setFlags(0x00FF);
    TestClickEvent copy(click);
    EXPECT_EQ(copy.flags(), 0x000F);
    EXPECT_TRUE(copy.isAccepted());
    copy.ignore();
    EXPECT_FALSE(copy.isAccepted());
    // The copy is still known by its most derived class, which is what dispatch() looks up.
    EXPECT_EQ(copy.eventType(), TestClickEvent::staticMetaObject());
    EXPECT_TRUE(copy.isA(TestPointerEvent::staticMetaObject()));
}
