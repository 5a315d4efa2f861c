#include "gui/core/KmString.h"

#include "gui/core/KmByteArray.h"
#include "gui/core/KmMemPool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes length() units instead of stopping at a zero, so embedded zeros survive. A null and an
// empty string both come out as an empty std::wstring.
std::wstring text(const KmString& s)
{
    return std::wstring(s.constData(), s.length());
}

// ---- Null, empty and sharing ---------------------------------------------------------------

TEST(KmStringTest, DefaultIsNullAndEmptyResizeToZeroIsEmptyNotNull)
{
    KmString s;
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(0, s.length());
    ASSERT_NE(nullptr, s.constData());
    EXPECT_EQ(L'\0', s.constData()[0]);
    ASSERT_TRUE(s.resize(0));
    EXPECT_FALSE(s.isNull());
    EXPECT_TRUE(s.isEmpty());
    KmString t(L"abc");
    ASSERT_TRUE(t.resize(-3));
    EXPECT_FALSE(t.isNull());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.isSharedWith(s)) << "all empty strings share one block";
    t.clear();
    EXPECT_TRUE(t.isNull());
}

TEST(KmStringTest, ConstructionFromPointersAndLengths)
{
    EXPECT_TRUE(KmString(static_cast<const wchar_t*>(nullptr)).isNull());
    EXPECT_TRUE(KmString(static_cast<const char*>(nullptr)).isNull());
    EXPECT_FALSE(KmString(L"").isNull());
    EXPECT_TRUE(KmString(L"").isEmpty());
    EXPECT_FALSE(KmString("").isNull());
    EXPECT_EQ(L"abc", text(KmString(L"abcdef", 3)));
    EXPECT_EQ(L"abc", text(KmString("abcdef", 3)));
    EXPECT_EQ(L"x", text(KmString(L'x')));
    const wchar_t embedded[] = {L'a', 0, L'b'};
    EXPECT_EQ(3, KmString(embedded, 3).length());
}

TEST(KmStringTest, CopiesShareBlockAndWritesDetach)
{
    KmString a(L"shared text");
    KmString b = a;
    EXPECT_TRUE(a.isSharedWith(b));
    b.append(L'!');
    EXPECT_FALSE(a.isSharedWith(b));
    EXPECT_EQ(L"shared text", text(a));
    EXPECT_EQ(L"shared text!", text(b));

    KmString c = a;
    wchar_t* units = c.data();
    ASSERT_NE(nullptr, units);
    units[0] = L'S';
    EXPECT_EQ(L"shared text", text(a));
    EXPECT_EQ(L"Shared text", text(c));

    KmString d = a;
    ASSERT_TRUE(d.resize(3));
    EXPECT_EQ(L"sha", text(d));
    EXPECT_EQ(L"shared text", text(a));
}

TEST(KmStringTest, SelfAssignmentAndSelfAppendAreSafe)
{
    KmString a(L"abc");
    const KmString& alias = a;
    a = alias;
    EXPECT_EQ(L"abc", text(a));
    a.append(a);
    EXPECT_EQ(L"abcabc", text(a));
    a = static_cast<KmString&&>(a);
    EXPECT_EQ(L"abcabc", text(a));
}

TEST(KmStringTest, MovedFromValueIsNull)
{
    KmString a(L"abc");
    KmString b(static_cast<KmString&&>(a));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(L"abc", text(b));
}

TEST(KmStringTest, BlocksComeFromPoolAndAreZeroTerminated)
{
    KmString s(L"0123456789");
    // The characters follow the 16-byte header of the block.
    const void* block = reinterpret_cast<const char*>(s.constData()) - 16;
    EXPECT_TRUE(mp_isPoolBlock(block));
    EXPECT_GE(mp_size(const_cast<void*>(block)), std::size_t(2 * s.capacity() + 20));
    EXPECT_EQ(L'\0', s.constData()[10]);
}

TEST(KmStringTest, GrowingExclusiveStringKeepsTextAndTerminator)
{
    KmString s;
    std::wstring expected;
    for (int i = 0; i < 5000; ++i) {
        const wchar_t c = static_cast<wchar_t>(L'a' + i % 26);
        s.append(c);
        expected.push_back(c);
        ASSERT_EQ(L'\0', s.constData()[s.length()]) << i;
    }
    EXPECT_EQ(expected, text(s));
    EXPECT_GE(s.capacity(), s.length());
}

// ---- Substrings ----------------------------------------------------------------------------

struct MidCase {
    int position;
    // A negative count means up to the end of the string.
    int n;
    const wchar_t* expected; // null: the null string
};

