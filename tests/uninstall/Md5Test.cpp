#include "uninstall/Md5.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include "tests/support/TestSuites.h"

namespace {

struct Vector {
    const char* message;
    const wchar_t* digest;
};

void PrintTo(const Vector& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.message) << " digests to " << ::testing::PrintToString(c.digest);
}

QX_SUITE(Md5Test, PREFIX_FREE);

class Md5Test : public ::testing::TestWithParam<Vector> {};

// The test suite of RFC 1321, appendix A.5.
TEST_P(Md5Test, MatchesReferenceDigest)
{
    // The message is streamed too, so a failure shows which input gave the wrong digest.
    EXPECT_EQ(std::wstring(GetParam().digest), Md5::hexDigest(GetParam().message)) << GetParam().message;
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5Test, ::testing::Values(
    Vector{"", L"d41d8cd98f00b204e9800998ecf8427e"},
    Vector{"a", L"0cc175b9c0f1b6a831c399e269772661"},
    Vector{"abc", L"900150983cd24fb0d6963f7d28e17f72"},
    Vector{"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
    Vector{"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
    Vector{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
           L"d174ab98d277d9f5a5611c2c9f419d9f"},
    Vector{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
           L"57edf4a22be3c955ac49da2e2107b67a"}));

QX_SUITE(Md5StreamTest, PREFIX_FREE);

TEST(Md5StreamTest, PiecesGiveTheSameDigestAsOneBlock)
{
    // Feeding across the 64-byte block boundary in odd pieces must not change the digest.
    const std::string message(1000, 'q');
    Md5 pieces;
    // 1000 bytes make 27 pieces of 37 and a last one of 1. The second piece covers bytes 37 to 73
    // and so crosses the first block boundary.
    for (size_t at = 0; at < message.size(); at += 37)
        pieces.update(message.data() + at, std::min<size_t>(37, message.size() - at));
    uint8_t digest[16];
    pieces.finish(digest);
    static const char kHex[] = "0123456789abcdef";
    std::wstring hex;
    for (uint8_t byte : digest) {
        // High half first, so byte 0xd4 becomes "d4".
        hex += static_cast<wchar_t>(kHex[byte >> 4]);
        hex += static_cast<wchar_t>(kHex[byte & 15]);
    }
    EXPECT_EQ(Md5::hexDigest(message), hex);
}

} // namespace
