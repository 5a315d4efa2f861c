/*
 * Checks the byte array through its public calls only: how it is built, how copies share one
 * buffer until a write, how it grows, and how it compares and indexes. Null and empty are kept
 * apart throughout, since both have size zero and compare equal but answer isNull() differently.
 * Contents are compared as std::string copies, and sharing is read from isSharedWith().
 */
#include "gui/core/KmByteArray.h"

#include "gui/core/KmMemPool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by size() rather than up to the first zero, so arrays with embedded zero bytes compare in
// full.
std::string bytes(const KmByteArray& a)
{
    return std::string(a.constData(), a.size());
}

TEST(KmByteArrayTest, ConstructionRules)
{
    EXPECT_TRUE(KmByteArray().isNull());
    EXPECT_TRUE(KmByteArray(nullptr, 5).isNull());
    EXPECT_FALSE(KmByteArray("").isNull());
    EXPECT_TRUE(KmByteArray("").isEmpty());
    EXPECT_TRUE(KmByteArray("abc", 0).isEmpty());
    EXPECT_FALSE(KmByteArray("abc", 0).isNull());
    EXPECT_EQ("abc", bytes(KmByteArray("abc")));
    EXPECT_EQ("ab", bytes(KmByteArray("abc", 2)));
    // With a length, binary data keeps its zero bytes, leading ones included.
    const char binary[] = {0, 1, 0, 2};
    const KmByteArray data(binary, 4);
    EXPECT_EQ(4, data.size());
    EXPECT_EQ(std::string(binary, 4), bytes(data));
    EXPECT_EQ('\0', data.constData()[4]) << "zero-terminated";
}

TEST(KmByteArrayTest, CopiesShareAndWritesDetach)
{
    KmByteArray a("payload");
    KmByteArray b = a;
    EXPECT_TRUE(a.isSharedWith(b));
    char* out = b.data();
    ASSERT_NE(nullptr, out);
    out[0] = 'P';
    EXPECT_FALSE(a.isSharedWith(b));
    EXPECT_EQ("payload", bytes(a));
    EXPECT_EQ("Payload", bytes(b));

    KmByteArray c = a;
    ASSERT_TRUE(c.detach());
    EXPECT_FALSE(c.isSharedWith(a));
    EXPECT_EQ(bytes(a), bytes(c));
}

TEST(KmByteArrayTest, ResizeReserveAndAppend)
{
    KmByteArray a;
    ASSERT_TRUE(a.reserve(100));
    EXPECT_GE(a.capacity(), 100);
    EXPECT_EQ(0, a.size());
    a.append("abc", 3);
    a.append('d');
    a.append(KmByteArray("ef"));
    EXPECT_EQ("abcdef", bytes(a));
    // The source lies in the array's own buffer, which the append may have to replace while
    // growing. From "abcdef", offset 1 and length 2 give "bc".
    a.append(a.constData() + 1, 2); // from inside itself
    EXPECT_EQ("abcdefbc", bytes(a));
    a.append(a);
    EXPECT_EQ("abcdefbcabcdefbc", bytes(a));
    ASSERT_TRUE(a.resize(3));
    EXPECT_EQ("abc", bytes(a));
    EXPECT_EQ('\0', a.constData()[3]);
    ASSERT_TRUE(a.resize(0));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(a.isNull());
    a.clear();
    EXPECT_TRUE(a.isNull());

    KmByteArray big;
    // One-byte appends force repeated growth. The stored values wrap every 256, and the check
    // samples every 997th index, so bytes lost or shifted by a growth step would show.
    for (int i = 0; i < 100000; ++i)
        big.append(static_cast<char>(i));
    ASSERT_EQ(100000, big.size());
    for (int i = 0; i < 100000; i += 997)
        ASSERT_EQ(static_cast<char>(i), big.at(i));
}

TEST(KmByteArrayTest, AppendToNullSharesAndNullAppendChangesNothing)
{
    const KmByteArray source("xy");
    KmByteArray target;
    target.append(source);
    EXPECT_TRUE(target.isSharedWith(source));
    // A second holder makes an unneeded detach visible: appending a null array must leave the
    // buffer shared.
    KmByteArray keep = target;
    target.append(KmByteArray());
    EXPECT_TRUE(target.isSharedWith(keep));
}

TEST(KmByteArrayTest, ComparisonIsBytewiseUnsigned)
{
    EXPECT_TRUE(KmByteArray("ab") < KmByteArray("abc"));
    EXPECT_TRUE(KmByteArray("abc") < KmByteArray("b"));
    // Where char is signed, "\x80" is negative and would sort before "a"; the order must treat it
    // as 128.
    EXPECT_TRUE(KmByteArray("a") < KmByteArray("\x80"));
    EXPECT_FALSE(KmByteArray("abc") < KmByteArray("abc"));
    EXPECT_TRUE(KmByteArray("abc") == KmByteArray("abc"));
    EXPECT_TRUE(KmByteArray() == KmByteArray(""));
    EXPECT_TRUE(KmByteArray("abc") != KmByteArray("abd"));
}

TEST(KmByteArrayTest, OutOfRangeIndexReadsZero)
{
    const KmByteArray a("ab");
    EXPECT_EQ('b', a.at(1));
    EXPECT_EQ('\0', a.at(2));
    EXPECT_EQ('\0', a.at(-1));
}

} // namespace
