// Guards the test prefix itself: deletion tests run in it, so none of the user's shell
// folders may lead out of it to the Linux machine's files.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

namespace {

struct ShellFolder {
    int csidl;
    const char* name;
};

void PrintTo(const ShellFolder& c, std::ostream* os)
{
    *os << c.name << " (CSIDL " << c.csidl << ")";
}

class WinePrefixTest : public ::testing::TestWithParam<ShellFolder> {};

TEST_P(WinePrefixTest, ShellFolderIsPlainFolderOnDriveC)
{
    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, GetParam().csidl, TRUE)) << GetParam().name;
    EXPECT_EQ(L'C', towupper(path[0])) << GetParam().name;
    const DWORD attributes = GetFileAttributesW(path);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << GetParam().name;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << GetParam().name;
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << GetParam().name << " is a link";
}

INSTANTIATE_TEST_SUITE_P(UserFolders, WinePrefixTest,
    ::testing::Values(ShellFolder{CSIDL_DESKTOPDIRECTORY, "Desktop"},
                      ShellFolder{CSIDL_PERSONAL, "Documents"},
                      ShellFolder{CSIDL_MYMUSIC, "Music"},
                      ShellFolder{CSIDL_MYPICTURES, "Pictures"},
                      ShellFolder{CSIDL_MYVIDEO, "Videos"},
                      ShellFolder{CSIDL_TEMPLATES, "Templates"},
                      ShellFolder{CSIDL_APPDATA, "AppData"},
                      ShellFolder{CSIDL_PROGRAMS, "Programs"}),
    [](const ::testing::TestParamInfo<ShellFolder>& info) { return std::string(info.param.name); });

} // namespace
