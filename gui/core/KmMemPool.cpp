#include "gui/core/KmMemPool.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <malloc.h>

// [SECTIONS] pool state · initialisation · block lookup · reports · chunks · public operations
//
// Everything here is zero- or constant-initialised data: the pool is called by constructors
// that run during static initialisation, in an order nobody controls, so it must not depend
// on a constructor of its own.

static_assert(sizeof(void*) == 4,
              "the pool stores block links and the granule map in 32-bit form");

namespace {

// ---- Pool state ----------------------------------------------------------------------------

constexpr std::uint16_t kGuardWord = 0xCDAB;
constexpr std::uint16_t kFreeFlag = 0x0001;
constexpr int kChunkIndexShift = 6;
constexpr std::size_t kFirstChunkSize = 128 * 1024;
constexpr std::size_t kLargestChunkSize = 1024 * 1024;
// Chunks come from VirtualAlloc, whose reservations start on the 64 KiB allocation
// granularity and whose sizes here are multiples of it, so a 64 KiB granule of the address
// space belongs to at most one chunk. One 16-bit slot per granule of the 4 GiB a 32-bit
// process can see (128 KiB in all) answers "which chunk holds this address" in one read of
// our own memory, never of the pointer's.
constexpr unsigned kGranuleShift = 16;
constexpr std::size_t kGranuleCount = std::size_t(1) << (32 - kGranuleShift);

struct ClassEntry {
    std::size_t lastChunkSize;
    std::uint8_t* freeHead; // header address of the first free block
};

struct ChunkEntry {
    std::uint8_t* base;
    std::size_t size;
    ClassEntry* classEntry;
    std::size_t payloadSize;
    int classIndex;
    int blockCount;
};

ClassEntry g_classes[kMpClassCount];
ChunkEntry g_chunks[kMpMaxChunks];
volatile LONG g_chunkCount;
std::uint16_t g_granuleMap[kGranuleCount]; // chunk index + 1, 0 = not the pool's

CRITICAL_SECTION g_lock;
INIT_ONCE g_initOnce = INIT_ONCE_STATIC_INIT;
std::atomic<bool> g_initialised{false};
bool g_disabled;
std::atomic<MpReportHandler> g_reportHandler{nullptr};

// ---- Initialisation ------------------------------------------------------------------------

BOOL CALLBACK initialisePool(PINIT_ONCE, PVOID, PVOID*)
{
    // A spin count keeps short waits of worker threads off the kernel.
    InitializeCriticalSectionAndSpinCount(&g_lock, 1000);

    // Only the start of the command line is looked at: the switch is meant to be typed by a
    // person, not to be found at the end of an arbitrarily long argument list.
    wchar_t start[260] = {};
    const wchar_t* commandLine = GetCommandLineW();
    if (commandLine) {
        std::wcsncpy(start, commandLine, 259);
        for (wchar_t* c = start; *c; ++c)
            *c = static_cast<wchar_t>(std::towupper(*c));
        g_disabled = std::wcsstr(start, L"/DISABLEMEMPOOL") != nullptr;
    }
    g_initialised.store(true, std::memory_order_release);
    return TRUE;
}

inline void ensureInitialised()
{
    if (!g_initialised.load(std::memory_order_acquire))
        InitOnceExecuteOnce(&g_initOnce, initialisePool, nullptr, nullptr);
}

class PoolLock {
public:
    PoolLock() { EnterCriticalSection(&g_lock); }
    ~PoolLock() { LeaveCriticalSection(&g_lock); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
};

// ---- Block lookup --------------------------------------------------------------------------

inline std::uint16_t& headerOf(std::uint8_t* block) { return *reinterpret_cast<std::uint16_t*>(block); }
inline std::uint8_t* payloadOf(std::uint8_t* block) { return block + 2; }
inline std::uint16_t& guardOf(std::uint8_t* block, std::size_t payloadSize)
{
    return *reinterpret_cast<std::uint16_t*>(block + 2 + payloadSize);
}
inline std::uint8_t*& linkOf(std::uint8_t* block) { return *reinterpret_cast<std::uint8_t**>(block + 2); }

enum class Kind {
    Foreign,     // not in any chunk: the general heap's (or the caller's mistake)
    Block,       // the payload address of a carved block
    InsideChunk, // inside a chunk, but not where a payload starts
};

struct Location {
    Kind kind = Kind::Foreign;
    int chunk = -1;
    std::uint8_t* block = nullptr; // header address
};

// Decides from addresses alone; reads only the pool's own tables.
Location locate(const void* pointer)
{
    Location where;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(pointer);
    if (address < 4)
        return where;
    const std::uint16_t slot = g_granuleMap[(address - 2) >> kGranuleShift];
    if (slot == 0)
        return where;
    const int index = slot - 1;
    const ChunkEntry& chunk = g_chunks[index];
    where.kind = Kind::InsideChunk;
    where.chunk = index;
    if (address & 3)
        return where;
    const std::uintptr_t offset = address - 2 - reinterpret_cast<std::uintptr_t>(chunk.base);
    const std::size_t stride = chunk.payloadSize + 4;
    if (offset < 2 || (offset - 2) % stride != 0 || (offset - 2) / stride >= std::size_t(chunk.blockCount))
        return where;
    where.kind = Kind::Block;
    where.block = chunk.base + offset;
    return where;
}

inline std::uint16_t usedHeader(int chunk) { return static_cast<std::uint16_t>(chunk << kChunkIndexShift); }

// ---- Reports -------------------------------------------------------------------------------

enum class Fault { None, AllocCorrupt, RepeatFree, FreeCorrupt };

// A fault found under the lock is reported after leaving it: the report may show a message
// box for as long as the user likes, and other threads must not wait on it.
struct PendingReport {
    Fault fault = Fault::None;
    const void* payload = nullptr;

