#pragma once

#include "gui/core/KmSharedArray.h"

// An implicitly shared, copy-on-write array of bytes; the 8-bit twin of KmString, used for
// file contents and resource data.
//
// A value is one pointer to a pool block (KmSharedArray) holding a reference count, the
// capacity and length in bytes and the bytes themselves, always followed by a zero byte.
// Copies share the block; the first write to a shared block copies it. Counts are plain
// integers: a value and its copies belong to one thread. Static null and empty blocks serve
// every empty value and are never freed or written. Running out of memory never throws: the
// writer leaves the array unchanged, and resize, reserve and detach say so.
class KmByteArray {
public:
    // Constant, so that arrays with static storage are null before any static constructor
    // runs.
    constexpr KmByteArray() noexcept = default;
    // A null pointer gives the null array. With a negative `length` the bytes run to the
    // first zero byte (so "" gives the empty array); otherwise exactly `length` bytes are
    // copied, zero bytes included, and a length of 0 gives the empty array.
    KmByteArray(const char* bytes, int length = -1);
    KmByteArray(const KmByteArray& other) noexcept;
    KmByteArray(KmByteArray&& other) noexcept;
    ~KmByteArray();

    KmByteArray& operator=(const KmByteArray& other) noexcept;
    KmByteArray& operator=(KmByteArray&& other) noexcept;

    int size() const { return m_d.length(); }
    int length() const { return m_d.length(); }
    int capacity() const { return m_d.capacity(); }
    bool isNull() const { return m_d.isNull(); }
    bool isEmpty() const { return m_d.isEmpty(); }
    // The byte at `index`; 0 outside the array.
    char at(int index) const { return index >= 0 && index < m_d.length() ? m_d.data()[index] : 0; }
    char operator[](int index) const { return at(index); }
    // The bytes, zero-terminated; valid until the next write to this value.
    const char* constData() const { return m_d.data(); }
    const char* data() const { return m_d.data(); }
    // Writable access for `size()` bytes; makes the block exclusive first. Null for a null or
    // empty array (nothing to write) and when memory ran out.
    char* data() { return m_d.writableData(); }
    bool isSharedWith(const KmByteArray& other) const { return m_d.isSharedWith(other.m_d); }

    bool operator==(const KmByteArray& other) const;
    bool operator!=(const KmByteArray& other) const { return !(*this == other); }
    // Bytes compared as unsigned numbers; the first difference decides, else the shorter is
    // the smaller.
    bool operator<(const KmByteArray& other) const;

    // 0 or less makes this the shared empty array; otherwise exactly `n` bytes, the new ones
    // undefined, zero-terminated. False, with the array unchanged, when the bytes cannot be
    // had.
    [[nodiscard]] bool resize(int n);
    // Room for at least `n` bytes without changing the contents; a block that has to be made
    // gets exactly that room. False when it cannot be had.
    [[nodiscard]] bool reserve(int n);
    // Makes the block exclusive (copying a shared one), so that writes through data() touch
    // no other value. False when the copy cannot be had.
    [[nodiscard]] bool detach();
    void clear();

    // Appending a null array changes nothing; appending to a null array shares the other's
    // block. The bytes may come from this very array. When memory runs out the array is
    // unchanged.
    KmByteArray& append(const char* bytes, int length);
    KmByteArray& append(const KmByteArray& bytes);
    KmByteArray& append(char byte);

private:
    KmSharedArray<char> m_d;
};
