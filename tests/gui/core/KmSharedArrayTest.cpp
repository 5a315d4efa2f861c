// The storage rules KmString and KmByteArray share through KmSharedArray, tested through both
// public types: requests that cannot be met leave the value exactly as it was, appending a
// value to itself survives the move of its block, and the static null and empty blocks are
// never handed out for writing.
#include "gui/core/KmByteArray.h"
#include "gui/core/KmSharedArray.h"
#include "gui/core/KmString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

// What the tests need of each public type, so that one table runs against both.
template <class Value>
struct Units;

template <>
struct Units<KmByteArray> {
    using Unit = char;
    static constexpr int kLargest = KmSharedArray<char>::kLargestLength;
    static KmByteArray make(const char* text) { return KmByteArray(text); }
    static std::string contents(const KmByteArray& a) { return std::string(a.constData(), std::size_t(a.size())); }
    static void appendUnits(KmByteArray& a, const char* units, int length) { a.append(units, length); }
    static void appendUnit(KmByteArray& a, char unit) { a.append(unit); }
};

template <>
struct Units<KmString> {
    using Unit = wchar_t;
    static constexpr int kLargest = KmSharedArray<wchar_t>::kLargestLength;
    static KmString make(const char* text) { return KmString(text); }
    static std::string contents(const KmString& s)
    {
        std::string narrow;
        for (int i = 0; i < s.length(); ++i)
            narrow.push_back(static_cast<char>(s.at(i)));
        return narrow;
    }
    static void appendUnits(KmString& s, const wchar_t* units, int length) { s.append(units, length); }
    static void appendUnit(KmString& s, wchar_t unit) { s.append(unit); }
};

// ---- Requests that cannot be met --------------------------------------------------------------

enum class Request { Resize, Reserve, AppendUnits };

struct OversizedCase {
    const char* name;
    Request request;
    // The requested length: an absolute count, or (when `beyondLargest` is set) this many
    // units beyond the largest length a block can hold.
    long long count;
    bool beyondLargest;
    // Whether the value shares its block with a copy when the request is made.
    bool shared;
};

void PrintTo(const OversizedCase& c, std::ostream* out)
{
    *out << c.name;
}

// The largest length passes the length guard and fails only for want of memory: no 32-bit
// process has 1 GiB of wide characters or 2 GiB of bytes in one piece. The other lengths are
// refused by the guards before any memory is asked for; INT_MAX would overflow the block
// size computation if it were not.
const OversizedCase kOversized[] = {
    {"ResizeToTheLargestLength", Request::Resize, 0, true, false},
    {"ResizeToTheLargestLengthWhileShared", Request::Resize, 0, true, true},
    {"ResizeOneBeyondTheLargest", Request::Resize, 1, true, false},
    {"ResizeToIntMax", Request::Resize, INT_MAX, false, false},
    {"ReserveTheLargestLength", Request::Reserve, 0, true, false},
    {"ReserveTheLargestLengthWhileShared", Request::Reserve, 0, true, true},
    {"ReserveIntMax", Request::Reserve, INT_MAX, false, true},
    {"AppendPastTheLargestLength", Request::AppendUnits, 0, true, false},
    {"AppendIntMaxUnits", Request::AppendUnits, INT_MAX, false, true},
};

template <class Value>
class OversizedRequestTest : public ::testing::TestWithParam<OversizedCase> {
protected:
    void check()
    {
        using U = Units<Value>;
        const OversizedCase& c = GetParam();
        Value value = U::make("twelve bytes");
        // Give the value slack, so that a request that wrongly fits into it would show.
        U::appendUnit(value, '!');
        const Value copy = c.shared ? value : Value();
        const std::string before = U::contents(value);
        const int capacity = value.capacity();
        const typename U::Unit* units = value.constData();
        const long long count = c.beyondLargest ? U::kLargest + c.count : c.count;
        const int length = count > INT_MAX ? INT_MAX : int(count);

        bool reported = true;
        switch (c.request) {
        case Request::Resize: reported = value.resize(length); break;
        case Request::Reserve: reported = value.reserve(length); break;
        case Request::AppendUnits:
            // The guard must refuse before reading: the units passed are far fewer than the
            // length claims.
            U::appendUnits(value, units, c.beyondLargest ? length - value.length() + 1 : length);
            reported = false;
            break;
        }

        EXPECT_FALSE(reported);
        EXPECT_EQ(U::contents(value), before);
        EXPECT_EQ(value.capacity(), capacity);
        EXPECT_EQ(value.constData(), units) << "the block did not move";
        EXPECT_EQ(value.isSharedWith(copy), c.shared);
        EXPECT_EQ(value.constData()[value.length()], 0) << "still zero-terminated";
    }
};