    void set(Fault f, const void* p)
    {
        if (fault == Fault::None) {
            fault = f;
            payload = p;
        }
    }
    ~PendingReport();
};

void defaultReport(const wchar_t* text)
{
    MessageBoxW(nullptr, text, L"mem pool error dectect!", MB_SERVICE_NOTIFICATION);
    if (IsDebuggerPresent())
        DebugBreak();
}

PendingReport::~PendingReport()
{
    if (fault == Fault::None)
        return;
    const wchar_t* format = L"";
    switch (fault) {
    case Fault::AllocCorrupt: format = L"mp_alloc - detect block 0x%08X corrupt!"; break;
    case Fault::RepeatFree: format = L"mp_free - repeat free block 0x%08X!"; break;
    case Fault::FreeCorrupt: format = L"mp_free - detect block 0x%08X corrupt!"; break;
    case Fault::None: break;
    }
    wchar_t text[128];
    _snwprintf(text, 127, format, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(payload)));
    text[127] = 0;
    MpReportHandler handler = g_reportHandler.load();
    (handler ? handler : defaultReport)(text);
}

// ---- Chunks --------------------------------------------------------------------------------

// Adds a chunk to class `classIndex` and makes its blocks the class's free list. Runs under
// the lock; on any refusal the class simply stays empty and callers use the general heap.
void addChunk(int classIndex)
{
    const int index = g_chunkCount;
    if (index >= kMpMaxChunks)
        return;
    ClassEntry& entry = g_classes[classIndex];
    std::size_t size = entry.lastChunkSize * 2;
    if (size < kFirstChunkSize)
        size = kFirstChunkSize;
    if (size > kLargestChunkSize)
        size = kLargestChunkSize;

    // Committed pages arrive zero-filled, so the chunk needs no fill of its own.
    auto* base = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base)
        return;
    if (reinterpret_cast<std::uintptr_t>(base) & ((std::uintptr_t(1) << kGranuleShift) - 1)) {
        // Not on the allocation granularity: the granule map could not tell this chunk from
        // a neighbour. Windows never does this; refuse the chunk rather than guess.
        VirtualFree(base, 0, MEM_RELEASE);
        return;
    }

    const std::size_t payloadSize = mp_classPayloadSize(classIndex);
    const std::size_t stride = payloadSize + 4;
    // The first block starts 2 bytes in, so every payload is 4-byte aligned; a block is
    // carved only if it ends strictly before the chunk's end.
    int blockCount = 0;
    std::uint8_t* previous = nullptr;
    for (std::size_t offset = 2; offset + stride < size; offset += stride) {
        std::uint8_t* block = base + offset;
        headerOf(block) = static_cast<std::uint16_t>(usedHeader(index) | kFreeFlag);
        guardOf(block, payloadSize) = kGuardWord;
        linkOf(block) = nullptr;
        if (previous)
            linkOf(previous) = block;
        previous = block;
        ++blockCount;
    }
    if (previous)
        linkOf(previous) = entry.freeHead;

