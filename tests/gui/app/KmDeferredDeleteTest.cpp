#include "gui/app/KmDeferredDelete.h"

#include "gui/app/KmTimerService.h"
#include "gui/core/KmWeakPtr.h"
#include "tests/support/TestMessageLoop.h"

#include <gtest/gtest.h>

namespace {

int g_destroyed = 0;

// A library object that counts its destructions and may queue another object as it goes.
class Doomed : public KmRttiObject
{
public:
    ~Doomed() override
    {
        ++g_destroyed;
        // This runs inside the service's own deletion step, so the queue grows while it is being
        // processed.
        if (next)
            KmDeferredDelete::instance()->deleteLater(next);
    }

    KmRttiObject* next = nullptr;
};

class KmDeferredDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_destroyed = 0;
        service = KmDeferredDelete::instance();
        ASSERT_NE(service, nullptr);
        // The service starts its timer when it is made; let that first empty step pass.
        ASSERT_TRUE(runMessageLoopUntil([this] { return !service->timer().isActive(); }, 2000));
    }

    KmDeferredDelete* service = nullptr;
};

TEST_F(KmDeferredDeleteTest, DeletesOnlyOnceControlIsBackInTheLoop)
{
    Doomed* doomed = new Doomed;
    ASSERT_NE(doomed, nullptr);
    KmWeakPtr<Doomed> watch(doomed);
    service->deleteLater(doomed);
    EXPECT_TRUE(service->timer().isActive());
    EXPECT_EQ(service->timer().interval(), 16);
    EXPECT_FALSE(watch.isNull());

    ASSERT_TRUE(runMessageLoopUntil([&] { return watch.isNull(); }, 2000));
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_FALSE(service->timer().isActive()) << "nothing left queued, so the timer stops";
}

TEST_F(KmDeferredDeleteTest, AnObjectQueuedTwiceIsDeletedOnce)
{
    Doomed* doomed = new Doomed;
    ASSERT_NE(doomed, nullptr);
    service->deleteLater(doomed);
    service->deleteLater(doomed);
    // The count is of queue entries, not of distinct objects: one object queued twice gives 2.
    EXPECT_EQ(service->pendingCount(), 2);
    ASSERT_TRUE(runMessageLoopUntil([&] { return service->pendingCount() == 0 && g_destroyed > 0; }, 2000));
    // At an interval of 16 ms this leaves room for about three more steps, in which a second
    // deletion would show.
    runMessageLoopFor(50);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(KmDeferredDeleteTest, AnObjectDestroyedBeforeItsTurnIsSkipped)
{
    Doomed* early = new Doomed;
    Doomed* late = new Doomed;
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    KmWeakPtr<Doomed> watchLate(late);
    service->deleteLater(early);
    service->deleteLater(late);
    // The entry for this object is still queued. The direct delete brings the counter to 1, and
    // the final 2 shows that the service added only the other object.
    delete early;
    ASSERT_EQ(g_destroyed, 1);
    ASSERT_TRUE(runMessageLoopUntil([&] { return watchLate.isNull(); }, 2000));
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(KmDeferredDeleteTest, ObjectsQueuedByADeletionWaitForTheNextStep)
{
    Doomed* first = new Doomed;
    Doomed* second = new Doomed;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    KmWeakPtr<Doomed> watchSecond(second);
    first->next = second;
    service->deleteLater(first);
    // One processing step, as the timer would run it: the deletion of the first object queues
    // the second, which waits, and the timer keeps running for it.
    service->process();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(service->pendingCount(), 1);
    EXPECT_FALSE(watchSecond.isNull());
    EXPECT_TRUE(service->timer().isActive());
    ASSERT_TRUE(runMessageLoopUntil([&] { return watchSecond.isNull(); }, 2000));
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_FALSE(service->timer().isActive());
}

TEST_F(KmDeferredDeleteTest, FlushDeletesEverythingWithoutALoop)
{
    Doomed* first = new Doomed;
    Doomed* second = new Doomed;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->next = second;
    service->deleteLater(first);
    // Deleting the first object queues the second during the flush, so a single pass over the
    // initial queue would leave the counter at 1.
    service->flush();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_FALSE(service->timer().isActive());
    EXPECT_EQ(KmTimerService::instance()->timerCount(), 0);
}

TEST_F(KmDeferredDeleteTest, ANullObjectIsNotQueued)
{
    service->deleteLater(nullptr);
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_FALSE(service->timer().isActive());
}

} // namespace
