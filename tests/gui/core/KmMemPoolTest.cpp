/*
 * Tests the small-block pool through its C-style interface: which size class serves a request, how
 * chunks are carved and grow, and what is reported when blocks are misused. The fixture installs a
 * handler that stores each report in a list shared by the whole file, and puts the previous
 * handler back afterwards. A pool block is a 2-byte header, the payload and a 2-byte guard word,
 * and many expected numbers follow from that. Free counts are compared with a value read earlier
 * in the same test, since other code may already use the pool. Switching the pool off is tested in
 * child processes.
 */
#include "gui/core/KmMemPool.h"

#include "gui/core/KmString.h"

#include "tests/gui/core/CoreTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <malloc.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The list is a function-local static, so it is constructed on first use whatever the order of
// static initialisation.
std::vector<std::wstring>& reports()
{
    static std::vector<std::wstring> texts;
    return texts;
}

void captureReport(const wchar_t* text)
{
    // Copies the text into a string of its own, so a test can read it after the handler has
    // returned.
    reports().push_back(text);
}

std::wstring addressText(const wchar_t* format, const void* pointer)
{
    wchar_t text[128];
    // The formats use %08X, which takes a 32-bit unsigned value, so the pointer is converted
    // first. _snwprintf writes no terminator when the text fills the count, hence the zero stored
    // at 127 below.
    _snwprintf(text, 127, format, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer)));
    text[127] = 0;
    return text;
}

// Constructed during static initialisation, before main and before GoogleTest runs: library
// objects with static storage allocate from the pool at that time.
struct EarlyAllocation {
    EarlyAllocation() : block(mp_alloc(24)), pooled(mp_isPoolBlock(block)), text(L"made before main")
    {
        text.append(L'!');
    }
    // Members are initialised in declaration order, so block must stay ahead of pooled, which is
    // computed from it.
    void* block;
    bool pooled;
    KmString text;
};
EarlyAllocation g_early;

TEST(KmMemPoolStaticInitialisationTest, PoolServesAllocationsBeforeMain)
{
    EXPECT_TRUE(g_early.pooled);
    EXPECT_EQ(24u, mp_size(g_early.block));
    EXPECT_TRUE(g_early.text == L"made before main!");
    // mp_isPoolBlock accepts only the exact payload start, and the characters are expected 16
    // bytes after it.
    EXPECT_TRUE(mp_isPoolBlock(reinterpret_cast<const char*>(g_early.text.constData()) - 16));
}

// Collects the pool's reports instead of showing message boxes.
class KmMemPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives each test, so reports left by an earlier one would upset the counts
        // here.
        reports().clear();
        m_previous = mp_setReportHandler(captureReport);
    }
    void TearDown() override { mp_setReportHandler(m_previous); }

    // The chunk holding `pointer`, or -1.
    static int chunkOf(const void* pointer)
    {
        for (int i = 0; i < mp_chunkCount(); ++i) {
            MpChunkInfo info;
            mp_chunkInfo(i, &info);
            auto* base = static_cast<const char*>(info.base);
            // The range is half open: an address equal to base plus size already lies outside this
            // chunk.
            if (pointer >= base && pointer < base + info.size)
                return i;
        }
        return -1;
    }

    MpReportHandler m_previous = nullptr;
};

// ---- Size classes --------------------------------------------------------------------------

struct SizeCase {
    std::size_t request;
    // Index -1 together with payload 0 marks a request too large for the pool, which goes to the
    // general heap.
    int classIndex;
    std::size_t payload;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the failing case; without
// it the raw bytes would be printed.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << "request " << c.request << " to class " << c.classIndex << " (payload " << c.payload << ")";
}