using KmSharedArrayOversizedByteArrayTest = OversizedRequestTest<KmByteArray>;
using KmSharedArrayOversizedStringTest = OversizedRequestTest<KmString>;

TEST_P(KmSharedArrayOversizedByteArrayTest, LeavesTheValueUnchanged)
{
    check();
}

TEST_P(KmSharedArrayOversizedStringTest, LeavesTheValueUnchanged)
{
    check();
}

std::string caseName(const ::testing::TestParamInfo<OversizedCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, KmSharedArrayOversizedByteArrayTest, ::testing::ValuesIn(kOversized), caseName);
INSTANTIATE_TEST_SUITE_P(Table, KmSharedArrayOversizedStringTest, ::testing::ValuesIn(kOversized), caseName);

// ---- Appending a value to itself -------------------------------------------------------------

// A value built from text has exactly the room it needs, so appending it to itself must move
// it into a larger block (for these short texts, a larger size class of the pool, which is
// always another block). The units being appended live in the block that moves; read after
// the move from the old block, they would show the pool's free-list link that overwrites a
// freed block's first bytes.
template <class Value>
void appendToItselfAcrossAMove()
{
    using U = Units<Value>;
    Value value = U::make("0123456789ab");
    ASSERT_EQ(value.capacity(), value.length());
    const auto* old = value.constData();
    value.append(value);
    EXPECT_NE(value.constData(), old) << "the block had to move";
    EXPECT_EQ(U::contents(value), "0123456789ab0123456789ab");

    Value part = U::make("0123456789ab");
    U::appendUnits(part, part.constData() + 2, 8);
    EXPECT_EQ(U::contents(part), "0123456789ab23456789");
}

TEST(KmSharedArrayTest, ByteArrayAppendedToItselfWhileItsBlockMoves)
{
    appendToItselfAcrossAMove<KmByteArray>();
}

TEST(KmSharedArrayTest, StringAppendedToItselfWhileItsBlockMoves)
{
    appendToItselfAcrossAMove<KmString>();
}

TEST(KmSharedArrayTest, ValueAppendedToItselfWhileSharedLeavesTheCopyAlone)
{
    KmByteArray value("abc");
    const KmByteArray copy = value;
    value.append(value);
    EXPECT_EQ(std::string(value.constData(), 6), "abcabc");
    EXPECT_EQ(std::string(copy.constData(), 3), "abc");
    EXPECT_EQ(copy.size(), 3);
}

// ---- The static blocks ------------------------------------------------------------------------

TEST(KmSharedArrayTest, NullAndEmptyValuesGiveNoWritableUnits)
{
    KmByteArray null;
    KmByteArray empty("");
    KmByteArray emptied("abc");
    ASSERT_TRUE(emptied.resize(0));
    EXPECT_EQ(null.data(), nullptr);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(emptied.data(), nullptr);
    KmString nullText;
    KmString emptyText(L"");
    EXPECT_EQ(nullText.data(), nullptr);
    EXPECT_EQ(emptyText.data(), nullptr);
    // Reading still works: both are zero-terminated texts of length 0.
    EXPECT_EQ(null.constData()[0], 0);
    EXPECT_EQ(nullText.constData()[0], 0);
}

TEST(KmSharedArrayTest, ReservedEmptyValueOwnsItsBlock)
{
    KmByteArray reserved;
    ASSERT_TRUE(reserved.reserve(64));
    EXPECT_FALSE(reserved.isNull());
    EXPECT_GE(reserved.capacity(), 64);
    EXPECT_NE(reserved.data(), nullptr) << "an exclusive block of its own is writable";
    EXPECT_NE(reserved.constData(), KmByteArray().constData());
}

TEST(KmSharedArrayTest, FailedResizeOfANullValueLeavesItNull)
{
    // The pattern readAll once fell into: a resize that fails leaves the null array, whose
    // units must not be written through.
    KmByteArray bytes;
    EXPECT_FALSE(bytes.resize(KmSharedArray<char>::kLargestLength));
    EXPECT_TRUE(bytes.isNull());
    EXPECT_EQ(bytes.data(), nullptr);
}

TEST(KmSharedArrayTest, ReserveGivesExactlyTheRoomAskedFor)
{
    // A large buffer gets no growth slack from reserve; resize alone would add half again.
    KmByteArray exact;
    ASSERT_TRUE(exact.reserve(1 << 20));
    EXPECT_EQ(exact.capacity(), 1 << 20);
    ASSERT_TRUE(exact.resize(1 << 20));
    EXPECT_EQ(exact.capacity(), 1 << 20);
    KmByteArray grown;
    ASSERT_TRUE(grown.resize(1 << 20));
    EXPECT_GT(grown.capacity(), 1 << 20);
}

} // namespace
