#pragma once

#include <cstddef>

// The library's process-wide small-block allocator.
//
// Requests of up to 256 bytes are served from 13 size classes, each a free list of blocks
// carved out of large chunks of virtual memory; larger requests, and every request once the
// chunk registry is full or the system refuses a chunk, go to the general heap (malloc).
// Each pooled block carries a 16-bit header before its payload and the guard word 0xCDAB
// after it, so that double frees and overruns into the next block are detected, reported
// and survived. A command line containing "/disablemempool" (any letter case) sends every
// call straight to the general heap.
//
// All four operations are safe from any thread and usable during static initialisation:
// the pool initialises itself on the first call and needs no constructor of its own.

// Memory for at least `size` bytes (0 counts as 1); null only when the general heap fails.
void* mp_alloc(std::size_t size);
// Frees memory from mp_alloc or mp_realloc; null is ignored, a foreign heap pointer is freed
// with free().
void mp_free(void* pointer);
// The usable size: the class's payload size for a pooled block, _msize otherwise, 0 for null.
std::size_t mp_size(void* pointer);
// Resizes, possibly moving. Null behaves as mp_alloc. On failure null is returned and the
// old block is left untouched, as with realloc.
void* mp_realloc(void* pointer, std::size_t size);

// Receives each corruption report (the formatted text). The default shows a message box with
// MB_SERVICE_NOTIFICATION and breaks into an attached debugger. Called outside the pool's
// lock, on the thread that detected the fault.
using MpReportHandler = void (*)(const wchar_t* text);
// Installs a report handler (null restores the default) and returns the previous one.
MpReportHandler mp_setReportHandler(MpReportHandler handler);

// ---- Inspection, for diagnostics and tests -------------------------------------------------

constexpr int kMpClassCount = 13;
constexpr int kMpMaxChunks = 1024;
constexpr std::size_t kMpLargestPooledSize = 256;

// The class serving a request of `size` bytes, or -1 when the general heap serves it.
int mp_sizeClass(std::size_t size);
// The payload size of class `index` (0 for an index out of range).
std::size_t mp_classPayloadSize(int index);

struct MpChunkInfo {
    void* base = nullptr;
    std::size_t size = 0;        // bytes reserved for the chunk
    std::size_t payloadSize = 0; // payload size of the class it serves
    int classIndex = -1;
    int blockCount = 0;          // blocks carved out of it
};

// Number of chunks obtained so far.
int mp_chunkCount();
// Describes chunk `index` (registry order); false for an index not in use.
bool mp_chunkInfo(int index, MpChunkInfo* info);
// Length of class `index`'s free list (walks it under the lock); -1 for a bad index.
int mp_freeBlockCount(int index);
// True when `pointer` is the payload address of a block carved out of one of the pool's
// chunks. Decided from the chunks' address ranges alone, so it never reads memory that is
// not the pool's and never faults, whatever the pointer.
bool mp_isPoolBlock(const void* pointer);
// True when the command line turned the pool off.
bool mp_isPoolDisabled();
