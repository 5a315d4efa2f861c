/*
 * Implements the array on counted blocks, with makeRoom as the one gate before bytes are written.
 * Copies and assignments only pass pointers and adjust counts; a writer that finds its block
 * shared or static gets a copy, and one that finds it too small gets it reallocated. Once makeRoom
 * succeeds, the caller fills in the bytes, the length and the closing zero. When it fails the
 * array is as before, so callers simply return.
 */
#include "gui/core/KmByteArray.h"

#include "gui/core/KmMemPool.h"

#include <climits>
#include <cstring>

namespace {

char g_zeroByte = 0;

// Block bytes for `capacity` bytes: the four header fields, the bytes, the terminating zero
// and spare room up to the next 4-byte step (n + 20 bytes).
constexpr int kHeaderBytes = 16;
// Keeps a length plus the header and the 4 spare bytes within the range of an int.
constexpr int kLargestLength = INT_MAX - kHeaderBytes - 8192;

inline std::size_t blockBytes(int capacity) { return kHeaderBytes + std::size_t(capacity) + 4; }

// The same slack as KmString: 16 bytes for small blocks, 64 under 4 KiB, 4 KiB beyond, and at
// least half the length, so that appends are amortised constant time. Arrays built from
// bytes get exactly the room they need.
int grownCapacity(int length)
{
    // Length 10 needs 30 bytes and grows to 26; length 100 needs 120 and grows to 164; at 10000,
    // half the length (5000) beats 4096, giving 15000.
    const std::size_t bytes = blockBytes(length);
    int slack = 4096;
    if (bytes < 64)
        slack = 16;
    else if (bytes < 4096)
        slack = 64;
    if (slack < length / 2)
        slack = length / 2;
    // Near the limit the slack is dropped rather than letting the sum pass kLargestLength.
    return length > kLargestLength - slack ? length : length + slack;
}

} // namespace

// Null and empty hold the same contents and differ only by address, which is what isNull tests.
// Their counts are never changed.
KmByteArray::Data KmByteArray::s_null = {1, 0, 0, &g_zeroByte, {0, 0, 0, 0}};
KmByteArray::Data KmByteArray::s_empty = {1, 0, 0, &g_zeroByte, {0, 0, 0, 0}};

KmByteArray::KmByteArray() noexcept : m_d(&s_null) {}

KmByteArray::KmByteArray(const char* bytes, int length) : m_d(&s_null)
{
    if (!bytes)
        return;
    if (length < 0)
        length = static_cast<int>(std::strlen(bytes));
    if (length == 0) {
        m_d = &s_empty;
        return;
    }
    if (!makeRoom(length, Room::Exact))
        return;
    std::memcpy(m_d->data, bytes, length);
    m_d->length = length;
    m_d->data[length] = 0;
}

KmByteArray::KmByteArray(const KmByteArray& other) noexcept : m_d(other.m_d)
{
    if (!isStaticBlock(m_d))
        ++m_d->ref;
}

KmByteArray::KmByteArray(KmByteArray&& other) noexcept : m_d(other.m_d)
{
    other.m_d = &s_null;
}

KmByteArray::~KmByteArray()
{
    if (!isStaticBlock(m_d) && --m_d->ref == 0)
        mp_free(m_d);
}

KmByteArray& KmByteArray::operator=(const KmByteArray& other) noexcept
{
    // The new block is counted before the old one is released, so self-assignment takes a count of
    // 1 to 2 and back instead of freeing the block.
    Data* old = m_d;
    m_d = other.m_d;
    if (!isStaticBlock(m_d))
        ++m_d->ref;
    if (!isStaticBlock(old) && --old->ref == 0)
        mp_free(old);
    return *this;
}

KmByteArray& KmByteArray::operator=(KmByteArray&& other) noexcept
{
    if (this != &other) {
        // Takes over the old block and releases it at the end of the scope. Without the test
        // above, a self-move would lose the contents.
        KmByteArray dying(static_cast<KmByteArray&&>(*this));
        m_d = other.m_d;
        other.m_d = &s_null;
    }
    return *this;
}

