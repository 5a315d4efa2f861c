/*
 * Checks how a folder is cut from a path, using literal cases, and compares the module path with
 * what GetModuleFileNameW reports, also when eight threads ask at once.
 */
#include "gui/core/KmPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Copies by length rather than up to the first zero, so a wrong length shows up as a mismatch.
std::wstring text(const KmString& s)
{
    return std::wstring(s.constData(), s.length());
}

struct FolderCase {
    const wchar_t* path;
    const wchar_t* folder;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.path) << " in " << ::testing::PrintToString(c.folder);
}

class KmPathsFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(KmPathsFolderTest, CutBeforeLastSeparator)
{
    EXPECT_EQ(GetParam().folder, text(kmPathFolder(KmString(GetParam().path))));
}

// Either slash counts as a separator, and the last one is dropped along with what follows, so
// "C:\prog.exe" gives "C:" without a slash. A path with no separator comes back whole.
INSTANTIATE_TEST_SUITE_P(Cases, KmPathsFolderTest,
    ::testing::Values(FolderCase{L"C:\\A\\B\\prog.exe", L"C:\\A\\B"}, FolderCase{L"C:/A/B/prog.exe", L"C:/A/B"},
                      FolderCase{L"C:\\A/B\\prog.exe", L"C:\\A/B"}, FolderCase{L"C:\\A\\B/prog.exe", L"C:\\A\\B"},
                      FolderCase{L"prog.exe", L"prog.exe"}, FolderCase{L"C:\\prog.exe", L"C:"},
                      FolderCase{L"C:\\A\\", L"C:\\A"}));

TEST(KmPathsTest, ModuleFilePathIsTheRunningExecutable)
{
    wchar_t expected[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, expected, MAX_PATH);
    EXPECT_EQ(std::wstring(expected), text(kmModuleFilePath()));
    const std::wstring full(expected);
    EXPECT_EQ(full.substr(0, full.find_last_of(L"\\/")), text(kmApplicationFolder()));
}

TEST(KmPathsTest, ConcurrentFirstCallsAgree)
{
    // Sized before the threads start, so each thread writes its own element and no lock is needed.
    std::vector<std::wstring> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = text(kmModuleFilePath()); });
    for (std::thread& t : threads)
        t.join();
    for (const std::wstring& path : seen)
        EXPECT_EQ(seen[0], path);
    EXPECT_FALSE(seen[0].empty());
}

} // namespace
