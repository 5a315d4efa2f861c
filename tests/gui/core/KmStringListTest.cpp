#include "gui/core/KmStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each element by its length, so an empty element stays as an empty entry. The split cases
// need this to tell an empty quoted token from no token.
std::vector<std::wstring> tokens(const KmStringList& list)
{
    std::vector<std::wstring> result;
    for (const KmString& s : list)
        result.emplace_back(s.constData(), s.length());
    return result;
}

// Asks for an element outside a list before the library's own static constructors have run:
// the highest initialisation priority puts this constructor ahead of every unit of default
// priority, the one that implements KmStringList included.
struct EarlyLookup {
    EarlyLookup()
    {
        const KmStringList list;
        const KmString& outside = list.at(3);
        isNull = outside.isNull();
        length = outside.length();
        sameAsLater = &outside == &list.at(-1);
    }
    bool isNull;
    int length;
    bool sameAsLater;
};
__attribute__((init_priority(101))) const EarlyLookup g_earlyLookup;

TEST(KmStringListTest, ElementOutsideTheListIsNullEvenBeforeStaticInitialisation)
{
    EXPECT_TRUE(g_earlyLookup.isNull);
    EXPECT_EQ(g_earlyLookup.length, 0);
    EXPECT_TRUE(g_earlyLookup.sameAsLater);
    EXPECT_TRUE(KmStringList().at(0).isNull());
}

TEST(KmStringListTest, AppendCountAndLookup)
{
    KmStringList list;
    EXPECT_TRUE(list.isEmpty());
    list << KmString(L"-delete") << KmString(L"-path") << KmString(L"C:\\QX");
    EXPECT_EQ(3, list.count());
    EXPECT_EQ(KmString(L"-path"), list.at(1));
    EXPECT_TRUE(list.at(3).isNull());
    EXPECT_TRUE(list.at(-1).isNull());
    EXPECT_EQ(1, list.indexOf(KmString(L"-path")));
    EXPECT_EQ(-1, list.indexOf(KmString(L"-Path")));
    EXPECT_TRUE(list.contains(KmString(L"-delete")));
    EXPECT_EQ(KmString(L"C:\\QX"), list.valueAfter(KmString(L"-path")));
    EXPECT_EQ(KmString(L"none"), list.valueAfter(KmString(L"C:\\QX"), KmString(L"none"))) << "last element";
    EXPECT_EQ(KmString(L"none"), list.valueAfter(KmString(L"-x"), KmString(L"none")));
    EXPECT_EQ(KmString(L"-delete|-path|C:\\QX"), list.join(KmString(L"|")));
}

TEST(KmStringListTest, CopiesShareAndWritesDetachWithoutCopyingStrings)
{
    KmStringList a;
    a << KmString(L"one") << KmString(L"two");
    KmStringList b = a;
    EXPECT_TRUE(a.isSharedWith(b));
    b.append(KmString(L"three"));
    EXPECT_FALSE(a.isSharedWith(b));
    EXPECT_EQ(2, a.count());
    EXPECT_EQ(3, b.count());
    EXPECT_TRUE(a.at(0).isSharedWith(b.at(0))) << "the strings inside are shared, not copied";
}

TEST(KmStringListTest, AppendingOwnElementWhileGrowingIsSafe)
{
    KmStringList list;
    list.append(KmString(L"seed"));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(list.append(list.at(0)));
    EXPECT_EQ(101, list.count());
    EXPECT_EQ(KmString(L"seed"), list.at(100));
}

struct SplitCase {
    const wchar_t* text;
    std::vector<std::wstring> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text) << " splits into " << ::testing::PrintToString(c.expected);
}

class KmStringListSplitTest : public ::testing::TestWithParam<SplitCase> {};

// The command line's grammar: separators blank, tab, newline and "=", quote character ".
TEST_P(KmStringListSplitTest, CommandLineGrammar)
{
    const KmString text(GetParam().text);
    // The copy shares the block of text, so a split that wrote into its source would detach the
    // two and show up in the last check.
    const KmString copy = text;
    const KmStringList list = KmStringList::split(text, KmString(L" \t\n="), L'"');
    EXPECT_EQ(GetParam().expected, tokens(list)) << std::wstring(GetParam().text);
    EXPECT_TRUE(text.isSharedWith(copy)) << "the source is untouched";
}

// Runs of separators count as one, so -path==x gives two tokens. A quote opens a quoted token only
// at the start of a token: a"b c" keeps its quotes and breaks at the blank. A closing quote ends
// the token without a separator, as in "ab"cd. An unclosed quote is dropped and the blanks after
// it separate again, so "abc def gives abc and def. The pair "" gives an empty token, a lone quote
// at the end gives none.
INSTANTIATE_TEST_SUITE_P(Cases, KmStringListSplitTest,
    ::testing::Values(
        SplitCase{L"", {}},
        SplitCase{L"  \t ", {}},
        SplitCase{L"a b", {L"a", L"b"}},
        SplitCase{L"  a \t\n b  ", {L"a", L"b"}},
        SplitCase{L"-path=C:\\QX", {L"-path", L"C:\\QX"}},
        SplitCase{L"-path==x", {L"-path", L"x"}},
        SplitCase{L"\"C:\\Program Files\\QX\" -delete", {L"C:\\Program Files\\QX", L"-delete"}},
        SplitCase{L"-path \"a b=c\"", {L"-path", L"a b=c"}},
        SplitCase{L"\"\" x", {L"", L"x"}},
        SplitCase{L"\"ab\"cd", {L"ab", L"cd"}},
        SplitCase{L"\"abc def", {L"abc", L"def"}},
        SplitCase{L"a\"b c\"", {L"a\"b", L"c\""}},
        SplitCase{L"x \"", {L"x"}},
        SplitCase{L"\"uninstall.exe\" -delete -path \"C:\\QX\"", {L"uninstall.exe", L"-delete", L"-path", L"C:\\QX"}}));

TEST(KmStringListTest, SplitWithOtherSeparatorsAndQuote)
{
    const KmStringList list = KmStringList::split(KmString(L"a|'b|c'|d"), KmString(L"|"), L'\'');
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b|c", L"d"}), tokens(list));
}

TEST(KmStringListTest, EqualityComparesElements)
{
    KmStringList a;
    a << KmString(L"x") << KmString(L"y");
    KmStringList b;
    b << KmString(L"x") << KmString(L"y");
    EXPECT_TRUE(a == b);
    b << KmString(L"z");
    EXPECT_TRUE(a != b);
    a.clear();
    EXPECT_TRUE(a.isEmpty());
}

} // namespace
