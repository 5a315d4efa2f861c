#pragma once

#include "gui/core/KmMemPool.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>

// The storage shared by KmString (UTF-16 units) and KmByteArray (bytes): one implicitly
// shared, copy-on-write array of small trivially copyable units, kept in one block from the
// memory pool.
//
// A block holds a reference count, the capacity and length in units, a pointer to the units
// (always the inline storage that follows in a block of ours) and the units themselves,
// followed by a terminating zero unit and spare room up to 4 bytes past the last unit. So a
// block for n units takes 16 + sizeof(T) * n + 4 bytes: 2n + 20 for a string, n + 20 for a
// byte array. Counts are plain integers: a value and all its copies belong to one thread.
//
// Two static blocks per unit type serve every empty value: the null array (default
// construction) and the empty array (length 0). Both are constant and live in read-only
// memory: their counts are never touched, and no writer ever gets their units, so they are
// safe to share between threads and a stray write through one faults instead of silently
// changing every empty value in the process.
//
// Writers that can fail for want of memory (or because the length would not fit in a block)
// return false and leave the value exactly as it was.
template <class T>
struct KmArrayBlock {
    int ref;
    int capacity;
    int length;
    T* data;
    T storage[4 / sizeof(T)]; // capacity + 4 bytes of units in a real block
};

template <class T>
class KmSharedArray {
    static_assert(std::is_trivially_copyable<T>::value && (sizeof(T) == 1 || sizeof(T) == 2),
                  "a shared array holds bytes or 16-bit units");

public:
    using Block = KmArrayBlock<T>;
    // Exact: a value built from known contents gets exactly the room it needs. Grow: a value
    // that is being extended gets slack, so that repeated appends are amortised constant time.
    enum class Room { Exact, Grow };

    static constexpr int kHeaderBytes = int(offsetof(Block, storage));
    static constexpr int kSpareUnits = int(4 / sizeof(T));
    // The longest array a block can hold, with room left for the largest slack and the header
    // so that no size computation can overflow.
    static constexpr int kLargestLength = int((INT_MAX - kHeaderBytes - 8192) / int(sizeof(T)));

    constexpr KmSharedArray() noexcept : m_d(const_cast<Block*>(&s_null)) {}
    KmSharedArray(const KmSharedArray& other) noexcept : m_d(other.m_d) { addRef(m_d); }
    KmSharedArray(KmSharedArray&& other) noexcept : m_d(other.m_d) { other.m_d = nullBlock(); }
    ~KmSharedArray() { release(m_d); }

    KmSharedArray& operator=(const KmSharedArray& other) noexcept
    {
        // Taking the new block before releasing the old one makes self-assignment harmless.
        Block* old = m_d;
        m_d = other.m_d;
        addRef(m_d);
        release(old);
        return *this;
    }
    KmSharedArray& operator=(KmSharedArray&& other) noexcept
    {
        if (this != &other) {
            Block* old = m_d;
            m_d = other.m_d;
            other.m_d = nullBlock();
            release(old);
        }
        return *this;
    }

    static KmSharedArray emptyArray() noexcept { return KmSharedArray(emptyBlock()); }

    int length() const { return m_d->length; }
    int capacity() const { return m_d->capacity; }
    // The units, zero-terminated; valid until the next write to this value.
    const T* data() const { return m_d->data; }
    bool isNull() const { return m_d == nullBlock(); }
    bool isEmpty() const { return m_d->length == 0; }
    bool isSharedWith(const KmSharedArray& other) const { return m_d == other.m_d; }

    void setNull() { *this = KmSharedArray(); }
    void setEmpty() { *this = emptyArray(); }

    // Writable access to the `length()` units (never beyond); makes the block exclusive first.
    // Null for the static null and empty blocks, which have nothing to write and must never
    // be written, and when memory ran out.
    T* writableData()
    {
        if (isStatic(m_d) || !makeRoom(m_d->length, Room::Exact))
            return nullptr;
        return m_d->data;
    }

    // Replaces the contents with a copy of `length` units (0 or less: the empty array).
    bool assign(const T* units, int length)
    {
        if (length <= 0) {
            setEmpty();
            return true;
        }
        KmSharedArray result;
        T* out = result.resizeForWriting(length, Room::Exact);
        if (!out)
            return false;
        std::memcpy(out, units, std::size_t(length) * sizeof(T));
        *this = static_cast<KmSharedArray&&>(result);
        return true;
    }

    // 0 or less makes this the empty array; otherwise exactly `n` units (the new ones
    // undefined), zero-terminated.
    bool resize(int n, Room room = Room::Grow)
    {
        if (n > 0)
            return resizeForWriting(n, room) != nullptr;
        setEmpty();
        return true;
    }

    // Makes the array exclusive with exactly `n` units (n above 0), zero-terminated, and
    // returns them for writing; null, with nothing changed, when they cannot be had.
    T* resizeForWriting(int n, Room room)
    {
        if (n <= 0 || !makeRoom(n, room))
            return nullptr;
        m_d->length = n;
        m_d->data[n] = 0;
        return m_d->data;
    }

    // Room for at least `n` units without changing the contents; the block gets exactly
    // that room when it has to be made.
    bool reserve(int n)
    {
        if (n <= m_d->capacity && !isStatic(m_d) && m_d->ref == 1)
            return true;
        if (n < m_d->length)
            n = m_d->length;
        return n <= 0 || makeRoom(n, Room::Exact);
    }