class KmMemPoolSizeClassTest : public KmMemPoolTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(KmMemPoolSizeClassTest, RequestIsServedBySmallestClassThatHoldsIt)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(c.classIndex, mp_sizeClass(c.request));
    EXPECT_EQ(c.payload, mp_classPayloadSize(c.classIndex));
    void* block = mp_alloc(c.request);
    ASSERT_NE(nullptr, block);
    // Strides are multiples of 4 and the first payload starts 4 bytes into the chunk, so pool
    // payloads are 4-byte aligned and no more is promised here.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % 4);
    if (c.classIndex >= 0) {
        EXPECT_TRUE(mp_isPoolBlock(block));
        EXPECT_EQ(c.payload, mp_size(block));
    } else {
        EXPECT_FALSE(mp_isPoolBlock(block));
        // The heap may round a request up, so the size is compared with what _msize says and is
        // only required to be at least the request.
        EXPECT_EQ(_msize(block), mp_size(block));
        EXPECT_GE(mp_size(block), c.request);
    }
    // Fills exactly the requested bytes. If the class were too small, this would run over the
    // guard word and the free below would be reported.
    std::memset(block, 0x5A, c.request);
    mp_free(block);
    EXPECT_TRUE(reports().empty());
}

// Most classes are tried at their upper limit and just past the limit of the class before, such as
// 24 in class 2 and 25 in class 3. A request of 0 still gets an 8-byte block, and 257 is the first
// size outside the pool.
INSTANTIATE_TEST_SUITE_P(Table, KmMemPoolSizeClassTest,
    ::testing::Values(SizeCase{0, 0, 8}, SizeCase{1, 0, 8}, SizeCase{8, 0, 8}, SizeCase{9, 1, 16},
                      SizeCase{24, 2, 24}, SizeCase{25, 3, 32}, SizeCase{32, 3, 32}, SizeCase{33, 4, 48},
                      SizeCase{48, 4, 48}, SizeCase{49, 5, 64}, SizeCase{80, 6, 80}, SizeCase{96, 7, 96},
                      SizeCase{97, 8, 128}, SizeCase{128, 8, 128}, SizeCase{129, 9, 160},
                      SizeCase{192, 10, 192}, SizeCase{224, 11, 224}, SizeCase{225, 12, 256},
                      SizeCase{256, 12, 256}, SizeCase{257, -1, 0}, SizeCase{100000, -1, 0}));

// ---- Chunks --------------------------------------------------------------------------------

TEST_F(KmMemPoolTest, FirstChunkOfSmallestClassHolds10922Blocks)
{
    // Take class 0 blocks until one comes from a chunk that did not exist before, then count
    // how many that chunk hands out: a fresh chunk's blocks come in address order.
    std::set<int> known;
    for (int i = 0; i < mp_chunkCount(); ++i)
        known.insert(i);
    std::vector<void*> taken;
    int fresh = -1;
    // Uses up the free blocks of existing chunks until the pool has to make a new one. On leaving,
    // the last entry of taken is the first block of the new chunk.
    while (fresh < 0) {
        void* block = mp_alloc(8);
        ASSERT_TRUE(mp_isPoolBlock(block));
        taken.push_back(block);
        const int chunk = chunkOf(block);
        if (!known.count(chunk))
            fresh = chunk;
        // Ends the test instead of looping on if no new chunk ever appears.
        ASSERT_LT(taken.size(), 200000u);
    }
    // Starts at 1 because the loop above has already taken the first block of the fresh chunk.
    int count = 1;
    char* previous = static_cast<char*>(taken.back());
    for (;;) {
        // This loop also takes one block from another chunk before it stops; that block is not
        // counted but is kept so that it gets freed.
        void* block = mp_alloc(8);
        taken.push_back(block);
        if (chunkOf(block) != fresh)
            break;
        EXPECT_EQ(previous + 12, block) << "blocks follow each other without gaps";
        previous = static_cast<char*>(block);
        ++count;
    }
    MpChunkInfo info;
    ASSERT_TRUE(mp_chunkInfo(fresh, &info));
    EXPECT_EQ(0, info.classIndex);
    EXPECT_EQ(count, info.blockCount);
    // The last entry is the block from the other chunk and the count entries before it are from
    // the fresh one. With 5 older blocks and 3 fresh ones taken holds 9, and 9 - 3 - 1 = 5 is the
    // index of the first fresh block.
    EXPECT_EQ(static_cast<char*>(info.base) + 4, taken[taken.size() - count - 1]) << "first payload 4 bytes in";

    // The first chunk the class ever got is 128 KiB, whichever chunk this test saw appear.
    int first = -1;
    // Relies on chunks being listed in the order they were made, so the first entry of class 0 is
    // its oldest chunk.
    for (int i = 0; i < mp_chunkCount() && first < 0; ++i) {
        MpChunkInfo candidate;
        mp_chunkInfo(i, &candidate);
        if (candidate.classIndex == 0)
            first = i;
    }
    MpChunkInfo firstInfo;
    ASSERT_TRUE(mp_chunkInfo(first, &firstInfo));
    EXPECT_EQ(131072u, firstInfo.size);
    EXPECT_EQ(10922, firstInfo.blockCount);
    if (first == fresh) {
        EXPECT_EQ(10922, count);
    }
    // Whichever chunk appeared, it holds what 12-byte blocks from offset 2 leave room for.
    const std::pair<std::size_t, int> capacities[] = {{131072, 10922}, {262144, 21845}, {524288, 43690}, {1048576, 87381}};
    // A chunk size missing from the table would match no row and skip the count check, so this
    // flag makes it fail.
    bool known_size = false;
    for (const auto& [size, blocks] : capacities) {
        if (info.size == size) {
            EXPECT_EQ(blocks, count);
            known_size = true;
        }
    }
    EXPECT_TRUE(known_size) << info.size;

    for (void* block : taken)
        mp_free(block);
    EXPECT_TRUE(reports().empty());
}