    ChunkEntry& chunk = g_chunks[index];
    chunk.base = base;
    chunk.size = size;
    chunk.classEntry = &entry;
    chunk.payloadSize = payloadSize;
    chunk.classIndex = classIndex;
    chunk.blockCount = blockCount;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(base) >> kGranuleShift;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(base) + size - 1) >> kGranuleShift;
    for (std::uintptr_t granule = first; granule <= last; ++granule)
        g_granuleMap[granule] = static_cast<std::uint16_t>(index + 1);

    entry.lastChunkSize = size;
    entry.freeHead = blockCount ? base + 2 : entry.freeHead;
    InterlockedIncrement(&g_chunkCount);
}

// A free list link must be 0 or the header of another block of the same class. Anything else
// means a freed block was written to after its release; following it would hand out
// arbitrary memory.
bool isValidLink(std::uint8_t* link, int classIndex)
{
    if (!link)
        return true;
    const Location where = locate(link + 2);
    return where.kind == Kind::Block && g_chunks[where.chunk].classIndex == classIndex;
}

} // namespace

// ---- Public operations ---------------------------------------------------------------------

int mp_sizeClass(std::size_t size)
{
    if (size == 0)
        size = 1;
    if (size <= 32)
        return static_cast<int>((size - 1) / 8);
    if (size <= 96)
        return static_cast<int>((size - 33) / 16 + 4);
    if (size <= kMpLargestPooledSize)
        return static_cast<int>((size - 97) / 32 + 8);
    return -1;
}

std::size_t mp_classPayloadSize(int index)
{
    if (index < 0 || index >= kMpClassCount)
        return 0;
    if (index < 4)
        return std::size_t(8) * (index + 1);
    if (index < 8)
        return std::size_t(16) * (index - 1);
    return std::size_t(32) * (index - 4);
}

void* mp_alloc(std::size_t size)
{
    ensureInitialised();
    if (size == 0)
        size = 1;
    if (g_disabled)
        return std::malloc(size);
    const int classIndex = mp_sizeClass(size);
    if (classIndex < 0)
        return std::malloc(size);

    PendingReport report;
    std::uint8_t* block = nullptr;
    {
        PoolLock lock;
        ClassEntry& entry = g_classes[classIndex];
        if (!entry.freeHead)
            addChunk(classIndex);
        block = entry.freeHead;
        if (block) {
            const Location where = locate(payloadOf(block));
            const std::size_t payloadSize = mp_classPayloadSize(classIndex);
            std::uint8_t* next = linkOf(block);
            if (!isValidLink(next, classIndex)) {
                // The rest of the list is lost to this class; a leak is the safe outcome.
                report.set(Fault::AllocCorrupt, payloadOf(block));
                next = nullptr;
            }
            entry.freeHead = next;
            if (!(headerOf(block) & kFreeFlag) || guardOf(block, payloadSize) != kGuardWord)
                report.set(Fault::AllocCorrupt, payloadOf(block));
            headerOf(block) = usedHeader(where.chunk);
            guardOf(block, payloadSize) = kGuardWord;
        }
    }
    if (!block)
        return std::malloc(size);
    return payloadOf(block);
}

void mp_free(void* pointer)
{
    if (!pointer)
        return;
    ensureInitialised();
    if (g_disabled) {
        std::free(pointer);
        return;
    }
    PendingReport report;
    bool foreign = false;
    {
        PoolLock lock;
        const Location where = locate(pointer);
        if (where.kind == Kind::Foreign) {
            foreign = true;
        } else if (where.kind == Kind::InsideChunk) {
            // Not a block start: free() would wreck the heap, and pushing it onto a free list
            // would hand out overlapping blocks. Report and leave it alone.
            report.set(Fault::FreeCorrupt, pointer);
        } else {
            std::uint8_t* block = where.block;
            ChunkEntry& chunk = g_chunks[where.chunk];
            if (headerOf(block) & kFreeFlag) {
                report.set(Fault::RepeatFree, pointer);
                return;
            }
            if (guardOf(block, chunk.payloadSize) != kGuardWord || headerOf(block) != usedHeader(where.chunk))
                report.set(Fault::FreeCorrupt, pointer);
            headerOf(block) = static_cast<std::uint16_t>(usedHeader(where.chunk) | kFreeFlag);
            guardOf(block, chunk.payloadSize) = kGuardWord;
            linkOf(block) = chunk.classEntry->freeHead;
            chunk.classEntry->freeHead = block;
        }
    }
    if (foreign)
        std::free(pointer);
}

