#pragma once

#include "gui/core/KmString.h"

// An implicitly shared list of strings.
//
// A value is one pointer to a list block from the memory pool: a reference count and a
// growable array of KmString values. Copies share the block; any writer first makes the list
// exclusive, copying a shared array (the strings inside are shared, not copied). The array's
// capacity doubles when full (0, 1, then twice the element count). Not thread-safe.
class KmStringList {
public:
    KmStringList() noexcept;
    KmStringList(const KmStringList& other) noexcept;
    KmStringList(KmStringList&& other) noexcept;
    ~KmStringList();
    KmStringList& operator=(const KmStringList& other) noexcept;
    KmStringList& operator=(KmStringList&& other) noexcept;

    // False, with the list unchanged, when memory ran out.
    bool append(const KmString& text);
    KmStringList& operator<<(const KmString& text)
    {
        append(text);
        return *this;
    }
    void clear();

    int count() const { return static_cast<int>(m_d->end - m_d->begin); }
    int size() const { return count(); }
    bool isEmpty() const { return m_d->end == m_d->begin; }
    // The element at `index`; the null string outside the list.
    const KmString& at(int index) const;
    const KmString& operator[](int index) const { return at(index); }
    const KmString* begin() const { return m_d->begin; }
    const KmString* end() const { return m_d->end; }
    bool isSharedWith(const KmStringList& other) const { return m_d == other.m_d; }

    // First element equal to `text`, or -1.
    int indexOf(const KmString& text) const;
    bool contains(const KmString& text) const { return indexOf(text) >= 0; }
    // The element after the first one equal to `text`, or `fallback` when there is none (the
    // text is missing or is the last element).
    KmString valueAfter(const KmString& text, const KmString& fallback = KmString()) const;
    // The elements joined with `separator` between them.
    KmString join(const KmString& separator) const;

    // The tokens of `text`. Runs of the separator characters are skipped. A token that begins
    // with `quote` and has a later closing `quote` is the text between the two (separators
    // inside it belong to the token) and scanning goes on after the closing quote; an opening
    // quote with no closing one is dropped and the token runs to the next separator. Any other
    // token runs to the next separator or the end, a quote inside it belonging to it. `text`
    // itself is not changed.
    static KmStringList split(const KmString& text, const KmString& separators, wchar_t quote);

    bool operator==(const KmStringList& other) const;
    bool operator!=(const KmStringList& other) const { return !(*this == other); }

private:
    struct Data {
        int ref;
        KmString* begin;
        KmString* end;
        KmString* capacityEnd;
    };
    static Data s_empty;
    static bool isStaticBlock(const Data* d) { return d == &s_empty; }
    static void release(Data* d);
    // Makes the list exclusive with room for `capacity` elements. False when memory ran out.
    bool makeRoom(int capacity);

    Data* m_d;
};
