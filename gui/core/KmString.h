#pragma once

#include "gui/core/KmSharedArray.h"

class KmByteArray;

// An implicitly shared, copy-on-write UTF-16 string.
//
// A value is one pointer to a data block from the memory pool (KmSharedArray): a reference
// count, the capacity and length in UTF-16 units, and the characters, always followed by a
// zero unit so that data() can go straight to Win32. Copies share the block; the first write
// to a shared block copies it. Reference counts are plain integers: a value and all its
// copies belong to one thread.
//
// Two static blocks serve every empty value: the null string (default construction, results
// without text) and the empty string (text of length 0). Neither is ever freed or written.
//
// Failure to get memory never throws: the writer that needed it leaves the string as it was,
// and resize and reserve say so.
class KmString {
public:
    // Constant, so that strings with static storage are null before any static constructor
    // runs.
    constexpr KmString() noexcept = default;
    // Copies `length` units, or up to the terminating zero when `length` is negative. A null
    // pointer gives the null string, a text of length 0 the empty string.
    KmString(const wchar_t* text, int length = -1);
    // Decodes 8-bit text with the system ANSI code page (CP_ACP), as every 8-bit literal of
    // the library is meant to be read. Same null and length rules as above, in bytes.
    KmString(const char* text, int length = -1);
    explicit KmString(wchar_t character);
    // The text of `value` in `radix` (2 to 36; lower-case digits). A negative value is written
    // with a minus sign in radix 10 and as its 32-bit two's complement in any other radix,
    // like _itow. An invalid radix gives the null string.
    KmString(int value, int radix);
    KmString(const KmString& other) noexcept;
    KmString(KmString&& other) noexcept;
    ~KmString();

    KmString& operator=(const KmString& other) noexcept;
    KmString& operator=(KmString&& other) noexcept;

    // Decodes UTF-8 (CP_UTF8); invalid sequences become U+FFFD.
    static KmString fromUtf8(const char* text, int length = -1);
    static KmString number(int value, int radix = 10);
    static KmString number(unsigned value, int radix = 10);
    static KmString number(long long value, int radix = 10);
    static KmString number(unsigned long long value, int radix = 10);

    int length() const { return m_d.length(); }
    int size() const { return m_d.length(); }
    int capacity() const { return m_d.capacity(); }
    bool isNull() const { return m_d.isNull(); }
    bool isEmpty() const { return m_d.isEmpty(); }
    // The unit at `index`; 0 for an index outside the string.
    wchar_t at(int index) const;
    wchar_t operator[](int index) const { return at(index); }
    // The text as a zero-terminated wide C string; valid until the next write to this value.
    const wchar_t* constData() const { return m_d.data(); }
    const wchar_t* data() const { return m_d.data(); }
    // Writable access for `length()` units (never the terminating zero); makes the block
    // exclusive first. Null for a null or empty string (nothing to write) and when memory
    // ran out.
    wchar_t* data() { return m_d.writableData(); }
    // True when both values use the same data block.
    bool isSharedWith(const KmString& other) const { return m_d.isSharedWith(other.m_d); }

    bool operator==(const KmString& other) const;
    bool operator==(const wchar_t* other) const;
    bool operator!=(const KmString& other) const { return !(*this == other); }
    bool operator!=(const wchar_t* other) const { return !(*this == other); }
    // Code units compared as unsigned 16-bit numbers; the first difference decides, else the
    // shorter string is the smaller. Every string-keyed ordered map uses this order.
    bool operator<(const KmString& other) const { return compare(other) < 0; }
    bool operator>(const KmString& other) const { return compare(other) > 0; }
    bool operator<=(const KmString& other) const { return compare(other) <= 0; }
    bool operator>=(const KmString& other) const { return compare(other) >= 0; }
    int compare(const KmString& other) const;

    // First position at or after `from` (negative counts as 0), or -1. Both searches end at
    // the first embedded zero unit, as the Win32 text they mirror would.
    int indexOf(wchar_t character, int from = 0) const;
    int indexOf(const KmString& text, int from = 0) const;
    // Last position at or before `from`; a negative `from` counts back from the end (-1 is
    // the last character). -1 when there is none.
    int lastIndexOf(wchar_t character, int from = -1) const;
    bool contains(wchar_t character) const { return indexOf(character) >= 0; }
    bool startsWith(const KmString& text) const;
    bool endsWith(const KmString& text) const;

    // The first or last `n` units; a negative `n` or one not below the length gives the whole
    // string, shared.
    KmString left(int n) const;
    KmString right(int n) const;
    // `n` units from `position`: null for a null string or a position not below the length; a
    // negative `n` means up to the end; a negative position shortens `n` by that much and
    // starts at 0; the range is clipped to the end. The whole string comes back shared.
    KmString mid(int position, int n = -1) const;

    // Appending a null string changes nothing; appending to a null string shares the other's
    // block. The text may be this very string. When memory runs out the string is unchanged.
    KmString& append(const KmString& text);
    KmString& append(wchar_t character)
    {
        m_d.append(character);
        return *this;
    }
    KmString& append(const wchar_t* text, int length = -1);
    KmString& operator+=(const KmString& text) { return append(text); }
    KmString& operator+=(wchar_t character) { return append(character); }

    // 0 or less makes this the shared empty string; otherwise exactly `n` units, the new ones
    // undefined, zero-terminated. False, with the string unchanged, when the units cannot be
    // had.
    [[nodiscard]] bool resize(int n);
    // Room for at least `n` units without changing the text; false when it cannot be had.
    [[nodiscard]] bool reserve(int n);
    // Makes the string null.
    void clear();

    // Every non-overlapping occurrence of `before` (scanned left to right) replaced by
    // `after`. An empty `before` matches nothing.
    KmString replace(const KmString& before, const KmString& after) const;
    // ASCII letters changed case (C-locale rules); other units unchanged.
    KmString toUpper() const;
    KmString toLower() const;
    // Parses an integer in `radix`, allowing surrounding blanks and a sign; 0 and *ok false
    // when the text is not such a number or does not fit.
    int toInt(bool* ok = nullptr, int radix = 10) const;

    KmByteArray toUtf8() const;
    // Encodes with the system ANSI code page; characters it lacks become its default.
    KmByteArray toLocal8Bit() const;

private:
    using Units = KmSharedArray<wchar_t>;

    static KmString emptyString();
    static KmString fromDigits(unsigned long long magnitude, bool negative, int radix);
    // The text of `length` bytes in `codePage`, or the null string.
    static KmString decoded(unsigned codePage, const char* text, int length);

    Units m_d;
};

KmString operator+(const KmString& a, const KmString& b);
