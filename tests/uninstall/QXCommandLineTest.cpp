#include "uninstall/QXCommandLine.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include "tests/support/TestSuites.h"

namespace {

struct TokenCase {
    const char* name;
    const wchar_t* text;
    std::vector<std::wstring> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name << ": " << ::testing::PrintToString(c.text);
}

QX_SUITE(QXCommandLineTokenizeTest, PREFIX_FREE);

class QXCommandLineTokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(QXCommandLineTokenizeTest, SplitsAsTheUninstallerReadsIt)
{
    EXPECT_EQ(GetParam().tokens, QXCommandLine::tokenize(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Lines, QXCommandLineTokenizeTest, ::testing::Values(
    TokenCase{"Empty", L"", {}},
    TokenCase{"SeparatorsOnly", L" \t\n= ", {}},
    TokenCase{"RunsOfSeparators", L"  a \t\tb\n\nc  ", {L"a", L"b", L"c"}},
    TokenCase{"EqualsSeparates", L"-path=C:\\QX", {L"-path", L"C:\\QX"}},
    TokenCase{"QuotedKeepsBlanks", L"x.exe -path \"C:\\Program Files\\QX\" -delete",
              {L"x.exe", L"-path", L"C:\\Program Files\\QX", L"-delete"}},
    TokenCase{"QuotedKeepsEquals", L"\"a=b c\"", {L"a=b c"}},
    TokenCase{"TextAfterClosingQuoteIsNewToken", L"\"ab\"cd", {L"ab", L"cd"}},
    TokenCase{"EmptyQuotes", L"-path \"\"", {L"-path", L""}},
    TokenCase{"UnmatchedQuoteIsDropped", L"-path \"C:\\QX Voice", {L"-path", L"C:\\QX", L"Voice"}},
    TokenCase{"QuoteInsideTokenBelongsToIt", L"ab\"cd ef", {L"ab\"cd", L"ef"}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

QX_SUITE(QXCommandLineTest, PREFIX_FREE);

TEST(QXCommandLineTest, OptionsAreWholeCaseSensitiveTokens)
{
    // The longer -silencedeletex is there to show that a mere prefix does not match.
    const QXCommandLine line(L"uninstall.exe -Delete -silencedeletex -path");
    EXPECT_FALSE(line.hasOption(L"-delete"));
    EXPECT_TRUE(line.hasOption(L"-Delete"));
    EXPECT_FALSE(line.hasOption(L"-silencedelete"));
    EXPECT_EQ(L"", line.value(L"-path")); // last token: no value
    EXPECT_EQ(L"", line.value(L"-missing"));
}

TEST(QXCommandLineTest, ValueFollowsTheFirstOption)
{
    // With a repeated option the first one wins, so the later value is ignored.
    const QXCommandLine line(L"-path first -path second");
    EXPECT_EQ(L"first", line.value(L"-path"));
}

} // namespace
