// The test items' memory: a deleted one must fault on any access, or the tests of deletion
// during dispatch pass by luck.

#include "tests/support/GuardedHeap.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "EventTestSupport.h"

namespace {

DWORD pageState(const void* address)
{
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(address, &info, sizeof info) != sizeof info)
        return 0;
    return info.State;
}

TEST(GuardedHeapTest, ADeletedTestItemsPagesCanNoLongerBeRead)
{
    PoisonedItem* item = new PoisonedItem;
    ASSERT_NE(item, nullptr);
    const void* block = item;
    const void* last = reinterpret_cast<const char*>(item) + sizeof(PoisonedItem) - 1;
    EXPECT_TRUE(guardedheap::isLive(block));
    EXPECT_EQ(pageState(block), DWORD(MEM_COMMIT));
    delete item;
    EXPECT_FALSE(guardedheap::isLive(block));
    // Reserved but not committed: every read, the vtable's first, is an access violation.
    EXPECT_EQ(pageState(block), DWORD(MEM_RESERVE));
    EXPECT_EQ(pageState(last), DWORD(MEM_RESERVE));
}

TEST(GuardedHeapTest, FreedAddressesAreNeverGivenOutAgain)
{
    std::vector<const void*> freed;
    for (int i = 0; i < 50; ++i) {
        LoggingItemHandler* handler = new LoggingItemHandler(nullptr, "h");
        PoisonedAnimation* animation = new PoisonedAnimation(nullptr, "opacity");
        for (const void* old : freed) {
            EXPECT_NE(static_cast<const void*>(handler), old);
            EXPECT_NE(static_cast<const void*>(animation), old);
        }
        freed.push_back(handler);
        freed.push_back(animation);
        delete handler;
        delete animation;
        EXPECT_EQ(pageState(freed[freed.size() - 2]), DWORD(MEM_RESERVE));
        EXPECT_EQ(pageState(freed.back()), DWORD(MEM_RESERVE));
    }
}

} // namespace