bool KmByteArray::makeRoom(int length, Room room)
{
    if (length < 0 || length > kLargestLength)
        return false;
    // The static blocks also have a count of 1, so they need their own test.
    const bool exclusive = !isStaticBlock(m_d) && m_d->ref == 1 && m_d->data == m_d->storage;
    if (exclusive && m_d->capacity >= length)
        return true;
    const int capacity = room == Room::Grow ? grownCapacity(length) : length;
    if (exclusive) {
        auto* grown = static_cast<Data*>(mp_realloc(m_d, blockBytes(capacity)));
        if (!grown)
            return false;
        // The block may have moved, and data points into the block itself, so it must be set
        // again.
        grown->data = grown->storage;
        grown->capacity = capacity;
        m_d = grown;
        return true;
    }
    auto* fresh = static_cast<Data*>(mp_alloc(blockBytes(capacity)));
    if (!fresh)
        return false;
    fresh->ref = 1;
    fresh->capacity = capacity;
    fresh->data = fresh->storage;
    // A shared array of 10 bytes resized to 3 gets capacity 19 and keeps all 10 here; resize then
    // cuts the length.
    const int keep = m_d->length < capacity ? m_d->length : capacity;
    std::memcpy(fresh->storage, m_d->data, keep);
    fresh->length = keep;
    fresh->storage[keep] = 0;
    Data* old = m_d;
    m_d = fresh;
    if (!isStaticBlock(old) && --old->ref == 0)
        mp_free(old);
    return true;
}

char* KmByteArray::data()
{
    // With no bytes to write, even a shared or static block can be handed out without a copy.
    if (m_d->length == 0)
        return m_d->data;
    return makeRoom(m_d->length, Room::Exact) ? m_d->data : nullptr;
}

bool KmByteArray::operator==(const KmByteArray& other) const
{
    // Null and empty arrays compare equal, both having length 0.
    return m_d->length == other.m_d->length && std::memcmp(m_d->data, other.m_d->data, m_d->length) == 0;
}

bool KmByteArray::operator<(const KmByteArray& other) const
{
    const int common = m_d->length < other.m_d->length ? m_d->length : other.m_d->length;
    const int order = std::memcmp(m_d->data, other.m_d->data, common);
    if (order != 0)
        return order < 0;
    return m_d->length < other.m_d->length;
}

void KmByteArray::resize(int n)
{
    // Drops the block along with any reserved room.
    if (n <= 0) {
        *this = KmByteArray(&s_empty);
        return;
    }
    if (!makeRoom(n, Room::Grow))
        return;
    m_d->length = n;
    m_d->data[n] = 0;
}

void KmByteArray::reserve(int n)
{
    if (n > m_d->capacity || isStaticBlock(m_d) || m_d->ref > 1) {
        // Copying a shared block into less room would cut the contents, so a request below the
        // length is raised to it.
        if (n < m_d->length)
            n = m_d->length;
        if (n > 0)
            makeRoom(n, Room::Exact);
    }
}

void KmByteArray::detach()
{
    if (m_d->length > 0)
        makeRoom(m_d->length, Room::Exact);
}

// Leaves the null array, whereas resize(0) leaves the empty one.
void KmByteArray::clear()
{
    *this = KmByteArray();
}

KmByteArray& KmByteArray::append(const char* bytes, int length)
{
    if (!bytes || length <= 0)
        return *this;
    const int old = m_d->length;
    // Subtracting on this side avoids overflow in old + length.
    if (length > kLargestLength - old)
        return *this;
    // Bytes from inside this very array must outlive a move of the block: holding a second
    // reference makes makeRoom copy into a new block and keeps the old one until we are done.
    const bool inside = bytes >= m_d->data && bytes < m_d->data + old;
    const KmByteArray keep(inside ? *this : KmByteArray());
    if (!makeRoom(old + length, Room::Grow))
        return *this;
    std::memmove(m_d->data + old, bytes, length);
    m_d->length = old + length;
    m_d->data[m_d->length] = 0;
    return *this;
}

KmByteArray& KmByteArray::append(const KmByteArray& bytes)
{
    if (bytes.isNull())
        return *this;
    // A null target just shares the other block, so null plus empty gives empty. After reserve the
    // target is no longer null and keeps its room.
    if (isNull()) {
        *this = bytes;
        return *this;
    }
    return append(bytes.m_d->data, bytes.m_d->length);
}

KmByteArray& KmByteArray::append(char byte)
{
    return append(&byte, 1);
}
