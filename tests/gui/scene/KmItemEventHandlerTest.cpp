/*
 * Delivers events straight to an item's handler, with no router or view between. Connected
 * callbacks must run first, each given the item, and the handler's own handleEvent() comes last. A
 * callback that deletes the item must stop everything after it. Callbacks and handler report to
 * g_seen, which the fixture resets before each test.
 */
#include "gui/scene/KmItemEventHandler.h"

#include "gui/app/KmDeferredDelete.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmSceneEvent.h"

#include <gtest/gtest.h>

class ItemHandlerTestEvent : public KmSceneEvent {
    KM_OBJECT(ItemHandlerTestEvent)
};

KM_DEFINE_CLASS(ItemHandlerTestEvent, KmSceneEvent, 0)

namespace {

// What the callbacks and the handler's own handling saw.
struct Seen {
    int laterCallbacks = 0;
    int handled = 0;
    KmGraphicsItem* laterOwner = nullptr;
};

// The callbacks are plain functions with no state of their own, so they report through this
// global.
Seen g_seen;

class CountingHandler : public KmItemEventHandler {
public:
    explicit CountingHandler(KmGraphicsItem* item)
        : KmItemEventHandler(item)
    {
    }
    void handleEvent(KmSceneEvent*) override { ++g_seen.handled; }
};

void deleteOwner(KmGraphicsItem* owner, KmSceneEvent*)
{
    delete owner;
}

void recordLater(KmGraphicsItem* owner, KmSceneEvent*)
{
    ++g_seen.laterCallbacks;
    g_seen.laterOwner = owner;
}

class KmItemEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { g_seen = Seen(); }
    void TearDown() override
    {
        // A handler whose item went while it delivered is deleted later.
        if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
            deferred->flush();
    }
};

} // namespace

TEST_F(KmItemEventHandlerTest, CallbacksRunInOrderWithTheItemThenTheHandler)
{
    KmGraphicsScene scene;
    KmGraphicsItem* item = new KmGraphicsItem(nullptr, &scene);
    CountingHandler* handler = new CountingHandler(item);
    item->setEventHandler(handler);
    ASSERT_TRUE(handler->connect(ItemHandlerTestEvent::staticMetaObject(), &recordLater));
    ItemHandlerTestEvent event;
    handler->deliver(&event);
    EXPECT_EQ(1, g_seen.laterCallbacks);
    EXPECT_EQ(item, g_seen.laterOwner);
    EXPECT_EQ(1, g_seen.handled);
    // The scene is declared first and still lives here, so the item goes before its scene does.
    delete item;
}

// The handler outlives the item here (its deletion waits until it has delivered), so only
// the item's going can end the run.
TEST_F(KmItemEventHandlerTest, ACallbackThatDeletesTheItemEndsTheRun)
{
    KmGraphicsScene scene;
    KmGraphicsItem* item = new KmGraphicsItem(nullptr, &scene);
    CountingHandler* handler = new CountingHandler(item);
    item->setEventHandler(handler);
    ASSERT_TRUE(handler->connect(ItemHandlerTestEvent::staticMetaObject(), &deleteOwner));
    // The order matters: recordLater comes after deleteOwner, so it would be the next to receive
    // the deleted item.
    ASSERT_TRUE(handler->connect(ItemHandlerTestEvent::staticMetaObject(), &recordLater));
    ItemHandlerTestEvent event;
    // From here on item dangles, so the checks read only g_seen.
    handler->deliver(&event);
    EXPECT_EQ(0, g_seen.laterCallbacks) << "a callback ran with the deleted item";
    EXPECT_EQ(0, g_seen.handled) << "the handler handled an event for the deleted item";
}
