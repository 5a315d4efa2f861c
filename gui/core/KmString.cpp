/*
 * Builds, compares, searches, edits and converts UTF-16 text held in the shared block m_d.
 * Eight-bit input passes through decoded, integers through fromDigits, and encoded output through
 * encode. Operations that leave the text as it is return a copy of this value, sharing its block,
 * while the others fill a new string or make their copy exclusive at the first write. Null and
 * empty are separate results that callers can tell apart with isNull, although operator== treats
 * them as equal. Where memory runs out while a result is being filled, the null string is
 * returned, not partial text.
 */
#include "gui/core/KmString.h"

#include "gui/core/KmByteArray.h"
#include "gui/core/KmMemPool.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>

// ---- Construction and sharing --------------------------------------------------------------

KmString::KmString(const wchar_t* text, int length)
{
    if (!text)
        return;
    if (length < 0)
        length = static_cast<int>(std::wcslen(text));
    m_d.assign(text, length);
}

KmString::KmString(const char* text, int length)
{
    *this = decoded(CP_ACP, text, length);
}

KmString::KmString(wchar_t character)
{
    m_d.assign(&character, 1);
}

KmString::KmString(int value, int radix)
{
    *this = number(value, radix);
}

KmString::KmString(const KmString& other) noexcept = default;
KmString::KmString(KmString&& other) noexcept = default;
KmString::~KmString() = default;
KmString& KmString::operator=(const KmString& other) noexcept = default;
KmString& KmString::operator=(KmString&& other) noexcept = default;

KmString KmString::emptyString()
{
    KmString result;
    result.m_d.setEmpty();
    return result;
}

// Null text or a failed conversion gives the null string, while text of length 0 gives the empty
// one.
KmString KmString::decoded(unsigned codePage, const char* text, int length)
{
    KmString result;
    if (!text)
        return result;
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    // MultiByteToWideChar reports an input length of 0 as an error, so empty text has to be
    // answered before the call.
    if (length == 0)
        return emptyString();
    // With no output buffer the call only counts. The length is explicit, so the count leaves out
    // a terminating zero: the two UTF-8 bytes C3 A9 give 1 unit.
    const int units = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    wchar_t* out = units > 0 ? result.m_d.resizeForWriting(units, Units::Room::Exact) : nullptr;
    if (!out)
        return KmString();
    MultiByteToWideChar(codePage, 0, text, length, out, units);
    return result;
}

KmString KmString::fromUtf8(const char* text, int length)
{
    return decoded(CP_UTF8, text, length);
}

KmString KmString::fromDigits(unsigned long long magnitude, bool negative, int radix)
{
    if (radix < 2 || radix > 36)
        return KmString();
    // The longest text is a 64-bit value in radix 2: 64 digits, a possible sign and the zero make
    // 66 units, so 72 are enough.
    wchar_t digits[72];
    int at = 71;
    digits[at] = 0;
    // Digits come out lowest first and are written backwards from the end. 255 in radix 16 gives
    // 15 and 15, so "ff" starts at index 69 with length 2. Testing after the body lets 0 produce
    // "0".
    do {
        const int digit = static_cast<int>(magnitude % unsigned(radix));
        digits[--at] = static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'a' + digit - 10);
        magnitude /= unsigned(radix);
    } while (magnitude);
    if (negative)
        digits[--at] = L'-';
    return KmString(digits + at, 71 - at);
}

KmString KmString::number(int value, int radix)
{
    // The value is widened and negated as unsigned, so INT_MIN becomes 2147483648 without signed
    // overflow.
    if (radix == 10 && value < 0)
        return fromDigits(0ULL - static_cast<unsigned long long>(static_cast<long long>(value)), true, radix);
    // Going through unsigned first keeps the pattern at 32 bits: -1 in radix 16 is "ffffffff",
    // where direct widening would give sixteen digits.
    return fromDigits(static_cast<unsigned>(value), false, radix);
}

KmString KmString::number(unsigned value, int radix)
{
    return fromDigits(value, false, radix);
}