    // Makes the block exclusive, so that writes touch no other value.
    bool detach() { return m_d->length == 0 || makeRoom(m_d->length, Room::Exact); }

    // Appends `length` units. They may lie inside this very array: they are read at their
    // offset in the block that holds the contents after any growth.
    bool append(const T* units, int length)
    {
        if (!units || length <= 0)
            return true;
        const int old = m_d->length;
        if (length > kLargestLength - old)
            return false;
        const std::less<const T*> before;
        const bool inside = !before(units, m_d->data) && before(units, m_d->data + old);
        const std::ptrdiff_t offset = inside ? units - m_d->data : 0;
        if (!makeRoom(old + length, Room::Grow))
            return false;
        // Units from inside the array lie before its old end, so they never overlap the
        // place they are copied to.
        const T* source = inside ? m_d->data + offset : units;
        std::memcpy(m_d->data + old, source, std::size_t(length) * sizeof(T));
        m_d->length = old + length;
        m_d->data[m_d->length] = 0;
        return true;
    }

    // Appending a null array changes nothing; appending to a null array shares the other's
    // block.
    bool append(const KmSharedArray& other)
    {
        if (other.isNull())
            return true;
        if (isNull()) {
            *this = other;
            return true;
        }
        return append(other.m_d->data, other.m_d->length);
    }

    bool append(T unit)
    {
        // The common case inline: an exclusive block with room (the static blocks have none).
        Block* d = m_d;
        if (d->ref == 1 && d->capacity > d->length && d->data == d->storage) {
            d->data[d->length] = unit;
            d->data[++d->length] = 0;
            return true;
        }
        return appendGrowing(unit);
    }

private:
    explicit KmSharedArray(Block* d) noexcept : m_d(d) {}

    // Makes the block exclusive and inline with room for `length` units (plus slack when
    // growing), keeping the contents (as much of them as fits). False, with nothing
    // changed, when the length does not fit in a block or memory ran out.
    bool makeRoom(int length, Room room)
    {
        if (length < 0 || length > kLargestLength)
            return false;
        const bool exclusive = !isStatic(m_d) && m_d->ref == 1 && m_d->data == m_d->storage;
        if (exclusive && m_d->capacity >= length)
            return true;
        const int capacity = room == Room::Grow ? grownCapacity(length) : length;
        if (exclusive) {
            auto* grown = static_cast<Block*>(mp_realloc(m_d, blockBytes(capacity)));
            if (!grown)
                return false;
            grown->data = grown->storage;
            grown->capacity = capacity;
            m_d = grown;
            return true;
        }
        auto* fresh = static_cast<Block*>(mp_alloc(blockBytes(capacity)));
        if (!fresh)
            return false;
        fresh->ref = 1;
        fresh->capacity = capacity;
        fresh->data = fresh->storage;
        const int keep = m_d->length < capacity ? m_d->length : capacity;
        std::memcpy(fresh->storage, m_d->data, std::size_t(keep) * sizeof(T));
        fresh->length = keep;
        fresh->storage[keep] = 0;
        Block* old = m_d;
        m_d = fresh;
        release(old);
        return true;
    }

    // Bytes of a block with room for `capacity` units.
    static std::size_t blockBytes(int capacity)
    {
        return std::size_t(kHeaderBytes) + sizeof(T) * (std::size_t(capacity) + kSpareUnits);
    }

    // The capacity a growing array gets for `length` units: slack that grows with the block
    // (16 bytes for blocks under 64 bytes, 64 under 4 KiB, 4 KiB beyond) and is at least half
    // the length.
    static int grownCapacity(int length)
    {
        const std::size_t bytes = blockBytes(length);
        int slack = int(4096 / sizeof(T));
        if (bytes < 64)
            slack = int(16 / sizeof(T));
        else if (bytes < 4096)
            slack = int(64 / sizeof(T));
        if (slack < length / 2)
            slack = length / 2;
        return length > kLargestLength - slack ? length : length + slack;
    }

    // Kept out of line so that the inline path of append(T) stays a few instructions.
    [[gnu::noinline]] bool appendGrowing(T unit)
    {
        const int length = m_d->length;
        if (length >= kLargestLength || !makeRoom(length + 1, Room::Grow))
            return false;
        m_d->data[length] = unit;
        m_d->length = length + 1;
        m_d->data[length + 1] = 0;
        return true;
    }

    static Block* nullBlock() { return const_cast<Block*>(&s_null); }
    static Block* emptyBlock() { return const_cast<Block*>(&s_empty); }
    static bool isStatic(const Block* d) { return d == &s_null || d == &s_empty; }
    static void addRef(Block* d)
    {
        if (!isStatic(d))
            ++d->ref;
    }
    static void release(Block* d)
    {
        if (!isStatic(d) && --d->ref == 0)
            mp_free(d);
    }

    // Constant-initialised, so they are valid before any static constructor runs.
    static inline const T s_zero = 0;
    static inline const Block s_null = {1, 0, 0, const_cast<T*>(&s_zero), {}};
    static inline const Block s_empty = {1, 0, 0, const_cast<T*>(&s_zero), {}};

    Block* m_d;
};
