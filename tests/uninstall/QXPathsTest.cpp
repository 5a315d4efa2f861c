#include "uninstall/QXPaths.h"

#include "tests/support/TestFiles.h"
#include "uninstall/Md5.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include "tests/support/TestSuites.h"

namespace {

struct NormalCase {
    const wchar_t* input;
    const wchar_t* normal;
};

void PrintTo(const NormalCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.input) << " to " << ::testing::PrintToString(c.normal);
}

QX_SUITE(QXPathsNormalizePathTest, PREFIX_FREE);

class QXPathsNormalizePathTest : public ::testing::TestWithParam<NormalCase> {};

TEST_P(QXPathsNormalizePathTest, GivesThePlainUpperCaseForm)
{
    EXPECT_EQ(std::wstring(GetParam().normal), normalizePath(GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(Spellings, QXPathsNormalizePathTest, ::testing::Values(
    NormalCase{L"C:\\Program Files\\QX", L"C:\\PROGRAM FILES\\QX"},
    NormalCase{L"c:/program files/qx/", L"C:\\PROGRAM FILES\\QX"},
    NormalCase{L"C:\\\\Program Files\\\\\\QX\\\\", L"C:\\PROGRAM FILES\\QX"},
    NormalCase{L"\\\\server\\share\\qx", L"SERVER\\SHARE\\QX"},
    NormalCase{L"C:\\语音\\qx", L"C:\\语音\\QX"},
    NormalCase{L"\\\\\\", L""},
    NormalCase{L"", L""}));

QX_SUITE(QXPathsInstallationDigestTest, PREFIX_FREE);

TEST(QXPathsInstallationDigestTest, SpellingsOfOneFolderShareOneDigest)
{
    const std::wstring plain = installationDigest(L"C:\\PROGRAM FILES\\QX");
    EXPECT_EQ(Md5::hexDigest("C:\\PROGRAM FILES\\QX"), plain);
    for (const wchar_t* spelling : {L"c:\\program files\\qx", L"C:/Program Files/QX", L"C:\\\\Program Files\\QX\\",
                                    L"\\C:\\Program Files\\QX"})
        EXPECT_EQ(plain, installationDigest(spelling)) << testfiles::toUtf8(spelling);
    EXPECT_NE(plain, installationDigest(L"C:\\Program Files\\QX2"));
}

TEST(QXPathsInstallationDigestTest, EmptyPathGivesEmptyDigest)
{
    EXPECT_EQ(L"", installationDigest(L""));
    EXPECT_EQ(L"", installationDigest(L"\\\\"));
}

TEST(QXPathsUserFoldersTest, UserDataAndSetupFoldersAreCreatedUnderRoamingAppData)
{
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE));
    const std::wstring dataDir = getUserDataDir();
    EXPECT_EQ(std::wstring(appData) + L"\\kelmora\\qx\\", dataDir);
    EXPECT_TRUE(testfiles::exists(dataDir));

    const std::wstring setupDir = getInstallSetupDir(L"C:\\qxtest\\Some Product");
    EXPECT_EQ(dataDir + L"setup\\" + Md5::hexDigest("C:\\QXTEST\\SOME PRODUCT") + L"\\", setupDir);
    EXPECT_TRUE(testfiles::exists(setupDir));
    EXPECT_EQ(setupDir, getInstallSetupDir(L"c:/qxtest/some product/"));
    RemoveDirectoryW(setupDir.c_str());
}

QX_SUITE(QXPathsExtendedPathTest, PREFIX_FREE);

TEST(QXPathsExtendedPathTest, PrefixesLocalAndSharePathsOnce)
{
    EXPECT_EQ(L"\\\\?\\C:\\a\\b", toExtendedPath(L"C:\\a\\b"));
    EXPECT_EQ(L"\\\\?\\UNC\\server\\share\\a", toExtendedPath(L"\\\\server\\share\\a"));
    EXPECT_EQ(L"\\\\?\\C:\\a", toExtendedPath(L"\\\\?\\C:\\a"));
}

TEST(QXPathsExtendedPathTest, DevicePathsStayAsTheyAre)
{
    EXPECT_EQ(L"\\\\.\\C:\\a", toExtendedPath(L"\\\\.\\C:\\a"));
}

TEST(QXPathsExtendedPathTest, PlainFormDropsThePrefix)
{
    EXPECT_EQ(L"C:\\a\\b", withoutExtendedPrefix(L"\\\\?\\C:\\a\\b"));
    EXPECT_EQ(L"\\\\server\\share\\a", withoutExtendedPrefix(L"\\\\?\\UNC\\server\\share\\a"));
    EXPECT_EQ(L"C:\\a", withoutExtendedPrefix(L"C:\\a"));
}

TEST(QXPathsModulePathTest, FolderOfTheRunningProgramEndsInABackslash)
{
    const std::wstring file = moduleFileName();
    const std::wstring folder = moduleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_EQ(folder + L"uninstall_tests.exe", file);
    EXPECT_TRUE(testfiles::exists(file));
}

TEST(QXPathsProcessWalkTest, FindsThisProcessWithItsExecutable)
{
    bool found = false;
    int visited = 0;
    forEachProcess([&](const QXProcessEntry& process) {
        ++visited;
        if (process.id() != GetCurrentProcessId())
            return true;
        found = true;
        EXPECT_EQ(L"uninstall_tests.exe", process.exeName());
        EXPECT_TRUE(asciiEqualNoCase(moduleFileName(), process.exePath())) << testfiles::toUtf8(process.exePath());
        return false; // the walk stops here
    });
    EXPECT_TRUE(found);
    int all = 0;
    forEachProcess([&](const QXProcessEntry&) { return ++all, true; });
    EXPECT_GE(all, visited);
}

TEST(QXPathsFolderEntriesTest, UnlistableFolderSaysWhy)
{
    DWORD error = 0;
    EXPECT_FALSE(forEachFolderEntry(L"C:\\qxtest\\no such folder\\", [](const WIN32_FIND_DATAW&) {}, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), error);
    const std::wstring folder = testfiles::freshFolder(L"entries");
    ASSERT_TRUE(testfiles::writeFile(folder + L"one.txt", "1"));
    std::vector<std::wstring> names;
    EXPECT_TRUE(forEachFolderEntry(folder, [&](const WIN32_FIND_DATAW& entry) { names.push_back(entry.cFileName); },
                                   &error));
    EXPECT_EQ((std::vector<std::wstring>{L"one.txt"}), names);
    testfiles::removeTree(folder);
}

QX_SUITE(QXPathsAsciiCaseTest, PREFIX_FREE);

TEST(QXPathsAsciiCaseTest, FoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(asciiEqualNoCase(L"C:\\QX Voice\\", L"c:\\qx voice\\"));
    EXPECT_FALSE(asciiEqualNoCase(L"C:\\QX", L"C:\\QX\\"));
    EXPECT_FALSE(asciiEqualNoCase(L"\u00C4", L"\u00E4")); // Ä and ä are not ASCII
}

} // namespace
