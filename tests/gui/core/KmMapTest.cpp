/*
 * Exercises the ordered map through its public calls: key order, replacement, removal, erasing
 * while iterating, copying, moving and the stability of value pointers. The tests call verify()
 * after changes and expect a positive result, so a damaged tree shows up even when lookups still
 * succeed. One test replays the same pseudo-random steps on a std::map and compares the two.
 */
#include "gui/core/KmMap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(KmMapTest, StringKeysIterateInCodeUnitOrder)
{
    KmStringMap<int> map;
    // Order follows the numeric code units: the empty string first, then Z (0x5A) before a (0x61),
    // a prefix before its longer form, and 0x4E2D last.
    const wchar_t* names[] = {L"opacity", L"b", L"abc", L"ab", L"\x4E2D", L"Z", L""};
    int value = 0;
    for (const wchar_t* name : names)
        ASSERT_NE(nullptr, map.insert(KmString(name), value++));
    EXPECT_EQ(7, map.count());
    const wchar_t* expected[] = {L"", L"Z", L"ab", L"abc", L"b", L"opacity", L"\x4E2D"};
    int at = 0;
    for (auto entry : map) {
        // Stops before expected[7] would be read if the map yields too many entries.
        ASSERT_LT(at, 7);
        EXPECT_EQ(KmString(expected[at]), entry.key);
        ++at;
    }
    EXPECT_EQ(7, at);
    EXPECT_GT(map.verify(), 0);
}

TEST(KmMapTest, InsertReplacesFindAndRemove)
{
    KmStringMap<KmString> map;
    map.insert(KmString(L"uninstall"), KmString(L":/res/"));
    map.insert(KmString(L"kmgui"), KmString(L":/theme/gui/"));
    map.insert(KmString(L"uninstall"), KmString(L":/res2/"));
    EXPECT_EQ(2, map.count());
    ASSERT_NE(nullptr, map.find(KmString(L"uninstall")));
    EXPECT_EQ(KmString(L":/res2/"), *map.find(KmString(L"uninstall")));
    EXPECT_EQ(nullptr, map.find(KmString(L"missing")));
    EXPECT_EQ(KmString(L"dflt"), map.value(KmString(L"missing"), KmString(L"dflt")));
    EXPECT_TRUE(map.remove(KmString(L"kmgui")));
    EXPECT_FALSE(map.remove(KmString(L"kmgui")));
    EXPECT_FALSE(map.contains(KmString(L"kmgui")));
    EXPECT_EQ(1, map.count());
    // A missing key is inserted with a default value, here a null string, so the count goes from 1
    // to 2.
    KmString* slot = map.findOrInsert(KmString(L"new"));
    ASSERT_NE(nullptr, slot);
    EXPECT_TRUE(slot->isNull());
    EXPECT_EQ(2, map.count());
}

// Against std::map as the reference, through many inserts and removals, with the red-black
// rules checked as it goes.
TEST(KmMapTest, MatchesReferenceThroughRandomInsertsAndRemovals)
{
    KmMap<int, int> map;
    std::map<int, int> reference;
    unsigned seed = 12345;
    for (int step = 0; step < 20000; ++step) {
        seed = seed * 1103515245u + 12345u;
        // Only 500 distinct keys over 20000 steps, so inserts often replace and removals often hit
        // an existing key.
        const int key = static_cast<int>((seed >> 8) % 500);
        if ((seed >> 20) % 3 == 0) {
            EXPECT_EQ(reference.erase(key) == 1, map.remove(key));
        } else {
            map.insert(key, step);
            reference[key] = step;
        }
        if (step % 1000 == 0) {
            ASSERT_GT(map.verify(), 0) << "step " << step;
        }
    }
    ASSERT_GT(map.verify(), 0);
    ASSERT_EQ(static_cast<int>(reference.size()), map.count());
    auto it = reference.begin();
    for (auto entry : map) {
        ASSERT_NE(reference.end(), it);
        EXPECT_EQ(it->first, entry.key);
        EXPECT_EQ(it->second, entry.value);
        ++it;
    }
    EXPECT_EQ(reference.end(), it);
}

TEST(KmMapTest, EraseDuringIterationAndLowerBound)
{
    KmMap<int, int> map;
    for (int i = 0; i < 100; ++i)
        map.insert(i * 2, i);
    // The header has no increment because erase returns the iterator to continue from; the erased
    // one must not be advanced.
    for (auto it = map.begin(); it != map.end();) {
        if (it.key() % 4 == 0)
            it = map.erase(it);
        else
            ++it;
    }
    EXPECT_EQ(50, map.count());
    EXPECT_GT(map.verify(), 0);
    // The loop removed the multiples of 4 and left 2, 6, 10 up to 198, so the first key not below
    // 3 is 6.
    EXPECT_EQ(6, map.lowerBound(3).key());
    EXPECT_EQ(6, map.lowerBound(6).key());
    EXPECT_EQ(map.end(), map.lowerBound(1000));
}

TEST(KmMapTest, CopiesAreDeepAndMovesTransfer)
{
    KmMap<const void*, int> map;
    int a = 0;
    int b = 0;
    map.insert(&a, 1);
    map.insert(&b, 2);
    KmMap<const void*, int> copy = map;
    *copy.find(&a) = 10;
    EXPECT_EQ(1, *map.find(&a));
    EXPECT_EQ(10, *copy.find(&a));
    EXPECT_GT(copy.verify(), 0);
    // The cast to an rvalue reference selects the move constructor; passing copy by name would
    // make a second copy.
    KmMap<const void*, int> moved(static_cast<KmMap<const void*, int>&&>(copy));
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(2, moved.count());
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(moved.end(), moved.begin());
}

TEST(KmMapTest, ValuePointersStayValidAcrossOtherInserts)
{
    KmMap<int, int> map;
    int* first = map.insert(0, 42);
    for (int i = 1; i < 1000; ++i)
        map.insert(i, i);
    EXPECT_EQ(first, map.find(0));
    EXPECT_EQ(42, *first);
}

} // namespace
