#include "uninstall/QXFolderGuard.h"

#include "tests/support/TestFiles.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

namespace {

std::wstring shellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

struct FolderCase {
    const char* name;
    std::wstring (*folder)();
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RefusedFolderTest, IsNeverAProductFolder)
{
    const std::wstring folder = GetParam().folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(QXFolderGuard::isRefused(folder)) << testfiles::toUtf8(folder);
    EXPECT_TRUE(QXFolderGuard::isRefused(folder + L"\\")) << testfiles::toUtf8(folder);
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusedFolderTest, ::testing::Values(
    FolderCase{"DriveRoot", [] { return std::wstring(L"C:\\"); }},
    FolderCase{"DriveWithoutBackslash", [] { return std::wstring(L"D:"); }},
    FolderCase{"ShareRoot", [] { return std::wstring(L"\\\\server\\share"); }},
    FolderCase{"Windows", [] { return shellFolder(CSIDL_WINDOWS); }},
    FolderCase{"System32", [] { return shellFolder(CSIDL_SYSTEM); }},
    FolderCase{"ProgramFiles", [] { return shellFolder(CSIDL_PROGRAM_FILES); }},
    FolderCase{"ProgramFilesLowerCase", [] {
        std::wstring folder = shellFolder(CSIDL_PROGRAM_FILES);
        for (wchar_t& c : folder)
            c = towlower(c);
        return folder;
    }},
    FolderCase{"ProgramFilesWithDotSegment", [] { return shellFolder(CSIDL_PROGRAM_FILES) + L"\\sub\\.."; }},
    FolderCase{"Profile", [] { return shellFolder(CSIDL_PROFILE); }},
    FolderCase{"UsersFolderHoldingProfiles", [] {
        std::wstring folder = shellFolder(CSIDL_PROFILE);
        return folder.substr(0, folder.find_last_of(L'\\'));
    }},
    FolderCase{"Desktop", [] { return shellFolder(CSIDL_DESKTOPDIRECTORY); }},
    FolderCase{"Documents", [] { return shellFolder(CSIDL_PERSONAL); }},
    FolderCase{"RoamingAppData", [] { return shellFolder(CSIDL_APPDATA); }},
    FolderCase{"LocalAppData", [] { return shellFolder(CSIDL_LOCAL_APPDATA); }},
    FolderCase{"StartMenu", [] { return shellFolder(CSIDL_STARTMENU); }},
    FolderCase{"Temp", [] {
        wchar_t path[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, path);
        return std::wstring(path);
    }}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(QXFolderGuardTest, ProductFoldersAreAllowed)
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    for (const std::wstring& folder :
         {shellFolder(CSIDL_PROGRAM_FILES) + L"\\QX", std::wstring(L"C:\\qxtest\\QX Voice"),
          std::wstring(temp) + L"qx install", shellFolder(CSIDL_APPDATA) + L"\\kelmora\\qx\\product",
          std::wstring(L"\\\\server\\share\\QX")})
        EXPECT_FALSE(QXFolderGuard::isRefused(folder)) << testfiles::toUtf8(folder);
}

} // namespace
