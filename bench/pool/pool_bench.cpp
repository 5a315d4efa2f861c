// Prints the time per allocation and release for the memory pool, malloc/free and
// HeapAlloc/HeapFree, for 8-, 32-, 100- and 256-byte blocks, on one thread and on four at
// once; then KmString copy, append and compare against std::wstring; the ratios come last.
//
// Two patterns per allocator: "pair" allocates and frees one block at a time (the cheapest
// case for any allocator), "batch" holds 1,000 blocks before freeing them (closer to a scene
// being built and torn down). Each figure is the best of five runs.
#include "gui/core/KmMemPool.h"
#include "gui/core/KmString.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The empty asm statement takes the pointer as input and declares that memory may change. The
// optimiser must therefore assume the block is used, and cannot drop the allocation or the writes
// made before this call.
inline void keep(const void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

double now()
{
    // The initialiser runs on the first call alone, so later calls pay for just the counter read.
    // The frequency does not change while the system runs.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The order of the enumerators is also the order of kAllocatorNames, of `allocators` in main and
// of the last index of `figures`. A new allocator has to take the same position in each.
enum class Allocator { Pool, Malloc, Heap };
const char* const kAllocatorNames[] = {"mp_alloc", "malloc", "HeapAlloc"};

// The switch runs inside the timed loop for each allocator, so its small cost is part of every
// figure. A block must go back through `release` with the same Allocator value it came from.
inline void* allocate(Allocator a, std::size_t size)
{
    switch (a) {
    case Allocator::Pool: return mp_alloc(size);
    case Allocator::Malloc: return std::malloc(size);
    case Allocator::Heap: return HeapAlloc(GetProcessHeap(), 0, size);
    }
    return nullptr;
}

inline void release(Allocator a, void* p)
{
    switch (a) {
    case Allocator::Pool: mp_free(p); break;
    case Allocator::Malloc: std::free(p); break;
    case Allocator::Heap: HeapFree(GetProcessHeap(), 0, p); break;
    }
}

constexpr int kPairs = 1000000;        // per run on one thread
constexpr int kThreadedPairs = 100000; // per thread and run with four threads
// Both pair counts must be multiples of this. runPattern does pairs / kBatch whole rounds, while
// `measure` divides by the full count: 1,000,000 pairs make 1,000 rounds and 100,000 make 100.
constexpr int kBatch = 1000;

void runPattern(Allocator a, std::size_t size, bool batch, int pairs)
{
    if (!batch) {
        for (int i = 0; i < pairs; ++i) {
            void* p = allocate(a, size);
            // Writing the first byte makes the block's memory part of the measured work, and gives
            // `keep` a store to preserve.
            static_cast<char*>(p)[0] = 1;
            keep(p);
            release(a, p);
        }
        return;
    }
    // The array is on the calling thread's own stack, so threads running at once share the
    // allocator but never each other's blocks.
    void* blocks[kBatch];
    for (int round = 0; round < pairs / kBatch; ++round) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = allocate(a, size);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        // One call covers the whole batch: the address of the array escapes, and the memory
        // clobber extends to the blocks its pointers lead to.
        keep(blocks);
        // Blocks go back in reverse order, the last one allocated first.
        for (int i = kBatch - 1; i >= 0; --i)
            release(a, blocks[i]);
    }
}

// Nanoseconds per allocate+release pair, as seen by each of `threads` threads running at once.
double measure(Allocator a, std::size_t size, bool batch, int threads)
{
    const int pairs = threads == 1 ? kPairs : kThreadedPairs;
    // Larger than any real time, so the first run always replaces it.
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const double start = now();
        if (threads == 1) {
            runPattern(a, size, batch, pairs);
        } else {
            // The clock also covers starting and joining the threads, and stops when the slowest
            // one is done. That cost is spread over 100,000 pairs: 100 microseconds of it would
            // add 1 ns to the figure.
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([=] { runPattern(a, size, batch, pairs); });
            for (std::thread& w : workers)
                w.join();
        }
        const double elapsed = now() - start;
        if (elapsed < best)
            best = elapsed;
    }
    // Divides by one thread's pairs, not by the total of all threads. Four threads that each
    // finish 100,000 pairs in 10 ms give 100 ns, not 25.
    return best * 1e9 / pairs;
}

// Returns nanoseconds per call of `body`, from the fastest of five runs. A body that performs
// several operations per call needs its result divided again by the caller.
template <class F> double timeLoop(int iterations, F&& body)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const double start = now();
        for (int i = 0; i < iterations; ++i)
            body(i);
        const double elapsed = now() - start;
        if (elapsed < best)
            best = elapsed;
    }
    return best * 1e9 / iterations;
}

struct StringFigures {
    const char* name;
    double km;
    double std;
};

