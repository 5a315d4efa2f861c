#include "gui/app/KmAssignLib.h"

#include "ProbeProcess.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring text(const KmString& s)
{
    return std::wstring(s.data(), static_cast<size_t>(s.length()));
}

// Every test starts from the defaults alone.
class KmAssignLibTest : public ::testing::Test
{
protected:
    // reset() leaves no aliases at all; the defaults come back with the next expand(), so a test
    // that asks hasAlias() first sees none.
    void SetUp() override { lib()->reset(); }
    void TearDown() override { lib()->reset(); }
    static KmAssignLib* lib() { return KmAssignLib::instance(); }
    static std::wstring expand(const char* key) { return text(lib()->expand(KmString(key))); }
};

struct ExpandCase
{
    const char* input;
    const wchar_t* expanded;
};

// GoogleTest finds this by its name and prints the input text instead of the bytes of the struct.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.input; }

class KmAssignLibExpandTest : public KmAssignLibTest, public ::testing::WithParamInterface<ExpandCase>
{
};

TEST_P(KmAssignLibExpandTest, ReplacesAliasPrefixes)
{
    lib()->assign(KmString("uninstall"), KmString("dll:///res"));
    lib()->assign(KmString("skin"), KmString("uninstall:"));
    lib()->assign(KmString("dir"), KmString("file:///C:/skins/"));
    lib()->assign(KmString("none"), KmString(""));
    EXPECT_EQ(expand(GetParam().input), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KmAssignLibExpandTest,
    ::testing::Values(
        ExpandCase{"uninstall:background.png", L"dll:///res/background.png"},
        ExpandCase{"kmgui:shadow.png", L"dll:///theme/gui/shadow.png"},
        ExpandCase{"C:/x/y.png", L"C:/x/y.png"},
        ExpandCase{"C:\\x\\y.png", L"C:/x/y.png"},
        ExpandCase{"abc:x", L"abc:x"},
        ExpandCase{":x", L":x"},
        ExpandCase{"plain/name.png/", L"plain/name.png"},
        // An alias that ends with ":" is joined directly and expanded again.
        ExpandCase{"skin:title.png", L"dll:///res/title.png"},
        // An alias that already ends with "/" gets no second one.
        ExpandCase{"dir:a.png", L"file:///C:/skins/a.png"},
        ExpandCase{"none:a.png", L""},
        ExpandCase{"uninstall:sub\\a.png", L"dll:///res/sub/a.png"}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) {
        return testtext::testName(info.index, info.param.input);
    });

TEST_F(KmAssignLibTest, AssignOfAnExistingAliasReplacesItsText)
{
    lib()->assign(KmString("uninstall"), KmString("dll:///res"));
    lib()->assign(KmString("uninstall"), KmString("dll:///other"));
    EXPECT_EQ(expand("uninstall:a.png"), L"dll:///other/a.png");
}

TEST_F(KmAssignLibTest, DefaultsNameTheExecutablesFolder)
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring folder(buffer, length);
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    for (wchar_t& c : folder) {
        if (c == L'\\')
            c = L'/';
    }
    // The tests run from the build's "bin" folder, which is no build-configuration folder.
    const std::wstring expected = L"file:///" + folder;

    EXPECT_EQ(expand("bin:a.png"), expected + L"/a.png");
    EXPECT_EQ(expand("root:a.png"), expected + L"/a.png");
    EXPECT_EQ(expand("home:a.png"), expected + L"/a.png");
    // alias() is asked after the expand() calls above, which have brought the defaults in.
    EXPECT_EQ(text(lib()->alias(KmString("kmgui"))), L"dll:///theme/gui");
}

TEST_F(KmAssignLibTest, ResetForgetsAssignedAliasesAndReinstallsTheDefaults)
{
    lib()->assign(KmString("uninstall"), KmString("dll:///res"));
    lib()->assign(KmString("kmgui"), KmString("dll:///elsewhere"));
    lib()->reset();
    EXPECT_FALSE(lib()->hasAlias(KmString("uninstall")));
    // Order matters here: hasAlias() does not bring the defaults back, so even "kmgui" is missing
    // until the first expand() below. After that "bin" is there as well.
    EXPECT_FALSE(lib()->hasAlias(KmString("kmgui")));

    EXPECT_EQ(expand("uninstall:a.png"), L"uninstall:a.png");
    EXPECT_EQ(expand("kmgui:shadow.png"), L"dll:///theme/gui/shadow.png");
    EXPECT_TRUE(lib()->hasAlias(KmString("bin")));
}