TEST_F(KmMemPoolTest, ChunksOfClassGrowFrom128KiBTo1MiBThenStay)
{
    // Class 12 (stride 260) needs few blocks to run through five chunks.
    const int classIndex = 12;
    // Takes a new snapshot on each call, because the loop below makes chunks as it allocates.
    auto chunksOfClass = [&] {
        std::vector<MpChunkInfo> chunks;
        for (int i = 0; i < mp_chunkCount(); ++i) {
            MpChunkInfo info;
            mp_chunkInfo(i, &info);
            if (info.classIndex == classIndex)
                chunks.push_back(info);
        }
        return chunks;
    };
    std::vector<void*> taken;
    // A fifth chunk appears only when the first four are full, after at most 504 + 1008 + 2016 +
    // 4032 = 7560 blocks, well under the limit asserted in the loop.
    while (chunksOfClass().size() < 5) {
        void* block = mp_alloc(256);
        ASSERT_TRUE(mp_isPoolBlock(block));
        taken.push_back(block);
        ASSERT_LT(taken.size(), 100000u);
    }
    const std::vector<MpChunkInfo> chunks = chunksOfClass();
    // Sizes double up to 1 MiB and then repeat. The block counts follow from them: (131072 - 2) /
    // 260 is 504 with 30 bytes left over, and a 1 MiB chunk holds 4032 with 254 left, just short
    // of another block.
    const std::size_t sizes[] = {131072, 262144, 524288, 1048576, 1048576};
    // Blocks of 260 bytes starting 2 bytes in, each ending strictly before the chunk's end.
    const int blocks[] = {504, 1008, 2016, 4032, 4032};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sizes[i], chunks[i].size) << "chunk " << i;
        EXPECT_EQ(blocks[i], chunks[i].blockCount) << "chunk " << i;
        // 64 KiB is the granularity at which VirtualAlloc places reservations.
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(chunks[i].base) % 65536) << "chunk " << i;
    }
    for (void* block : taken) {
        const int chunk = chunkOf(block);
        MpChunkInfo info;
        ASSERT_TRUE(mp_chunkInfo(chunk, &info));
        const std::size_t offset = static_cast<char*>(block) - static_cast<char*>(info.base);
        // Payloads lie at offsets 4, 264, 524 and so on, which all leave 4 when divided by the
        // stride.
        EXPECT_EQ(4u, offset % 260);
        EXPECT_LE(offset + 256 + 2, info.size - 1) << "the guard word lies inside the chunk";
    }
    for (void* block : taken)
        mp_free(block);
    EXPECT_TRUE(reports().empty());
}

// ---- Corruption reports --------------------------------------------------------------------

