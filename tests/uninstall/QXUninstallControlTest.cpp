#include "uninstall/QXUninstallControl.h"

#include "tests/support/TestFiles.h"
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestRegistry.h"
#include "tests/uninstall/RecordingWindow.h"
#include "uninstall/QXCommandLine.h"
#include "uninstall/QXPaths.h"
#include "uninstall/QXUninstallUI.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using RunMode = QXUninstallControl::RunMode;

struct ModeCase {
    const char* name;
    const wchar_t* arguments; // "%F" stands for an existing folder with a blank in its name
    RunMode mode;
    bool hasFolder; // the removal modes hand the folder on
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name << ": " << ::testing::PrintToString(c.arguments);
}

class RunModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    static void SetUpTestSuite()
    {
        s_root = testfiles::freshFolder(L"runmode");
        CreateDirectoryW((s_root + L"QX Voice").c_str(), nullptr);
    }
    static void TearDownTestSuite() { testfiles::removeTree(s_root); }

    static std::wstring expand(const wchar_t* arguments)
    {
        std::wstring text = L"\"C:\\Program Files\\QX\\uninstall.exe\" ";
        text += arguments;
        const std::wstring folder = s_root + L"QX Voice";
        for (size_t at = text.find(L"%F"); at != std::wstring::npos; at = text.find(L"%F"))
            text.replace(at, 2, folder);
        return text;
    }

    static std::wstring s_root;
};

std::wstring RunModeTest::s_root;

TEST_P(RunModeTest, CommandLineSelectsMode)
{
    std::wstring folder;
    const std::wstring line = expand(GetParam().arguments);
    EXPECT_EQ(GetParam().mode, QXUninstallControl::chooseRunMode(QXCommandLine(line), &folder))
        << testfiles::toUtf8(line);
    if (GetParam().hasFolder)
        EXPECT_EQ(s_root + L"QX Voice", folder);
    else
        EXPECT_EQ(L"", folder);
}

INSTANTIATE_TEST_SUITE_P(Table, RunModeTest, ::testing::Values(
    ModeCase{"NoOptions", L"", RunMode::Interactive, false},
    ModeCase{"Silence", L"-silence", RunMode::Silent, false},
    ModeCase{"SilenceWinsOverDelete", L"-delete -path \"%F\" -silence", RunMode::Silent, false},
    ModeCase{"DeleteWithQuotedPath", L"-delete -path \"%F\"", RunMode::Removal, true},
    ModeCase{"PathBeforeDelete", L"-path \"%F\" -delete", RunMode::Removal, true},
    ModeCase{"DeleteWinsOverSilenceDelete", L"-silencedelete -delete -path \"%F\"", RunMode::Removal, true},
    ModeCase{"SilenceDelete", L"-silencedelete -path \"%F\"", RunMode::SilentRemoval, true},
    ModeCase{"PathWithEquals", L"-silencedelete -path=\"%F\"", RunMode::SilentRemoval, true},
    ModeCase{"CapitalDeleteNotRecognised", L"-Delete -path \"%F\"", RunMode::Interactive, false},
    ModeCase{"CapitalSilenceNotRecognised", L"-SILENCE", RunMode::Interactive, false},
    ModeCase{"DeleteWithoutPath", L"-delete", RunMode::Interactive, false},
    ModeCase{"DeletePathWithoutValue", L"-delete -path", RunMode::Interactive, false},
    ModeCase{"DeleteMissingFolder", L"-delete -path \"C:\\qxtest\\runmode\\no such folder\"",
             RunMode::Interactive, false},
    ModeCase{"UnquotedBlankCutsThePath", L"-silencedelete -path %F", RunMode::Interactive, false},
    ModeCase{"OptionGluedToWord", L"-deletex -path \"%F\"", RunMode::Interactive, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The control's observer side, called from a worker thread as the workers do, with a real
// message-only window standing in for each of the two windows.
class ControlObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, m_window.handle());
        m_window.setAdapter(m_control.ui());
        m_control.ui()->attachPromptWindow(m_window.handle());
        m_control.ui()->attachProgressWindow(m_window.handle());
    }

    RecordingWindow m_window;
    QXUninstallControl m_control;
};

TEST_F(ControlObserverTest, ProductRunningAsksPromptToRetry)
{
    std::thread checker([this] { m_control.onProductRunning(); });
    checker.join();
    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_RETRY, m_window.messages()[0].message);
}

TEST_F(ControlObserverTest, ProgressIsPostedAsFraction)
{
    std::thread cleaner([this] {
        m_control.onProgress(L"C:\\QX\\a.txt", 3, 200);
        m_control.onProgress(L"C:\\QX\\b.txt", 400, 200);
    });
    cleaner.join();
    m_window.pump(2);
    const auto& got = m_window.messages();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(WM_UNINST_PROGRESS, got[0].message);
    EXPECT_TRUE(got[0].ours && got[1].ours);
    EXPECT_DOUBLE_EQ(0.015, got[0].fraction);
    EXPECT_DOUBLE_EQ(2.0, got[1].fraction);
}

TEST_F(ControlObserverTest, FinishedRemovesRegistryAndShortcutsThenTellsWindow)
{
    const std::wstring product = testfiles::freshFolder(L"controlfinish") + L"QX Voice\\";
    std::wstring error;
    ASSERT_TRUE(standin::install(product, testfiles::programFolder(), standin::Options(), &error))
        << testfiles::toUtf8(error);
    std::thread cleaner([this] { m_control.onFinished(); });
    cleaner.join();
    m_window.pump(1);
    ASSERT_EQ(1u, m_window.messages().size());
    EXPECT_EQ(WM_UNINST_FINISHED, m_window.messages()[0].message);
    EXPECT_FALSE(testregistry::keyExists(standin::kProductKey));
    EXPECT_FALSE(testregistry::keyExists(standin::kUninstallKey));
    EXPECT_FALSE(testregistry::valueExists(standin::kRunKey, L"QX"));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    standin::removeRegistry();
    standin::removeShortcuts();
    testfiles::removeTree(getInstallSetupDir(product));
    testfiles::removeTree(L"C:\\qxtest\\controlfinish");
}

} // namespace