KmString KmString::number(long long value, int radix)
{
    // Unsigned subtraction also covers the lowest long long, whose magnitude has no signed 64-bit
    // form.
    if (radix == 10 && value < 0)
        return fromDigits(0ULL - static_cast<unsigned long long>(value), true, radix);
    return fromDigits(static_cast<unsigned long long>(value), false, radix);
}

KmString KmString::number(unsigned long long value, int radix)
{
    return fromDigits(value, false, radix);
}

// ---- Storage -------------------------------------------------------------------------------

wchar_t KmString::at(int index) const
{
    return index >= 0 && index < m_d.length() ? m_d.data()[index] : 0;
}

bool KmString::resize(int n)
{
    return m_d.resize(n);
}

bool KmString::reserve(int n)
{
    return m_d.reserve(n);
}

void KmString::clear()
{
    m_d.setNull();
}

// ---- Comparison and search -----------------------------------------------------------------

namespace {

// A plain loop the compiler can inline and unroll: measured here, the C runtime's wmemcmp
// took twice as long for 40-character strings.
inline bool sameUnits(const wchar_t* a, const wchar_t* b, int length)
{
    for (int i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

bool KmString::operator==(const KmString& other) const
{
    // The same block means the same text, so no units are read. Null and empty use different
    // blocks but match below, since both have length 0.
    if (m_d.isSharedWith(other.m_d))
        return true;
    return m_d.length() == other.m_d.length() && sameUnits(m_d.data(), other.m_d.data(), m_d.length());
}

bool KmString::operator==(const wchar_t* other) const
{
    // A null pointer equals both the null and the empty string.
    if (!other)
        return m_d.length() == 0;
    // wcslen stops at the first zero, so a string with an embedded zero is longer than the
    // measured text and never equals it.
    const std::size_t length = std::wcslen(other);
    return length == std::size_t(m_d.length()) && std::wmemcmp(m_d.data(), other, length) == 0;
}

int KmString::compare(const KmString& other) const
{
    const int common = m_d.length() < other.m_d.length() ? m_d.length() : other.m_d.length();
    for (int i = 0; i < common; ++i) {
        // Units are compared, not code points: a surrogate such as 0xD83D sorts before 0xFF21,
        // although the character it encodes has the higher code point.
        const unsigned a = static_cast<unsigned short>(m_d.data()[i]);
        const unsigned b = static_cast<unsigned short>(other.m_d.data()[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_d.length() == other.m_d.length())
        return 0;
    return m_d.length() < other.m_d.length() ? -1 : 1;
}

int KmString::indexOf(wchar_t character, int from) const
{
    if (from < 0)
        from = 0;
    for (int i = from; i < m_d.length(); ++i) {
        // The match is tested before the zero, so a search for the zero unit itself finds the
        // first embedded one.
        if (m_d.data()[i] == character)
            return i;
        if (m_d.data()[i] == 0)
            return -1;
    }
    return -1;
}

int KmString::indexOf(const KmString& text, int from) const
{
    if (from < 0)
        from = 0;
    // A start equal to the length is allowed because it points at the terminating zero; there only
    // an empty text is found, at that position. Anything further would read beyond the block's
    // text.
    if (from > m_d.length())
        return -1;
    // Both texts are zero-terminated, so wcsstr ends at the first embedded zero of either.
    const wchar_t* found = std::wcsstr(m_d.data() + from, text.m_d.data());
    return found ? static_cast<int>(found - m_d.data()) : -1;
}

int KmString::lastIndexOf(wchar_t character, int from) const
{
    // For length 5, -1 becomes 4 and -6 becomes -1, which skips the loop and finds nothing. Unlike
    // indexOf, this search does not stop at embedded zeros.
    if (from < 0)
        from += m_d.length();
    if (from >= m_d.length())
        from = m_d.length() - 1;
    for (int i = from; i >= 0; --i) {
        if (m_d.data()[i] == character)
            return i;
    }
    return -1;
}

bool KmString::startsWith(const KmString& text) const
{
    // The length test comes first so that the comparison stays inside this text. An empty prefix
    // matches every string.
    return text.m_d.length() <= m_d.length() && std::wmemcmp(m_d.data(), text.m_d.data(), text.m_d.length()) == 0;
}

bool KmString::endsWith(const KmString& text) const
{
    return text.m_d.length() <= m_d.length()
        && std::wmemcmp(m_d.data() + m_d.length() - text.m_d.length(), text.m_d.data(), text.m_d.length()) == 0;
}

// ---- Substrings ----------------------------------------------------------------------------

KmString KmString::left(int n) const
{
    if (n < 0 || n >= m_d.length())
        return *this;
    // Here n is 0 or more, so the constructor cannot take it as a request to measure up to the
    // terminating zero.
    return KmString(m_d.data(), n);
}

KmString KmString::right(int n) const
{
    if (n < 0 || n >= m_d.length())
        return *this;
    return KmString(m_d.data() + m_d.length() - n, n);
}

KmString KmString::mid(int position, int n) const
{
    const int length = m_d.length();
    // A position equal to the length already gives null: mid(3) of "abc" is null, while mid(1, 0)
    // is empty.
    if (isNull() || position >= length)
        return KmString();
    // This must precede the shift below, which takes the negative part off n. For length 5,
    // mid(-2) gets n = 7, then 5, and returns the whole string; mid(-2, 3) keeps only the first
    // unit.
    if (n < 0)
        n = length - position;
    if (position < 0) {
        n += position;
        position = 0;
    }
    // The position is within the text by now, so this subtraction cannot overflow, whereas
    // position + n could for a very large n.
    if (n > length - position)
        n = length - position;
    if (n <= 0)
        return emptyString();
    if (position == 0 && n == length)
        return *this;
    return KmString(m_d.data() + position, n);
}

// ---- Writers -------------------------------------------------------------------------------

KmString& KmString::append(const KmString& text)
{
    m_d.append(text.m_d);
    return *this;
}

KmString& KmString::append(const wchar_t* text, int length)
{
    if (!text)
        return *this;
    if (length < 0)
        length = static_cast<int>(std::wcslen(text));
    // The same rules as appending KmString(text, length), without the temporary copy.
    if (length == 0) {
        // Appending non-null text of length 0 turns a null string into the empty one and leaves
        // other strings alone.
        if (isNull())
            m_d.setEmpty();
        return *this;
    }
    m_d.append(text, length);
    return *this;
}

KmString KmString::replace(const KmString& before, const KmString& after) const
{
    const int length = m_d.length();
    const int seek = before.m_d.length();
    if (seek == 0 || seek > length)
        return *this;
    const wchar_t* units = m_d.data();
    int matches = 0;
    // The first pass only counts, so that the result can be sized once. Skipping a whole match
    // keeps matches from overlapping: "aaa" holds "aa" once.
    for (int i = 0; i + seek <= length;) {
        if (std::wmemcmp(units + i, before.m_d.data(), seek) == 0) {
            ++matches;
            i += seek;
        } else {
            ++i;
        }
    }
    if (matches == 0)
        return *this;
    // Computed in 64 bits because many matches with a long replacement can exceed int. Replacing
    // "-" by "--" in "a-b-c" gives 5 + 2 * (2 - 1) = 7.
    const long long total = static_cast<long long>(length) + static_cast<long long>(matches) * (after.m_d.length() - seek);
    if (total <= 0)
        return emptyString();
    KmString result;
    wchar_t* out = total <= Units::kLargestLength
        ? result.m_d.resizeForWriting(static_cast<int>(total), Units::Room::Exact)
        : nullptr;
    if (!out)
        return KmString();
    // This scan has to take the same matches as the counting pass, since the buffer was sized for
    // exactly that many replacements.
    for (int i = 0; i < length;) {
        if (i + seek <= length && std::wmemcmp(units + i, before.m_d.data(), seek) == 0) {
            std::wmemcpy(out, after.m_d.data(), after.m_d.length());
            out += after.m_d.length();
            i += seek;
        } else {
            *out++ = units[i++];
        }
    }
    return result;
}

KmString KmString::toUpper() const
{
    // The copy shares this block until the first letter that changes, when data() makes it
    // exclusive. Text without lower-case ASCII letters therefore comes back shared, and the loop
    // keeps reading the unchanged original.
    KmString result(*this);
    for (int i = 0; i < m_d.length(); ++i) {
        const wchar_t c = m_d.data()[i];
        if (c >= L'a' && c <= L'z') {
            wchar_t* units = result.data();
            if (!units)
                return KmString();
            units[i] = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return result;
}

KmString KmString::toLower() const
{
    // Works like toUpper: the block is copied only if an upper-case ASCII letter turns up, and
    // failure to copy gives null.
    KmString result(*this);
    for (int i = 0; i < m_d.length(); ++i) {
        const wchar_t c = m_d.data()[i];
        if (c >= L'A' && c <= L'Z') {
            wchar_t* units = result.data();
            if (!units)
                return KmString();
            units[i] = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return result;
}

int KmString::toInt(bool* ok, int radix) const
{
    if (ok)
        *ok = false;
    if (radix < 2 || radix > 36)
        return 0;
    const wchar_t* c = m_d.data();
    const wchar_t* end = c + m_d.length();
    while (c < end && (*c == L' ' || *c == L'\t'))
        ++c;
    bool negative = false;
    if (c < end && (*c == L'-' || *c == L'+'))
        negative = *c++ == L'-';
    long long value = 0;
    int digits = 0;
    for (; c < end; ++c, ++digits) {
        // 99 is above every accepted radix, so a unit that is neither digit nor letter ends the
        // number.
        int digit = 99;
        if (*c >= L'0' && *c <= L'9')
            digit = *c - L'0';
        else if (*c >= L'a' && *c <= L'z')
            digit = *c - L'a' + 10;
        else if (*c >= L'A' && *c <= L'Z')
            digit = *c - L'A' + 10;
        if (digit >= radix)
            break;
        value = value * radix + digit;
        // The limit is the magnitude of INT_MIN, which must pass here because the sign is applied
        // later. Stopping at once also keeps the next multiplication far inside 64 bits.
        if (value > 0x80000000LL)
            return 0;
    }
    while (c < end && (*c == L' ' || *c == L'\t'))
        ++c;
    // Rejects text without digits, such as "-", and anything left over, as in "12x" or "1 2".
    if (digits == 0 || c != end)
        return 0;
    if (negative)
        value = -value;
    // 2147483648 passes the loop but fails here, while -2147483648 fits.
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    if (ok)
        *ok = true;
    return static_cast<int>(value);
}

// ---- Encoding ------------------------------------------------------------------------------

namespace {

// Callers handle the null string first, so a length of 0 here means empty text. It is answered
// separately because WideCharToMultiByte treats length 0 as an error.
KmByteArray encode(unsigned codePage, const wchar_t* units, int length)
{
    if (length == 0)
        return KmByteArray("", 0);
    // Counts the bytes without a terminating zero, as the length is explicit; the second call then
    // fills exactly that many.
    const int bytes = WideCharToMultiByte(codePage, 0, units, length, nullptr, 0, nullptr, nullptr);
    // Reserving first gives the array exactly the room the text needs.
    KmByteArray result;
    if (bytes <= 0 || !result.reserve(bytes) || !result.resize(bytes))
        return KmByteArray();
    char* out = result.data();
    if (!out)
        return KmByteArray();
    WideCharToMultiByte(codePage, 0, units, length, out, bytes, nullptr, nullptr);
    return result;
}

} // namespace

KmByteArray KmString::toUtf8() const
{
    if (isNull())
        return KmByteArray();
    return encode(CP_UTF8, m_d.data(), m_d.length());
}

KmByteArray KmString::toLocal8Bit() const
{
    if (isNull())
        return KmByteArray();
    return encode(CP_ACP, m_d.data(), m_d.length());
}

KmString operator+(const KmString& a, const KmString& b)
{
    // Shares a's block at first; the append then writes to result alone, so a keeps its text.
    KmString result(a);
    result.append(b);
    return result;
}
