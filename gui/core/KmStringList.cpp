/*
 * Keeps an implicitly shared list of strings. A list points at a counted Data block whose array
 * holds constructed strings from begin to end and raw room up to capacityEnd. Copies only raise
 * the count; append calls makeRoom when the block is full or not exclusively owned, and release
 * destroys the strings and frees the memory with the last reference. The static empty block is
 * neither counted nor freed. The queries, join and split build on these operations.
 */
#include "gui/core/KmStringList.h"

#include "gui/core/KmMemPool.h"

#include <new>

// With all three pointers null, end equals capacityEnd, so the first append sees a full list and
// allocates instead of writing here.
KmStringList::Data KmStringList::s_empty = {1, nullptr, nullptr, nullptr};

namespace {

// What `at` returns outside the list. Built on first use and never destroyed, so that it is
// valid from static constructors that run before this unit's and from exit handlers alike.
const KmString& nullString()
{
    // Constructing into raw storage registers no destructor, which a plain static KmString would
    // do.
    alignas(KmString) static unsigned char storage[sizeof(KmString)];
    static const KmString* const null = new (storage) KmString();
    return *null;
}

} // namespace

KmStringList::KmStringList() noexcept : m_d(&s_empty) {}

KmStringList::KmStringList(const KmStringList& other) noexcept : m_d(other.m_d)
{
    if (!isStaticBlock(m_d))
        ++m_d->ref;
}

KmStringList::KmStringList(KmStringList&& other) noexcept : m_d(other.m_d)
{
    // The reference passes over with the pointer, so the count stays as it is and the source
    // becomes a valid empty list.
    other.m_d = &s_empty;
}

KmStringList::~KmStringList()
{
    release(m_d);
}

KmStringList& KmStringList::operator=(const KmStringList& other) noexcept
{
    Data* old = m_d;
    m_d = other.m_d;
    // The new block is counted before the old one is released; in self-assignment the reverse
    // order could free the block still in use.
    if (!isStaticBlock(m_d))
        ++m_d->ref;
    release(old);
    return *this;
}

KmStringList& KmStringList::operator=(KmStringList&& other) noexcept
{
    // Without this test, moving a list onto itself would leave it empty and release its strings.
    if (this != &other) {
        Data* old = m_d;
        m_d = other.m_d;
        other.m_d = &s_empty;
        release(old);
    }
    return *this;
}

void KmStringList::release(Data* d)
{
    // The static test comes first, so that block's count is never lowered.
    if (isStaticBlock(d) || --d->ref > 0)
        return;
    // Only begin to end holds constructed strings; the room after end is raw memory and must not
    // be destroyed.
    for (KmString* s = d->begin; s != d->end; ++s)
        s->~KmString();
    mp_free(d->begin);
    mp_free(d);
}

// Ensures an exclusive block with room for at least `capacity` strings. Both allocations are made
// before anything is changed, so on failure the list is as it was.
bool KmStringList::makeRoom(int capacity)
{
    const int used = count();
    const bool exclusive = !isStaticBlock(m_d) && m_d->ref == 1;
    if (exclusive && capacity <= m_d->capacityEnd - m_d->begin)
        return true;
    if (capacity < used)
        capacity = used;
    // An exclusive list keeps its Data block and replaces only the array; otherwise a new block
    // with its own count is needed.
    Data* fresh = m_d;
    if (!exclusive) {
        fresh = static_cast<Data*>(mp_alloc(sizeof(Data)));
        if (!fresh)
            return false;
        fresh->ref = 1;
        fresh->begin = fresh->end = fresh->capacityEnd = nullptr;
    }
    auto* array = capacity > 0 ? static_cast<KmString*>(mp_alloc(sizeof(KmString) * std::size_t(capacity))) : nullptr;
    if (capacity > 0 && !array) {
        if (fresh != m_d)
            mp_free(fresh);
        return false;
    }
    // An exclusive list moves its strings over; a shared one copies them (sharing their text).
    for (int i = 0; i < used; ++i) {
        if (exclusive)
            new (array + i) KmString(static_cast<KmString&&>(m_d->begin[i]));
        else
            new (array + i) KmString(m_d->begin[i]);
    }
    if (exclusive) {
        // Strings that were moved from are still objects and need their destructors run before the
        // array is freed.
        for (KmString* s = m_d->begin; s != m_d->end; ++s)
            s->~KmString();
        mp_free(m_d->begin);
    } else {
        // Gives up this list's reference only after the copying, which read from that block.
        release(m_d);
    }
    fresh->begin = array;
    fresh->end = array + used;
    fresh->capacityEnd = array + capacity;
    m_d = fresh;
    return true;
}