TEST_F(KmMemPoolTest, DoubleFreeIsReportedOnceAndLeavesFreeListIntact)
{
    void* a = mp_alloc(40);
    void* b = mp_alloc(40);
    const int classIndex = mp_sizeClass(40);
    mp_free(a);
    // Read after the first free, so the second free must leave exactly this number.
    const int freeBefore = mp_freeBlockCount(classIndex);
    mp_free(a);
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(addressText(L"mp_free - repeat free block 0x%08X!", a), reports()[0]);
    EXPECT_EQ(freeBefore, mp_freeBlockCount(classIndex));

    // The list still hands out each block once: a first, then never a again.
    void* again = mp_alloc(40);
    // The free list hands out the most recently freed block first. Had the second free entered a
    // again, the next allocation would return it too, and two owners would share one block.
    EXPECT_EQ(a, again);
    void* next = mp_alloc(40);
    EXPECT_NE(a, next);
    EXPECT_NE(b, next);
    EXPECT_EQ(freeBefore - 2, mp_freeBlockCount(classIndex));
    mp_free(again);
    mp_free(next);
    mp_free(b);
    EXPECT_EQ(1u, reports().size());
}

TEST_F(KmMemPoolTest, TwoByteOverrunIsReportedWhenBlockIsFreed)
{
    auto* block = static_cast<unsigned char*>(mp_alloc(20));
    // The request of 20 is served from the 24-byte class, so bytes 20 to 23 may be written and the
    // overrun starts at byte 24.
    ASSERT_EQ(24u, mp_size(block));
    std::memset(block, 0x11, 24 + 2); // the two bytes past the payload are the guard word
    // Nothing watches the write itself; the damage is only noticed when the guard word is checked
    // on the free.
    EXPECT_TRUE(reports().empty());
    mp_free(block);
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(addressText(L"mp_free - detect block 0x%08X corrupt!", block), reports()[0]);

    // The block was freed anyway and its guard repaired: taking it again is quiet.
    void* again = mp_alloc(20);
    EXPECT_EQ(block, again);
    mp_free(again);
    EXPECT_EQ(1u, reports().size());
}

TEST_F(KmMemPoolTest, CorruptFreeBlockIsReportedWhenHandedOutAndStillUsed)
{
    // 60 bytes come from the 64-byte class, so offsets 64 and 65 are the guard word.
    auto* block = static_cast<unsigned char*>(mp_alloc(60));
    mp_free(block);
    // A write after release that runs over the end of the freed block.
    block[64] = 0;
    block[65] = 0;
    void* again = mp_alloc(60);
    EXPECT_EQ(block, again);
    ASSERT_EQ(1u, reports().size());
    // The text names mp_alloc, because here the check on handing the block out finds the damage,
    // not the one on freeing.
    EXPECT_EQ(addressText(L"mp_alloc - detect block 0x%08X corrupt!", block), reports()[0]);
    mp_free(again);
    EXPECT_EQ(1u, reports().size()) << "the guard was rewritten when the block was handed out";
}

TEST_F(KmMemPoolTest, OverwrittenFreeListLinkIsNotFollowed)
{
    // Typed as a pointer to pointers so that one store covers the start of the payload, where a
    // free block keeps its link to the next.
    auto* a = static_cast<void**>(mp_alloc(100));
    mp_free(a);
    int local = 0;
    *a = &local; // a write after release into the link of the free block
    void* again = mp_alloc(100);
    EXPECT_EQ(static_cast<void*>(a), again);
    ASSERT_EQ(1u, reports().size());
    void* next = mp_alloc(100);
    ASSERT_NE(nullptr, next);
    // Links name the start of a block, 2 bytes before its payload. Had the pool followed the
    // forged link, next minus 2 would be the address of local.
    EXPECT_NE(static_cast<void*>(&local), static_cast<void*>(static_cast<char*>(next) - 2));
    EXPECT_TRUE(mp_isPoolBlock(next));
    mp_free(next);
    mp_free(again);
}