std::vector<StringFigures> measureStrings()
{
    // Its 40 characters exceed the inline buffer of the usual std::wstring implementations, so
    // copying the wide string has to allocate.
    const wchar_t* text = L"kmgui:theme/gui/pushbutton_normal_40.png";
    std::vector<StringFigures> figures;
    constexpr int kIterations = 1000000;

    const KmString km(text);
    const std::wstring wide(text);
    figures.push_back({"copy (40 characters)",
                       timeLoop(kIterations, [&](int) { KmString c(km); keep(c.constData()); }),
                       timeLoop(kIterations, [&](int) { std::wstring c(wide); keep(c.data()); })});

    // 1,000 calls of 1,000 appends make a million operations, and the division by 1,000 turns time
    // per call into time per append. Each call starts from an empty string without reserving, so
    // growth, construction and release are included.
    figures.push_back({"append 1 character x 1000",
                       timeLoop(kIterations / 1000, [&](int) {
                           KmString s;
                           for (int i = 0; i < 1000; ++i)
                               s.append(L'x');
                           keep(s.constData());
                       }) / 1000,
                       timeLoop(kIterations / 1000, [&](int) {
                           std::wstring s;
                           for (int i = 0; i < 1000; ++i)
                               s.push_back(L'x');
                           keep(s.data());
                       }) / 1000});

    const KmString piece(L"0123456789");
    const std::wstring widePiece(L"0123456789");
    // Here 10,000 calls make 100 appends each. The figure is per append of ten characters, not per
    // character.
    figures.push_back({"append 10 characters x 100",
                       timeLoop(kIterations / 100, [&](int) {
                           KmString s;
                           for (int i = 0; i < 100; ++i)
                               s.append(piece);
                           keep(s.constData());
                       }) / 100,
                       timeLoop(kIterations / 100, [&](int) {
                           std::wstring s;
                           for (int i = 0; i < 100; ++i)
                               s.append(widePiece);
                           keep(s.data());
                       }) / 100});

    // Two equal texts in separate blocks, and two that differ in their last character.
    const KmString kmOther(text);
    const std::wstring wideOther(text);
    std::wstring lastDiffers(text);
    // Turns the final "g" into "q", so `text` sorts before it and the first 39 characters match.
    // An ordering comparison has to get to the end before it can decide.
    lastDiffers.back() = L'q';
    const KmString kmLast(lastDiffers.c_str());
    // Volatile, so each result has to be added and stored. With every comparison true, four loops
    // of five runs reach 20,000,000, well within an int.
    volatile int sink = 0;
    figures.push_back({"compare == (equal, 40 characters)",
                       timeLoop(kIterations, [&](int) { sink = sink + (km == kmOther); }),
                       timeLoop(kIterations, [&](int) { sink = sink + (wide == wideOther); })});
    figures.push_back({"compare < (last character differs)",
                       timeLoop(kIterations, [&](int) { sink = sink + (km < kmLast); }),
                       timeLoop(kIterations, [&](int) { sink = sink + (wide < lastDiffers); })});
    return figures;
}

} // namespace

// With the argument "strings" only the string figures are measured, with "pool" only the
// allocator figures.
int main(int argc, char** argv)
{
    // Each flag is cleared only by the other mode's word, so an argument that is neither "strings"
    // nor "pool" runs both parts, just as no argument does.
    const bool pool = argc < 2 || std::strcmp(argv[1], "strings") != 0;
    const bool text = argc < 2 || std::strcmp(argv[1], "pool") != 0;
    const std::size_t sizes[] = {8, 32, 100, 256};
    const Allocator allocators[] = {Allocator::Pool, Allocator::Malloc, Allocator::Heap};
    // Filled only when `pool` is set. The ratio loop at the end tests the same flag, so it never
    // reads unset entries.
    double figures[2][2][4][3]; // [threads 1/4][pair/batch][size][allocator]
    const int threadCounts[] = {1, 4};

    if (pool)
        std::printf("Memory pool benchmark (best of 5 runs of %d pairs on one thread, %d per thread on four)%s\n\n",
                kPairs, kThreadedPairs,
                mp_isPoolDisabled() ? "  [pool disabled by the command line]" : "");
    for (int t = 0; t < 2 && pool; ++t) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            std::printf("ns per alloc+free, %d thread%s, %s:\n", threadCounts[t], threadCounts[t] > 1 ? "s at once" : "",
                        pattern ? "batch of 1,000 live blocks" : "pair");
            std::printf("  %6s %12s %12s %12s\n", "bytes", kAllocatorNames[0], kAllocatorNames[1], kAllocatorNames[2]);
            for (int s = 0; s < 4; ++s) {
                for (int a = 0; a < 3; ++a)
                    figures[t][pattern][s][a] = measure(allocators[a], sizes[s], pattern == 1, threadCounts[t]);
                std::printf("  %6u %12.1f %12.1f %12.1f\n", unsigned(sizes[s]), figures[t][pattern][s][0],
                            figures[t][pattern][s][1], figures[t][pattern][s][2]);
            }
            std::printf("\n");
        }
    }

    // Stays empty when the string part is skipped, so the two loops over it print nothing.
    const std::vector<StringFigures> strings = text ? measureStrings() : std::vector<StringFigures>();
    if (text)
        std::printf("ns per operation, KmString against std::wstring:\n");
    if (text)
        std::printf("  %-36s %10s %12s\n", "operation", "KmString", "std::wstring");
    for (const StringFigures& f : strings)
        std::printf("  %-36s %10.1f %12.1f\n", f.name, f.km, f.std);

    // Each ratio divides our time by the other's: 20 ns against 40 ns prints 0.50.
    std::printf("\nRatios (below 1 means ours is faster):\n");
    for (int t = 0; t < 2 && pool; ++t)
        for (int pattern = 0; pattern < 2; ++pattern)
            for (int s = 0; s < 4; ++s)
                std::printf("  %d thread%s %-5s %3u bytes: mp/malloc %5.2f   mp/HeapAlloc %5.2f\n", threadCounts[t],
                            threadCounts[t] > 1 ? "s" : " ", pattern ? "batch" : "pair", unsigned(sizes[s]),
                            figures[t][pattern][s][0] / figures[t][pattern][s][1],
                            figures[t][pattern][s][0] / figures[t][pattern][s][2]);
    for (const StringFigures& f : strings)
        std::printf("  KmString/std::wstring %-36s %5.2f\n", f.name, f.km / f.std);
    return 0;
}