std::size_t mp_size(void* pointer)
{
    if (!pointer)
        return 0;
    ensureInitialised();
    if (g_disabled)
        return _msize(pointer);
    {
        PoolLock lock;
        const Location where = locate(pointer);
        if (where.kind == Kind::Block)
            return g_chunks[where.chunk].payloadSize;
        if (where.kind == Kind::InsideChunk)
            return 0;
    }
    return _msize(pointer);
}

void* mp_realloc(void* pointer, std::size_t size)
{
    ensureInitialised();
    if (size == 0)
        size = 1;
    if (g_disabled)
        return std::realloc(pointer, size);
    if (!pointer)
        return mp_alloc(size);

    {
        PendingReport report;
        PoolLock lock;
        const Location where = locate(pointer);
        if (where.kind == Kind::InsideChunk) {
            report.set(Fault::FreeCorrupt, pointer);
            return nullptr;
        }
        if (where.kind == Kind::Block) {
            std::uint8_t* block = where.block;
            const std::size_t payloadSize = g_chunks[where.chunk].payloadSize;
            if (headerOf(block) & kFreeFlag) {
                // The block sits on a free list: clearing its flag would let the pool hand the
                // same memory out twice. The caller keeps nothing it did not already lose.
                report.set(Fault::FreeCorrupt, pointer);
                return nullptr;
            }
            if (payloadSize >= size) {
                if (guardOf(block, payloadSize) != kGuardWord || headerOf(block) != usedHeader(where.chunk))
                    report.set(Fault::FreeCorrupt, pointer);
                headerOf(block) = usedHeader(where.chunk);
                guardOf(block, payloadSize) = kGuardWord;
                return pointer;
            }
        }
    }

    if (!mp_isPoolBlock(pointer)) {
        if (void* moved = std::realloc(pointer, size))
            return moved;
    }
    void* fresh = mp_alloc(size);
    if (!fresh)
        return nullptr;
    std::size_t keep = mp_size(pointer);
    const std::size_t room = mp_size(fresh);
    if (keep > room)
        keep = room;
    std::memcpy(fresh, pointer, keep);
    mp_free(pointer);
    return fresh;
}

MpReportHandler mp_setReportHandler(MpReportHandler handler)
{
    return g_reportHandler.exchange(handler);
}

int mp_chunkCount()
{
    ensureInitialised();
    return g_chunkCount;
}

bool mp_chunkInfo(int index, MpChunkInfo* info)
{
    ensureInitialised();
    if (!info)
        return false;
    PoolLock lock;
    if (index < 0 || index >= g_chunkCount)
        return false;
    const ChunkEntry& chunk = g_chunks[index];
    info->base = chunk.base;
    info->size = chunk.size;
    info->payloadSize = chunk.payloadSize;
    info->classIndex = chunk.classIndex;
    info->blockCount = chunk.blockCount;
    return true;
}

int mp_freeBlockCount(int index)
{
    ensureInitialised();
    if (index < 0 || index >= kMpClassCount)
        return -1;
    PoolLock lock;
    long long limit = 0;
    for (int i = 0; i < g_chunkCount; ++i)
        if (g_chunks[i].classIndex == index)
            limit += g_chunks[i].blockCount;
    int count = 0;
    for (std::uint8_t* block = g_classes[index].freeHead; block && count <= limit; block = linkOf(block))
        ++count;
    return count;
}

bool mp_isPoolBlock(const void* pointer)
{
    ensureInitialised();
    return locate(pointer).kind == Kind::Block;
}

bool mp_isPoolDisabled()
{
    ensureInitialised();
    return g_disabled;
}