void PrintTo(const MidCase& c, std::ostream* os)
{
    *os << "mid(" << c.position << ", " << c.n << ") is " << (c.expected ? ::testing::PrintToString(c.expected) : std::string("the null string"));
}

class KmStringMidTest : public ::testing::TestWithParam<MidCase> {};

TEST_P(KmStringMidTest, RangeIsClippedAsDocumented)
{
    const KmString s(L"abcdef");
    const KmString part = s.mid(GetParam().position, GetParam().n);
    if (!GetParam().expected) {
        EXPECT_TRUE(part.isNull());
    } else {
        EXPECT_FALSE(part.isNull());
        EXPECT_EQ(GetParam().expected, text(part));
    }
}

// The range is laid out first and then clipped to the text. Position -1 with 3 units covers -1 to
// 1, which leaves ab; position -5 with 3 units ends before the text starts and gives an empty
// string. A position at or past the length, such as 6 here, gives null instead, even though 3 with
// 0 units is only empty.
INSTANTIATE_TEST_SUITE_P(Abcdef, KmStringMidTest,
    ::testing::Values(MidCase{2, -1, L"cdef"}, MidCase{-1, 3, L"ab"}, MidCase{6, 1, nullptr},
                      MidCase{7, -1, nullptr}, MidCase{0, -1, L"abcdef"}, MidCase{1, 2, L"bc"},
                      MidCase{4, 10, L"ef"}, MidCase{-2, -1, L"abcdef"}, MidCase{-5, 3, L""},
                      MidCase{3, 0, L""}, MidCase{5, 1, L"f"}));

TEST(KmStringTest, WholeRangesComeBackShared)
{
    const KmString s(L"abc");
    EXPECT_TRUE(s.left(10).isSharedWith(s));
    EXPECT_TRUE(s.left(-1).isSharedWith(s));
    EXPECT_TRUE(s.left(3).isSharedWith(s));
    EXPECT_TRUE(s.right(3).isSharedWith(s));
    EXPECT_TRUE(s.mid(0).isSharedWith(s));
    EXPECT_TRUE(s.mid(-1, 10).isSharedWith(s));
    EXPECT_FALSE(s.left(2).isSharedWith(s));
    EXPECT_EQ(L"ab", text(s.left(2)));
    EXPECT_EQ(L"bc", text(s.right(2)));
    EXPECT_TRUE(s.left(0).isEmpty());
    EXPECT_TRUE(KmString().mid(0).isNull());
}

// ---- Search --------------------------------------------------------------------------------

TEST(KmStringTest, IndexOfFindsFirstAtOrAfterFrom)
{
    const KmString s(L"a\\b\\c");
    EXPECT_EQ(1, s.indexOf(L'\\'));
    EXPECT_EQ(3, s.indexOf(L'\\', 2));
    EXPECT_EQ(-1, s.indexOf(L'\\', 4));
    EXPECT_EQ(1, s.indexOf(L'\\', -5));
    EXPECT_EQ(-1, s.indexOf(L'z'));
    EXPECT_EQ(2, s.indexOf(KmString(L"b\\")));
    EXPECT_EQ(-1, s.indexOf(KmString(L"b\\"), 3));
    EXPECT_EQ(-1, s.indexOf(KmString(L"x"), 99));
}

TEST(KmStringTest, IndexOfStopsAtEmbeddedZero)
{
    const wchar_t units[] = {L'a', L'b', 0, L'c', L'd'};
    const KmString s(units, 5);
    EXPECT_EQ(5, s.length());
    EXPECT_EQ(-1, s.indexOf(L'c'));
    EXPECT_EQ(-1, s.indexOf(KmString(L"cd")));
    EXPECT_EQ(3, s.indexOf(L'c', 3));
}

TEST(KmStringTest, LastIndexOfCountsNegativeFromFromEnd)
{
    const KmString s(L"C:\\A\\B\\prog.exe");
    EXPECT_EQ(6, s.lastIndexOf(L'\\', -1));
    EXPECT_EQ(6, s.lastIndexOf(L'\\'));
    EXPECT_EQ(4, s.lastIndexOf(L'\\', 5));
    EXPECT_EQ(4, s.lastIndexOf(L'\\', -11));
    EXPECT_EQ(-1, s.lastIndexOf(L'\\', 1));
    EXPECT_EQ(6, s.lastIndexOf(L'\\', 100));
    EXPECT_EQ(-1, s.lastIndexOf(L'\\', -100));
    EXPECT_EQ(-1, KmString().lastIndexOf(L'\\'));
}

// ---- Comparison ----------------------------------------------------------------------------