TEST_F(KmMemPoolTest, FreeOfPointerInsideBlockIsReportedAndIgnored)
{
    auto* block = static_cast<char*>(mp_alloc(64));
    const int classIndex = mp_sizeClass(64);
    // Taken while the block is in use: the bad free must not change the count, and the proper free
    // at the end must raise it by one.
    const int freeBefore = mp_freeBlockCount(classIndex);
    EXPECT_FALSE(mp_isPoolBlock(block + 4));
    mp_free(block + 4);
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(addressText(L"mp_free - detect block 0x%08X corrupt!", block + 4), reports()[0]);
    EXPECT_EQ(freeBefore, mp_freeBlockCount(classIndex));
    EXPECT_EQ(0u, mp_size(block + 4));
    mp_free(block);
    EXPECT_EQ(freeBefore + 1, mp_freeBlockCount(classIndex));
}

// ---- Foreign pointers ----------------------------------------------------------------------

TEST_F(KmMemPoolTest, ForeignHeapPointersAreSizedAndFreed)
{
    // The first three sizes would also fit a pool class, so the pool has to recognise the pointer
    // by its address and not by its size.
    for (std::size_t size : {std::size_t(1), std::size_t(16), std::size_t(100), std::size_t(5000)}) {
        void* block = std::malloc(size);
        ASSERT_NE(nullptr, block);
        EXPECT_FALSE(mp_isPoolBlock(block));
        EXPECT_EQ(_msize(block), mp_size(block));
        mp_free(block);
    }
    // Null has size 0, and freeing it does nothing and is not reported.
    EXPECT_EQ(0u, mp_size(nullptr));
    mp_free(nullptr);
    EXPECT_TRUE(reports().empty());
}

