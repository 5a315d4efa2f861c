#pragma once

// An implicitly shared, copy-on-write array of bytes; the 8-bit twin of KmString, used for
// file contents and resource data.
//
// A value is one pointer to a pool block holding a reference count, the capacity and length
// in bytes and the bytes themselves, always followed by a zero byte. Copies share the block;
// the first write to a shared block copies it. Counts are plain integers: a value and its
// copies belong to one thread. Static null and empty blocks serve every empty value and are
// never freed. Running out of memory never throws: the writer leaves the array unchanged.
class KmByteArray {
public:
    KmByteArray() noexcept;
    // A null pointer gives the null array. With a negative `length` the bytes run to the
    // first zero byte (so "" gives the empty array); otherwise exactly `length` bytes are
    // copied, zero bytes included, and a length of 0 gives the empty array.
    KmByteArray(const char* bytes, int length = -1);
    KmByteArray(const KmByteArray& other) noexcept;
    KmByteArray(KmByteArray&& other) noexcept;
    ~KmByteArray();

    KmByteArray& operator=(const KmByteArray& other) noexcept;
    KmByteArray& operator=(KmByteArray&& other) noexcept;

    int size() const { return m_d->length; }
    int length() const { return m_d->length; }
    int capacity() const { return m_d->capacity; }
    bool isNull() const { return m_d == &s_null; }
    bool isEmpty() const { return m_d->length == 0; }
    // The byte at `index`; 0 outside the array.
    char at(int index) const { return index >= 0 && index < m_d->length ? m_d->data[index] : 0; }
    char operator[](int index) const { return at(index); }
    // The bytes, zero-terminated; valid until the next write to this value.
    const char* constData() const { return m_d->data; }
    const char* data() const { return m_d->data; }
    // Writable access for `size()` bytes; makes the block exclusive first. Null if that
    // failed for want of memory.
    char* data();
    bool isSharedWith(const KmByteArray& other) const { return m_d == other.m_d; }

    bool operator==(const KmByteArray& other) const;
    bool operator!=(const KmByteArray& other) const { return !(*this == other); }
    // Bytes compared as unsigned numbers; the first difference decides, else the shorter is
    // the smaller.
    bool operator<(const KmByteArray& other) const;

    // 0 or less makes this the shared empty array; otherwise exactly `n` bytes, the new ones
    // undefined, zero-terminated.
    void resize(int n);
    // Room for at least `n` bytes without changing the contents.
    void reserve(int n);
    // Makes the block exclusive (copying a shared one), so that writes through data() touch
    // no other value.
    void detach();
    void clear();

    KmByteArray& append(const char* bytes, int length);
    KmByteArray& append(const KmByteArray& bytes);
    KmByteArray& append(char byte);

private:
    struct Data {
        int ref;
        int capacity;
        int length;
        char* data;
        char storage[4]; // capacity + 4 bytes in a real block
    };
    static Data s_null;
    static Data s_empty;
    static bool isStaticBlock(const Data* d) { return d == &s_null || d == &s_empty; }

    explicit KmByteArray(Data* d) noexcept : m_d(d) {}
    enum class Room { Exact, Grow };
    // Makes the block exclusive and inline with room for `length` bytes (plus slack when
    // growing), keeping the contents (as much as fits). False, with nothing changed, when
    // memory ran out.
    bool makeRoom(int length, Room room);

    Data* m_d;
};
