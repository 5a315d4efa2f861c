// The real executable, told to remove a protected folder under every spelling of it: each is
// refused before anything runs, and the folder's whole tree is unchanged afterwards.
#include "tests/support/LogWatch.h"
#include "tests/support/ProtectedSpellings.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcesses.h"
#include "uninstall/QXPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using protectedspellings::Case;
using protectedspellings::Spelling;

// The suite shares one copy of the executable, and each case differs only in the spelling it
// passes as -path.
class ProtectedFolderTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        s_folder = testfiles::freshFolder(L"e2e-guard-" + std::to_wstring(GetCurrentProcessId()));
        s_exe = s_folder + L"bin\\uninstall.exe";
        // CopyFileW creates no missing folders, so an empty file is written at the path first; the
        // FALSE below lets the copy replace it.
        testfiles::writeFile(s_exe, "");
        CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), s_exe.c_str(), FALSE);
    }
    static void TearDownTestSuite() { testfiles::removeTree(s_folder); }
    // Runs after a skipped or failed case too, so what make() set up does not depend on the body
    // reaching its end.
    void TearDown() override { protectedspellings::cleanUp(); }

    static std::wstring s_folder;
    static std::wstring s_exe;
};

std::wstring ProtectedFolderTest::s_folder;
std::wstring ProtectedFolderTest::s_exe;

TEST_P(ProtectedFolderTest, RealExecutableRefusesItAndChangesNothing)
{
    const Spelling spelling = GetParam().make();
    if (!spelling.skip.empty())
        GTEST_SKIP() << spelling.skip;
    if (!spelling.exists)
        GTEST_SKIP() << "Wine cannot resolve this form, so -path names nothing and the interactive start is "
                        "chosen; the guard's own test refuses the form itself";
    ASSERT_TRUE(testfiles::exists(s_exe));
    // The sentinel goes in before the first checksum and comes out after the second, so neither
    // step can show up as a change.
    ASSERT_TRUE(protectedspellings::placeSentinel(spelling.folder));
    const std::vector<std::wstring> skip = protectedspellings::checksumExclusions();
    const std::wstring before = testfiles::treeChecksum(spelling.folder, skip);

    LogWatch watch(testfiles::uninstallLogPath());
    const int code = testprocs::run(s_exe, L"-silencedelete -path \"" + spelling.path + L"\"");
    const std::wstring after = testfiles::treeChecksum(spelling.folder, skip);
    protectedspellings::removeSentinel(spelling.folder);

    EXPECT_EQ(1603, code) << "refused";
    EXPECT_EQ(before, after) << "the tree of " << testfiles::toUtf8(spelling.folder) << " changed";
    EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, run model is 3."));
    // Exit code 1603 alone proves little: a silent removal with a missing folder also ends with
    // it. This line shows that the guard refused.
    EXPECT_TRUE(watch.contains(L"QXFileCleaner::execute, refused to remove ")) << testfiles::toUtf8(spelling.path);
    EXPECT_FALSE(watch.contains(L"runExeFile")) << "nothing is run for a refused folder";
    EXPECT_FALSE(watch.contains(L"Begin delete files"));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Spellings, ProtectedFolderTest, ::testing::ValuesIn(protectedspellings::cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
