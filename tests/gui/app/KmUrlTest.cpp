#include "gui/app/KmUrl.h"

#include "gui/app/KmAssignLib.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring text(const KmString& s)
{
    return std::wstring(s.data(), static_cast<size_t>(s.length()));
}

struct ParseCase
{
    const char* input;
    bool understood;
    const wchar_t* scheme;
    const wchar_t* userInfo;
    const wchar_t* host;
    const wchar_t* port;
    const wchar_t* path;
    const wchar_t* fragment;
    const wchar_t* query;
    const wchar_t* formatted;
};

// GoogleTest finds this through the argument's namespace and shows the input text in its reports.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.input; }

class KmUrlParseTest : public ::testing::TestWithParam<ParseCase>
{
protected:
    // Aliases of other tests must not leak into the parses below.
    void SetUp() override { KmAssignLib::instance()->reset(); }
};

TEST_P(KmUrlParseTest, SplitsTheTextIntoItsPartsAndFormatsItBack)
{
    const ParseCase& c = GetParam();
    KmUrl url;
    EXPECT_EQ(url.parse(KmString(c.input)), c.understood);
    EXPECT_EQ(text(url.scheme()), c.scheme);
    EXPECT_EQ(text(url.userInfo()), c.userInfo);
    EXPECT_EQ(text(url.host()), c.host);
    EXPECT_EQ(text(url.port()), c.port);
    EXPECT_EQ(text(url.path()), c.path);
    EXPECT_EQ(text(url.fragment()), c.fragment);
    EXPECT_EQ(text(url.query()), c.query);
    EXPECT_EQ(text(url.toString()), c.formatted);
    EXPECT_FALSE(url.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KmUrlParseTest,
    ::testing::Values(
        ParseCase{"dll:///res/background.png", true, L"dll", L"", L"", L"", L"res/background.png",
                  L"", L"", L"dll:///res/background.png"},
        ParseCase{"C:/a/b.png", true, L"file", L"", L"", L"", L"C:/a/b.png", L"", L"",
                  L"file:///C:/a/b.png"},
        ParseCase{"C:\\a\\b.png", true, L"file", L"", L"", L"", L"C:/a/b.png", L"", L"",
                  L"file:///C:/a/b.png"},
        ParseCase{"relative/name.png", true, L"file", L"", L"", L"", L"relative/name.png", L"",
                  L"", L"file:///relative/name.png"},
        ParseCase{"abc:x", false, L"abc", L"", L"", L"", L"", L"", L"", L"abc://"},
        ParseCase{"s://h/p#f?q", true, L"s", L"", L"h", L"", L"p", L"f", L"q", L"s://h/p#f?q"},
        ParseCase{"s://h/p?q#f", true, L"s", L"", L"h", L"", L"p", L"", L"q#f", L"s://h/p?q#f"},
        ParseCase{"s://u@h:80/p", true, L"s", L"u", L"h", L"80", L"p", L"", L"", L"s://u@h:80/p"},
        ParseCase{"s://h:80/p", true, L"s", L"", L"h", L"80", L"p", L"", L"", L"s://h:80/p"},
        ParseCase{"s://h:x/p", true, L"s", L"", L"h:x", L"", L"p", L"", L"", L"s://h:x/p"},
        ParseCase{"s://host", true, L"s", L"", L"host", L"", L"", L"", L"", L"s://host"},
        ParseCase{"file:///C:/x/y.png", true, L"file", L"", L"", L"", L"C:/x/y.png", L"", L"",
                  L"file:///C:/x/y.png"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
        return testtext::testName(info.index, info.param.input);
    });

TEST(KmUrlTest, ParsesAnAliasKeyAsTheLocationItStandsFor)
{
    KmAssignLib::instance()->reset();
    KmAssignLib::instance()->assign(KmString("uninstall"), KmString("dll:///res"));
    const KmUrl url(KmString("uninstall:background.png"));
    EXPECT_EQ(text(url.scheme()), L"dll");
    EXPECT_EQ(text(url.host()), L"");
    EXPECT_EQ(text(url.path()), L"res/background.png");
    EXPECT_EQ(text(url.toString()), L"dll:///res/background.png");
    KmAssignLib::instance()->reset();
}

TEST(KmUrlTest, IsEmptyUntilAPartIsAssignedAndAgainAfterClear)
{
    KmUrl url;
    EXPECT_TRUE(url.isEmpty());
    url.setHost(KmString("h"));
    EXPECT_FALSE(url.isEmpty());
    url.clear();
    EXPECT_TRUE(url.isEmpty());
    EXPECT_TRUE(url.host().isEmpty());
    EXPECT_TRUE(url.toString().isEmpty());
}

TEST(KmUrlTest, AReparseForgetsThePartsOfTheEarlierText)
{
    KmAssignLib::instance()->reset();
    KmUrl url(KmString("s://u@h:80/p#f?q"));
    ASSERT_EQ(text(url.query()), L"q");
    url.parse(KmString("t://k"));
    EXPECT_EQ(text(url.toString()), L"t://k");
    EXPECT_TRUE(url.userInfo().isEmpty());
    EXPECT_TRUE(url.port().isEmpty());
    EXPECT_TRUE(url.path().isEmpty());
    EXPECT_TRUE(url.fragment().isEmpty());
    EXPECT_TRUE(url.query().isEmpty());
}

} // namespace