TEST_F(KmMemPoolTest, MembershipTestNeverTouchesForeignMemory)
{
    // An inaccessible page and a guard page: reading either would fault or, worse, silently
    // consume the guard page's one-time exception.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* noAccess = static_cast<char*>(VirtualAlloc(nullptr, system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    auto* guarded = static_cast<char*>(VirtualAlloc(nullptr, system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD));
    auto* reserved = static_cast<char*>(VirtualAlloc(nullptr, system.dwPageSize, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(nullptr, noAccess);
    ASSERT_NE(nullptr, guarded);
    ASSERT_NE(nullptr, reserved);
    int local = 0;
    // Covers addresses at and just inside each page, readable stack memory, and values near both
    // ends of the 32-bit range, where stepping back or forward from the pointer could wrap.
    const void* pointers[] = {noAccess, noAccess + 4, guarded, guarded + 4, reserved + 8, &local,
                              reinterpret_cast<void*>(4), reinterpret_cast<void*>(0xFFFFFFFC)};
    for (const void* pointer : pointers)
        EXPECT_FALSE(mp_isPoolBlock(pointer)) << pointer;

    // The guard page still raises its exception on first touch: nothing consumed it.
    MEMORY_BASIC_INFORMATION info{};
    // VirtualQuery reads the page's attributes without touching its memory. Windows clears
    // PAGE_GUARD on the first access, so finding it still set proves that no access happened.
    ASSERT_NE(0u, VirtualQuery(guarded, &info, sizeof(info)));
    EXPECT_TRUE(info.Protect & PAGE_GUARD);

    // MEM_RELEASE requires a size of 0 and the base address that VirtualAlloc returned.
    VirtualFree(noAccess, 0, MEM_RELEASE);
    VirtualFree(guarded, 0, MEM_RELEASE);
    VirtualFree(reserved, 0, MEM_RELEASE);
    EXPECT_FALSE(mp_isPoolBlock(nullptr));
}

// ---- Reallocation --------------------------------------------------------------------------

TEST_F(KmMemPoolTest, ReallocWithinClassKeepsBlock)
{
    auto* block = static_cast<char*>(mp_alloc(20));
    std::memcpy(block, "0123456789abcdefghij", 20);
    // The block already has 24 bytes of payload, so growing from 20 to 24 needs no move and the
    // pointer stays the same.
    void* same = mp_realloc(block, 24);
    EXPECT_EQ(block, same);
    EXPECT_EQ(0, std::memcmp(same, "0123456789abcdefghij", 20));
    void* smaller = mp_realloc(same, 3);
    EXPECT_EQ(block, smaller) << "shrinking stays in the block too";
    mp_free(smaller);
    EXPECT_TRUE(reports().empty());
}

TEST_F(KmMemPoolTest, ReallocBeyondClassMovesDataToLargerBlock)
{
    auto* block = static_cast<char*>(mp_alloc(20));
    // The literal is 23 characters plus its terminator, which fills the whole 24-byte payload,
    // beyond the 20 bytes asked for.
    std::memcpy(block, "0123456789abcdefghijklm", 24);
    const int classIndex = mp_sizeClass(20);
    const int freeBefore = mp_freeBlockCount(classIndex);
    auto* moved = static_cast<char*>(mp_realloc(block, 25));
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(block, moved);
    EXPECT_EQ(32u, mp_size(moved));
    // All 24 bytes must arrive, so the move has to copy the old payload size; the original request
    // of 20 would be too few.
    EXPECT_EQ(0, std::memcmp(moved, "0123456789abcdefghijklm", 24));
    EXPECT_EQ(freeBefore + 1, mp_freeBlockCount(classIndex)) << "the old block went back to its class";

    // Over 256 bytes the data leaves the pool for the general heap, and the next call then grows a
    // heap block.
    auto* large = static_cast<char*>(mp_realloc(moved, 1000));
    ASSERT_NE(nullptr, large);
    EXPECT_FALSE(mp_isPoolBlock(large));
    EXPECT_EQ(0, std::memcmp(large, "0123456789abcdefghijklm", 24));
    std::memset(large + 24, 'x', 976);
    auto* larger = static_cast<char*>(mp_realloc(large, 100000));
    ASSERT_NE(nullptr, larger);
    EXPECT_EQ(0, std::memcmp(larger, "0123456789abcdefghijklm", 24));
    // Index 999 is the last byte of the 1000 asked for before, so it shows that the copy reached
    // the end of the old heap block.
    EXPECT_EQ('x', larger[999]);
    mp_free(larger);
    EXPECT_TRUE(reports().empty());
}

TEST_F(KmMemPoolTest, ReallocOfNullAllocates)
{
    void* block = mp_realloc(nullptr, 50);
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(mp_isPoolBlock(block));
    // 50 bytes are more than the 48-byte class holds, so the next one serves them.
    EXPECT_EQ(64u, mp_size(block));
    mp_free(block);
}

TEST_F(KmMemPoolTest, ReallocOfFreedBlockIsReportedAndRefused)
{
    void* block = mp_alloc(20);
    mp_free(block);
    const int classIndex = mp_sizeClass(20);
    const int freeBefore = mp_freeBlockCount(classIndex);
    // A refused call returns null and changes nothing. Its report carries the same text as a bad
    // free, with mp_free in it.
    EXPECT_EQ(nullptr, mp_realloc(block, 10));
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(addressText(L"mp_free - detect block 0x%08X corrupt!", block), reports()[0]);
    EXPECT_EQ(freeBefore, mp_freeBlockCount(classIndex));
    // The block is still free exactly once: the next allocation gets it, the one after does not.
    void* first = mp_alloc(20);
    void* second = mp_alloc(20);
    EXPECT_EQ(block, first);
    EXPECT_NE(block, second);
    mp_free(first);
    mp_free(second);
}

// ---- Threads -------------------------------------------------------------------------------

TEST_F(KmMemPoolTest, ManyThreadsAllocateAndFreeWithoutLostOrDoubledBlocks)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    // The six sizes fall into six different classes, so each comparison at the end looks at a
    // separate free list.
    const std::size_t sizes[] = {8, 24, 40, 100, 200, 256};
    // Counts blocks in use as all blocks carved for the class minus the free ones. A new chunk
    // raises both by the same number, so the result stays comparable however many chunks the
    // threads cause.
    auto usedBlocks = [](int classIndex) {
        long long carved = 0;
        for (int i = 0; i < mp_chunkCount(); ++i) {
            MpChunkInfo info;
            mp_chunkInfo(i, &info);
            if (info.classIndex == classIndex)
                carved += info.blockCount;
        }
        return carved - mp_freeBlockCount(classIndex);
    };
    std::vector<long long> usedBefore;
    for (std::size_t size : sizes)
        usedBefore.push_back(usedBlocks(mp_sizeClass(size)));

    // Threads only count damage here, and the expectation is checked once on the main thread after
    // they are joined.
    std::atomic<int> damaged{0};
    std::atomic<int> start{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread checks in and spins until all eight have done so, which makes their
            // allocations overlap from the first round.
            ++start;
            while (start.load() < kThreads) {
            }
            std::vector<std::pair<unsigned char*, std::size_t>> live;
            // A seed per thread gives each its own fixed sequence of sizes and choices; only the
            // interleaving differs between runs.
            unsigned seed = 1234567u + t * 7919u;
            const unsigned char mark = static_cast<unsigned char>(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                seed = seed * 1103515245u + 12345u;
                // An empty list forces an allocation and 64 live blocks force a free. In between
                // about two rounds in three allocate, so the list tends to stay well filled.
                if (live.size() < 64 && (live.empty() || (seed >> 16) % 3 != 0)) {
                    const std::size_t size = sizes[(seed >> 8) % 6];
                    auto* block = static_cast<unsigned char*>(mp_alloc(size));
                    std::memset(block, mark, size);
                    live.emplace_back(block, size);
                } else {
                    const std::size_t at = (seed >> 4) % live.size();
                    // Copies the pair, so block and size stay valid when the slot is overwritten
                    // below.
                    auto [block, size] = live[at];
                    // Another thread holding the same block would have overwritten the mark.
                    for (std::size_t i = 0; i < size; ++i)
                        if (block[i] != mark) {
                            ++damaged;
                            break;
                        }
                    mp_free(block);
                    // Fills the gap with the last entry, since order does not matter. If the freed
                    // entry is itself the last, it is copied onto itself and then dropped.
                    live[at] = live.back();
                    live.pop_back();
                }
            }
            for (auto [block, size] : live)
                mp_free(block);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Read only after the joins, when no thread can still add to the counter or to the reports.
    EXPECT_EQ(0, damaged.load());
    EXPECT_TRUE(reports().empty());
    // Every block taken was given back once: the number in use per class is as before.
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(usedBefore[i], usedBlocks(mp_sizeClass(sizes[i]))) << "size " << sizes[i];
}

// ---- Disabling from the command line -------------------------------------------------------

struct CommandLineCase {
    const wchar_t* arguments;
    DWORD expected; // 10 pooled, 11 general heap
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.arguments) << " gives " << c.expected;
}

class KmMemPoolCommandLineTableTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(KmMemPoolCommandLineTableTest, SwitchAnywhereInAnyCaseTurnsPoolOff)
{
    // Runs the probe as a separate process, because the arguments under test must be on a
    // program's own command line. Its exit code carries the answer.
    const coretest::ProbeResult result = coretest::runProbe(GetParam().arguments);
    ASSERT_TRUE(result.started) << "km_core_probe.exe must lie beside the test program";
    EXPECT_EQ(GetParam().expected, result.exitCode) << result.output;
}

// The switch is matched as a piece of text, so it also counts inside x/disablemempoolx and ahead
// of the other argument. The slash is needed and a space within the word breaks the match.
INSTANTIATE_TEST_SUITE_P(Cases, KmMemPoolCommandLineTableTest,
    ::testing::Values(CommandLineCase{L"pool", 10}, CommandLineCase{L"pool /disablemempool", 11},
                      CommandLineCase{L"pool /DISABLEMEMPOOL", 11}, CommandLineCase{L"/DisableMemPool pool", 11},
                      CommandLineCase{L"pool x/disablemempoolx", 11}, CommandLineCase{L"pool -disablemempool", 10},
                      CommandLineCase{L"pool /disable mempool", 10}));

TEST(KmMemPoolCommandLineTest, SwitchBeyondFirst259CharactersIsIgnored)
{
    // 300 filler characters push the switch past position 259, so the probe must still report the
    // pool as on.
    const std::wstring filler(300, L'a');
    const coretest::ProbeResult result = coretest::runProbe(L"pool " + filler + L" /disablemempool");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(10u, result.exitCode);
}

} // namespace