struct OrderCase {
    const wchar_t* a;
    const wchar_t* b;
    int order;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.a) << " against " << ::testing::PrintToString(c.b) << ": " << c.order;
}

class KmStringOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KmStringOrderTest, CodeUnitsDecideThenLength)
{
    const KmString a(GetParam().a);
    const KmString b(GetParam().b);
    EXPECT_EQ(GetParam().order < 0, a < b);
    EXPECT_EQ(GetParam().order > 0, b < a);
    EXPECT_EQ(GetParam().order == 0, a == b);
    EXPECT_EQ(GetParam().order == 0, a == GetParam().b);
    // compare returns exactly -1, 0 or 1, not just a value of the right sign.
    EXPECT_EQ(GetParam().order, a.compare(b));
}

// With ab and abc the shared units are equal, so the shorter comes first; with b and abc the first
// unit decides and length plays no part. Z (0x5A) sorts before a (0x61), as no case folding or
// locale order applies.
INSTANTIATE_TEST_SUITE_P(Pairs, KmStringOrderTest,
    ::testing::Values(OrderCase{L"ab", L"abc", -1}, OrderCase{L"b", L"abc", 1}, OrderCase{L"", L"a", -1},
                      OrderCase{L"abc", L"abc", 0}, OrderCase{L"Z", L"a", -1},
                      // Above U+7FFF a signed comparison would get these backwards.
                      OrderCase{L"\x4E2D", L"\x0041", 1}, OrderCase{L"\xFFFF", L"\x8000", 1}));

TEST(KmStringTest, NullAndEmptyCompareEqual)
{
    KmString empty;
    ASSERT_TRUE(empty.resize(0));
    EXPECT_TRUE(KmString() == empty);
    EXPECT_TRUE(KmString() == static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(KmString() == L"");
    EXPECT_FALSE(KmString(L"a") == L"ab");
}

// ---- Writers -------------------------------------------------------------------------------

TEST(KmStringTest, AppendRules)
{
    KmString base(L"ab");
    KmString copy = base;
    base.append(KmString());
    EXPECT_TRUE(base.isSharedWith(copy)) << "appending a null string changes nothing";

    KmString empty;
    empty.append(base);
    EXPECT_TRUE(empty.isSharedWith(base)) << "appending to a null string shares the other";

    base.append(KmString(L"cd"));
    EXPECT_EQ(L"abcd", text(base));
    EXPECT_EQ(L"ab", text(copy));
    base += L'e';
    base.append(L"fg");
    EXPECT_EQ(L"abcdefg", text(base));
    EXPECT_EQ(L"abcdefgxy", text(base + KmString(L"xy")));
}

struct ReplaceCase {
    const wchar_t* source;
    const wchar_t* before;
    const wchar_t* after;
    const wchar_t* expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.source) << " with " << ::testing::PrintToString(c.before) << " replaced by " << ::testing::PrintToString(c.after) << " is "
        << ::testing::PrintToString(c.expected);
}

class KmStringReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

// replace returns a new string, and the last check confirms that the source still has its text.
TEST_P(KmStringReplaceTest, NonOverlappingLeftToRight)
{
    const KmString source(GetParam().source);
    const KmString result = source.replace(KmString(GetParam().before), KmString(GetParam().after));
    EXPECT_EQ(GetParam().expected, text(result));
    EXPECT_EQ(GetParam().source, text(source));
}

// In aaa the match for aa at 0 is replaced and the search goes on at 2, where a single a is left:
// the result is ba. An empty search text matches nothing and returns the source text unchanged.
// Replacing x by yy in xax makes the result grow from 3 to 5 units.
INSTANTIATE_TEST_SUITE_P(Cases, KmStringReplaceTest,
    ::testing::Values(ReplaceCase{L"aaa", L"aa", L"b", L"ba"}, ReplaceCase{L"a/b/c", L"/", L"\\", L"a\\b\\c"},
                      ReplaceCase{L"abc", L"x", L"y", L"abc"}, ReplaceCase{L"abab", L"ab", L"", L""},
                      ReplaceCase{L"abc", L"", L"x", L"abc"}, ReplaceCase{L"xax", L"x", L"yy", L"yyayy"},
                      ReplaceCase{L"ab", L"abc", L"z", L"ab"}));

TEST(KmStringTest, ToUpperUsesCLocaleRules)
{
    EXPECT_EQ(L"ABC-XYZ 09", text(KmString(L"abc-xYz 09").toUpper()));
    EXPECT_EQ(L"\x00E9\x4E2D", text(KmString(L"\x00E9\x4E2D").toUpper())) << "only ASCII letters change";
    const KmString upper(L"ABC");
    EXPECT_TRUE(upper.toUpper().isSharedWith(upper));
    EXPECT_EQ(L"abc", text(upper.toLower()));
}