bool KmStringList::append(const KmString& text)
{
    // The text may be an element of this very list, which growing would move.
    const KmString keep(text);
    const int used = count();
    const bool full = m_d->end == m_d->capacityEnd;
    const bool exclusive = !isStaticBlock(m_d) && m_d->ref == 1;
    if (full || !exclusive) {
        const int capacity = static_cast<int>(m_d->capacityEnd - m_d->begin);
        // A full list doubles, giving capacities 1, 2, 4, 8. A shared list with 3 of 4 places used
        // is copied at capacity 4, because it only needs to become exclusive.
        const int wanted = full ? (used == 0 ? 1 : used * 2) : capacity;
        if (!makeRoom(wanted))
            return false;
    }
    // The place at end is raw memory, so the string is constructed there, not assigned; end moves
    // only afterwards.
    new (m_d->end) KmString(keep);
    ++m_d->end;
    return true;
}

void KmStringList::clear()
{
    *this = KmStringList();
}

// The reference points into the list's array, so a later append that replaces the array can leave
// it dangling.
const KmString& KmStringList::at(int index) const
{
    if (index < 0 || index >= count())
        return nullString();
    return m_d->begin[index];
}

int KmStringList::indexOf(const KmString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (m_d->begin[i] == text)
            return i;
    return -1;
}

// Only the first match counts: in {"-o", "x"}, "-o" gives "x". A match in last place has nothing
// after it and gives the fallback.
KmString KmStringList::valueAfter(const KmString& text, const KmString& fallback) const
{
    const int at = indexOf(text);
    if (at < 0 || at + 1 >= count())
        return fallback;
    return m_d->begin[at + 1];
}

// Empty elements keep their separators, so {"a", "", "b"} with "," gives "a,,b". An empty list
// gives the null string.
KmString KmStringList::join(const KmString& separator) const
{
    KmString result;
    for (int i = 0; i < count(); ++i) {
        if (i > 0)
            result.append(separator);
        result.append(m_d->begin[i]);
    }
    return result;
}

bool KmStringList::operator==(const KmStringList& other) const
{
    if (count() != other.count())
        return false;
    for (int i = 0; i < count(); ++i)
        if (m_d->begin[i] != other.m_d->begin[i])
            return false;
    return true;
}

KmStringList KmStringList::split(const KmString& text, const KmString& separators, wchar_t quote)
{
    KmStringList tokens;
    const wchar_t* units = text.constData();
    const int length = text.length();
    auto isSeparator = [&](wchar_t c) {
        for (int i = 0; i < separators.length(); ++i)
            if (separators.at(i) == c)
                return true;
        return false;
    };
    int at = 0;
    while (at < length) {
        // Runs of separators are skipped, so "a,,b" gives two tokens. This test precedes the quote
        // test, so a quote that is also a separator never opens a token.
        if (isSeparator(units[at])) {
            ++at;
            continue;
        }
        if (units[at] == quote) {
            int close = at + 1;
            while (close < length && units[close] != quote)
                ++close;
            if (close < length) {
                // Separators between quotes stay in the token, and an empty pair of quotes gives
                // an empty token. Text right after the closing quote starts another token.
                tokens.append(KmString(units + at + 1, close - at - 1));
                at = close + 1;
                continue;
            }
            // No closing quote: the opening one is dropped and the token runs to a separator.
            // A quote with nothing after it up to the separator leaves no token at all.
            ++at;
        }
        const int start = at;
        // Quotes are not looked for here, so one in the middle of an unquoted token is kept as an
        // ordinary character.
        while (at < length && !isSeparator(units[at]))
            ++at;
        if (at > start)
            tokens.append(KmString(units + start, at - start));
    }
    return tokens;
}