TEST_F(KmAssignLibTest, AnAliasLoopEndsInsteadOfHanging)
{
    lib()->assign(KmString("ping"), KmString("pong:"));
    lib()->assign(KmString("pong"), KmString("ping:"));
    const std::wstring result = expand("ping:a.png");
    // Each round swaps the two names, so which one remains depends on how many rounds run before
    // expansion gives up. Either is accepted; what counts is that the call returns.
    EXPECT_TRUE(result == L"ping:a.png" || result == L"pong:a.png") << result;
}

} // namespace

namespace {

std::string aliasLine(const std::string& output, const std::string& name)
{
    const std::string prefix = name + "=";
    size_t at = output.find(prefix);
    if (at == std::string::npos)
        return "<missing>";
    at += prefix.size();
    return output.substr(at, output.find('\n', at) - at);
}

struct FolderCase
{
    const wchar_t* folder; // the folder the program runs from, under C:\qxtest\assign
    const char* home;
    const char* bin;
};

// The names in the table are plain ASCII, so narrowing them character by character loses nothing.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << std::string(c.folder, c.folder + wcslen(c.folder));
}

class KmAssignLibDefaultsTest : public ::testing::TestWithParam<FolderCase>
{
};

// The program is copied into each folder and run from there, because the defaults come from
// the running executable's own path.
TEST_P(KmAssignLibDefaultsTest, HomeSkipsABuildConfigurationFolder)
{
    const FolderCase& c = GetParam();
    const std::wstring folder = std::wstring(L"C:\\qxtest\\assign\\") + c.folder;
    for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring program = folder + L"\\probe.exe";
    ASSERT_TRUE(CopyFileW(QX_ASSIGN_PROBE, program.c_str(), FALSE)) << GetLastError();

    std::string output;
    ASSERT_TRUE(runAndCapture(program, output));
    DeleteFileW(program.c_str());
    RemoveDirectoryW(folder.c_str());

    EXPECT_EQ(aliasLine(output, "home"), c.home) << output;
    EXPECT_EQ(aliasLine(output, "bin"), c.bin) << output;
    EXPECT_EQ(aliasLine(output, "root"), c.bin) << output;
    EXPECT_EQ(aliasLine(output, "kmgui"), "dll:///theme/gui") << output;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, KmAssignLibDefaultsTest,
    ::testing::Values(
        FolderCase{L"a\\debug", "file:///C:/qxtest/assign/a", "file:///C:/qxtest/assign/a/debug"},
        FolderCase{L"b\\RELEASE", "file:///C:/qxtest/assign/b",
                   "file:///C:/qxtest/assign/b/RELEASE"},
        FolderCase{L"c\\Win32", "file:///C:/qxtest/assign/c", "file:///C:/qxtest/assign/c/Win32"},
        FolderCase{L"d\\QX", "file:///C:/qxtest/assign/d/QX", "file:///C:/qxtest/assign/d/QX"},
        // Too short to be a build folder, even though "De" begins "Debug".
        FolderCase{L"e\\De", "file:///C:/qxtest/assign/e/De", "file:///C:/qxtest/assign/e/De"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
        return testtext::testName(info.index, info.param.folder);
    });

} // namespace

namespace {

TEST(KmAssignLibInstallTest, InstallingTheDefaultsAgainKeepsLaterAssignments)
{
    KmAssignLib* lib = KmAssignLib::instance();
    lib->reset();
    lib->installDefaults();
    lib->assign(KmString("kmgui"), KmString("dll:///mytheme"));
    lib->installDefaults();
    EXPECT_EQ(text(lib->alias(KmString("kmgui"))), L"dll:///mytheme");
    lib->reset();
}

} // namespace