// ---- Numbers -------------------------------------------------------------------------------

struct NumberCase {
    long long value;
    int radix;
    const wchar_t* expected;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.value << " in radix " << c.radix << " is " << ::testing::PrintToString(c.expected);
}

class KmStringNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(KmStringNumberTest, TextOfIntegerInRadix)
{
    const NumberCase& c = GetParam();
    // Values that fit an int go through the int overload and the matching constructor, the rest
    // through the 64-bit one. The choice matters for negative numbers outside radix 10, whose
    // digits depend on the width.
    if (c.value >= INT_MIN && c.value <= INT_MAX) {
        EXPECT_EQ(c.expected, text(KmString::number(static_cast<int>(c.value), c.radix)));
        EXPECT_EQ(c.expected, text(KmString(static_cast<int>(c.value), c.radix)));
    } else {
        EXPECT_EQ(c.expected, text(KmString::number(c.value, c.radix)));
    }
}

// Only radix 10 shows a minus sign here; in radix 16 and 2 the value -1 appears as its 32 bits, as
// 8 times f or 32 ones. INT_MIN has no positive counterpart in an int, so plain negation would not
// do for its digits.
INSTANTIATE_TEST_SUITE_P(Cases, KmStringNumberTest,
    ::testing::Values(NumberCase{0, 10, L"0"}, NumberCase{42, 10, L"42"}, NumberCase{-42, 10, L"-42"},
                      NumberCase{255, 16, L"ff"}, NumberCase{-1, 16, L"ffffffff"},
                      NumberCase{INT_MIN, 10, L"-2147483648"},
                      NumberCase{-1, 2, L"11111111111111111111111111111111"},
                      NumberCase{35, 36, L"z"}, NumberCase{123456789012345LL, 10, L"123456789012345"}));

TEST(KmStringTest, InvalidRadixGivesNullString)
{
    EXPECT_TRUE(KmString::number(5, 1).isNull());
    EXPECT_TRUE(KmString::number(5, 37).isNull());
}

TEST(KmStringTest, ToIntParsesOrReportsFailure)
{
    bool ok = false;
    EXPECT_EQ(-17, KmString(L" -17 ").toInt(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(255, KmString(L"ff").toInt(&ok, 16));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, KmString(L"12x").toInt(&ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, KmString(L"2147483648").toInt(&ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(INT_MIN, KmString(L"-2147483648").toInt(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, KmString().toInt(&ok));
    EXPECT_FALSE(ok);
}

// ---- Encodings -----------------------------------------------------------------------------

TEST(KmStringTest, AnsiTextIsDecodedWithSystemCodePage)
{
    // Whatever the ANSI code page, the string holds what MultiByteToWideChar makes of it.
    const char bytes[] = "caf\xE9 \x80";
    wchar_t expected[16] = {};
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes, -1, expected, 16) - 1;
    const KmString s(bytes);
    EXPECT_EQ(std::wstring(expected, units), text(s));
    if (GetACP() == 1252) {
        EXPECT_EQ(L"caf\x00E9 \x20AC", text(s));
    }
    EXPECT_EQ(KmByteArray(bytes), s.toLocal8Bit());
}

TEST(KmStringTest, Utf8TextIsDecodedAndEncoded)
{
    // "中文 é" and a character outside the basic plane (a surrogate pair).
    const char utf8[] = "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9 \xF0\x9F\x98\x80";
    const KmString s = KmString::fromUtf8(utf8);
    EXPECT_EQ(L"\x4E2D\x6587 \x00E9 \xD83D\xDE00", text(s));
    EXPECT_EQ(KmByteArray(utf8), s.toUtf8());
    EXPECT_EQ(L"\xFFFD", text(KmString::fromUtf8("\xFF"))) << "invalid bytes become U+FFFD";
    EXPECT_TRUE(KmString::fromUtf8(nullptr).isNull());
    EXPECT_TRUE(KmString().toUtf8().isNull());
    EXPECT_EQ(L"\x4E2D", text(KmString::fromUtf8(utf8, 3)));
}

TEST(KmStringTest, StartsAndEndsWith)
{
    const KmString s(L":/theme/gui/shadow.png");
    EXPECT_TRUE(s.startsWith(KmString(L":")));
    EXPECT_TRUE(s.endsWith(KmString(L".png")));
    EXPECT_FALSE(s.endsWith(KmString(L".PNG")));
    EXPECT_TRUE(s.startsWith(KmString()));
    EXPECT_FALSE(KmString(L"a").startsWith(KmString(L"ab")));
}

} // namespace
