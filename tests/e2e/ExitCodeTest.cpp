// The exit code of the real uninstall.exe for each way a run can end, as a deployment tool
// reads it: 0 removed, 3010 removed but for what the restart removes, 1602 cancelled, 1603
// refused or failed, 1618 another uninstall of the folder runs.
#include "tests/e2e/StandinFixture.h"
#include "tests/e2e/UninstallerWindows.h"
#include "tests/support/LogWatch.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

struct ExitCase {
    const char* name;
    enum Run {
        Removed,          // a plain silent removal
        FileHeldOpen,     // another program holds a product file without delete sharing
        CancelledPrompt,  // the prompt is closed instead of confirmed
        RefusedPath,      // -path names the user's desktop
        SilentWithoutPath,
        SilentMissingPath,
        SecondInstance,   // a second silent removal while the first waits for a helper
    } run;
    int code;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name << " exits " << c.code;
}

QX_SUITE(ExitCodeTest, DISPLAY);

class ExitCodeTest : public StandinFixture, public ::testing::WithParamInterface<ExitCase> {
protected:
    std::wstring pathOption() const { return L" -path \"" + withoutTrailingBackslash(m_product) + L"\""; }
};

TEST_P(ExitCodeTest, TellsWhatTheRunCameTo)
{
    LogWatch watch(testfiles::uninstallLogPath());
    int code = -2;
    switch (GetParam().run) {
    case ExitCase::Removed:
        code = testprocs::run(copyOutside(), L"-silencedelete" + pathOption());
        EXPECT_FALSE(testfiles::exists(m_product));
        break;
    case ExitCase::FileHeldOpen: {
        KmScopedKernelHandle held(CreateFileW((m_product + L"QXCore.dll").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.isValid());
        code = testprocs::run(copyOutside(), L"-silencedelete" + pathOption());
        EXPECT_TRUE(watch.contains(L"scheduled at restart"));
        break;
    }
    case ExitCase::CancelledPrompt:
        // Closed as another program would close it: the user's answer is no.
        code = uninstallerwindows::runClosingItsWindow(m_product + L"uninstall.exe", L"",
                                                       uninstallerwindows::Shows::Prompt);
        EXPECT_TRUE(testfiles::exists(m_product + L"QX.exe"));
        break;
    case ExitCase::RefusedPath:
        code = testprocs::run(copyOutside(), L"-silencedelete -path \"" + standin::desktopFolder() + L"\"");
        EXPECT_TRUE(watch.contains(L"QXFileCleaner::execute, refused to remove "));
        break;
    case ExitCase::SilentWithoutPath:
    case ExitCase::SilentMissingPath: {
        const std::wstring arguments = GetParam().run == ExitCase::SilentWithoutPath
                                           ? L"-silencedelete"
                                           : L"-silencedelete -path \"" + m_root + L"no such folder\"";
        // A window would wait for an answer for ever; the run must end by itself at once.
        code = testprocs::run(copyOutside(), arguments, 20000);
        EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, -path names no existing folder; nothing is "
                                   L"removed."));
        EXPECT_FALSE(watch.contains(L"QXFileCleaner::execute begin."));
        EXPECT_TRUE(testfiles::exists(m_product + L"QX.exe"));
        break;
    }
    case ExitCase::SecondInstance: {
        SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat");
        KmScopedKernelHandle first = testprocs::start(copyOutside(), L"-silencedelete" + pathOption());
        SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
        ASSERT_TRUE(first.isValid());
        ASSERT_TRUE(testprocs::waitUntil([&] { return watch.contains(L"runExeFile, CreateProcess "); }, 20000));
        code = testprocs::run(m_product + L"uninstall.exe", L"-silencedelete" + pathOption(), 20000);
        EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, another uninstall of " + m_product +
                                   L" is running (process " + std::to_wstring(GetProcessId(first.get())) +
                                   L"); this one ends."));
        EXPECT_TRUE(testprocs::isRunning(first)) << "the second uninstaller disturbed the first";
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.get(), 60000));
        break;
    }
    }
    EXPECT_EQ(GetParam().code, code);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ExitCodeTest, ::testing::Values(
    ExitCase{"Removed", ExitCase::Removed, 0},
    ExitCase{"FileHeldOpenIsLeftForTheRestart", ExitCase::FileHeldOpen, 3010},
    ExitCase{"CancelledInThePrompt", ExitCase::CancelledPrompt, 1602},
    ExitCase{"RefusedPath", ExitCase::RefusedPath, 1603},
    ExitCase{"SilentWithoutPath", ExitCase::SilentWithoutPath, 1603},
    ExitCase{"SilentWithMissingPath", ExitCase::SilentMissingPath, 1603},
    ExitCase{"SecondInstance", ExitCase::SecondInstance, 1618}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

} // namespace
