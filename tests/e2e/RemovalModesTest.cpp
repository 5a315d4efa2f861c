// The removal modes of the real executable, started with real command lines from a copy
// outside the product folder (as the relocated copy is).
#include "tests/e2e/StandinFixture.h"
#include "tests/e2e/UninstallerWindows.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/LogWatch.h"

namespace {

// The window an interactive mode shows; the test closes it as another program would (a
// posted WM_CLOSE), once the progress window may be closed.
enum class ShownWindow { None, Prompt, Progress };

struct ModeRow {
    const char* name;
    const wchar_t* arguments; // "%F": the product folder without its final backslash
    int mode;
    bool removes;
    ShownWindow window;
};

// Starts `exe`, closes the window its mode shows and returns the exit code (-1 when
// something did not come in time).
int runAndClose(const std::wstring& exe, const std::wstring& arguments, ShownWindow shown)
{
    LogWatch watch(testfiles::uninstallLogPath());
    ScopedHandle process = testprocs::start(exe, arguments);
    if (!process.isValid())
        return -1;
    const unsigned long pid = GetProcessId(process.get());
    if (shown != ShownWindow::None) {
        const bool prompt = shown == ShownWindow::Prompt;
        const uninstallerwindows::Window window =
            uninstallerwindows::waitVisible(pid, prompt ? 297 : 716, prompt ? 187 : 427);
        if (!window.hwnd) {
            TerminateProcess(process.get(), 1);
            return -1;
        }
        if (!prompt) {
            // The progress window refuses to close until the removal is done.
            if (!testprocs::waitUntil([&] { return watch.contains(L"Clean finish, stop timer."); }, 60000)) {
                TerminateProcess(process.get(), 1);
                return -1;
            }
        }
        PostMessageW(window.hwnd, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

void PrintTo(const ModeRow& c, std::ostream* os)
{
    *os << c.name << ": " << ::testing::PrintToString(c.arguments);
}

class RemovalModesTest : public StandinFixture, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        m_exe = m_root + L"bin\\uninstall.exe";
        ASSERT_TRUE(testfiles::writeFile(m_exe, ""));
        ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), m_exe.c_str(), FALSE));
    }

    std::wstring expand(const wchar_t* arguments) const
    {
        std::wstring text = arguments;
        const std::wstring folder = withoutTrailingBackslash(m_product);
        for (size_t at = text.find(L"%F"); at != std::wstring::npos; at = text.find(L"%F"))
            text.replace(at, 2, folder);
        return text;
    }

    std::wstring m_exe;
};

TEST_P(RemovalModesTest, CommandLineSelectsModeOfTheRealExecutable)
{
    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(0, runAndClose(m_exe, expand(GetParam().arguments), GetParam().window));
    EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, run model is " + std::to_wstring(GetParam().mode) + L"."));
    EXPECT_EQ(!GetParam().removes, testfiles::exists(m_product));
}

INSTANTIATE_TEST_SUITE_P(Rows, RemovalModesTest, ::testing::Values(
    ModeRow{"SilenceDelete", L"-silencedelete -path \"%F\"", 3, true, ShownWindow::None},
    ModeRow{"SilenceDeleteWithEquals", L"-silencedelete -path=\"%F\"", 3, true, ShownWindow::None},
    ModeRow{"PathFirstBothRemovalOptions", L"-path \"%F\" -silencedelete -delete", 2, true, ShownWindow::Progress},
    ModeRow{"SilenceDeleteWithMissingFolder", L"-silencedelete -path \"C:\\qxtest\\e2e\\nothing here\"", 0, false,
            ShownWindow::Prompt},
    ModeRow{"SilenceDeleteWithoutValue", L"-silencedelete -path", 0, false, ShownWindow::Prompt},
    ModeRow{"CapitalLetters", L"-SilenceDelete -path \"%F\"", 0, false, ShownWindow::Prompt}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

class InteractiveRemovalTest : public StandinFixture {};

// The interactive removal runs the cleaner to its end under its progress window and then
// removes the registry entries and shortcuts; once done, the window closes when asked.
TEST_F(InteractiveRemovalTest, RemovesFilesRegistryAndShortcuts)
{
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring keep = standin::programsFolder() + L"\\QX语音\\QX帮助.lnk";
    ASSERT_TRUE(testfiles::writeFile(keep, "another shortcut"));

    ASSERT_EQ(0, runAndClose(exe, L"-delete -path \"" + withoutTrailingBackslash(m_product) + L"\"",
                             ShownWindow::Progress));
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_FALSE(testregistry::keyExists(standin::kProductKey));
    EXPECT_FALSE(testregistry::keyExists(standin::kUninstallKey));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    EXPECT_TRUE(testfiles::exists(keep));
    EXPECT_FALSE(testfiles::exists(standin::programsFolder() + L"\\柯摩拉"));
    DeleteFileW(keep.c_str());
}

TEST_F(InteractiveRemovalTest, RefusedFolderIsLeftAlone)
{
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring desktop = standin::desktopFolder();
    const auto before = testfiles::snapshotTree(desktop);
    ASSERT_FALSE(before.empty()); // the stand-in's shortcuts are there

    LogWatch watch(testfiles::uninstallLogPath());
    ASSERT_EQ(0, testprocs::run(exe, L"-silencedelete -path \"" + desktop + L"\""));
    EXPECT_EQ(before, testfiles::snapshotTree(desktop));
    EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, run model is 3."));
    EXPECT_TRUE(watch.contains(L"refused to remove " + desktop + L"\\"));
}

TEST_F(InteractiveRemovalTest, RelativePathIsTheFolderItNamesWhenStarted)
{
    // The cleaner moves its current folder before it deletes; a relative -path must still
    // mean the folder it named at the start.
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(testfiles::writeFile(m_root + L"bin\\Program Files\\QX Voice\\decoy.txt", "not the product"));

    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(m_root.c_str()));
    const int code = testprocs::run(exe, L"-silencedelete -path \"Program Files\\QX Voice\"");
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(0, code);
    EXPECT_FALSE(testfiles::exists(m_product));
    EXPECT_EQ("not the product", testfiles::readFile(m_root + L"bin\\Program Files\\QX Voice\\decoy.txt"));
}

TEST_F(InteractiveRemovalTest, RemovalStartedFromInsideTheProductFolderDoesNotEndItself)
{
    // Started by hand from the product folder, the cleaner must not count itself among the
    // product's programs to end; it removes everything but its own running file.
    LogWatch watch(testfiles::uninstallLogPath());
    const std::wstring self = m_product + L"uninstall.exe";
    ASSERT_EQ(0, testprocs::run(self, L"-silencedelete -path \"" + withoutTrailingBackslash(m_product) + L"\""));
    EXPECT_TRUE(watch.contains(L"End delete files."));
    EXPECT_TRUE(watch.contains(L"delete file " + self + L" fail, last error is "));
    EXPECT_TRUE(testfiles::exists(self));
    EXPECT_FALSE(testfiles::exists(m_product + L"QX.exe"));
    EXPECT_FALSE(testfiles::exists(m_product + L"data"));
}

} // namespace
