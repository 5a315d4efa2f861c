#include "uninstall/QXUninstallControl.h"

#include "tests/support/TestFiles.h"
#include "tests/support/StandinInstallation.h"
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

std::vector<std::pair<UINT, double>>* g_messages = nullptr;

LRESULT CALLBACK controlTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_UNINST_RETRY && message <= WM_UNINST_FINISHED) {
        double fraction = 0;
        if (message == WM_UNINST_PROGRESS) {
            double* value = reinterpret_cast<double*>(lParam);
            fraction = *value;
            delete value;
        }
        g_messages->push_back({message, fraction});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The control's observer side, called from a worker thread as the workers do, with a real
// message-only window standing in for each of the two windows.
class ControlObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_messages = &m_messages;
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = controlTestProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QXControlTestWindow";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"QXControlTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
        m_control.ui()->attachPromptWindow(m_window);
        m_control.ui()->attachProgressWindow(m_window);
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        g_messages = nullptr;
    }
    void pump(size_t count)
    {
        const ULONGLONG end = GetTickCount64() + 5000;
        MSG message;
        while (m_messages.size() < count && GetTickCount64() < end) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(1);
        }
    }

    QXUninstallControl m_control;
    HWND m_window = nullptr;
    std::vector<std::pair<UINT, double>> m_messages;
};

TEST_F(ControlObserverTest, ProductRunningAsksPromptToRetry)
{
    std::thread checker([this] { m_control.onProductRunning(); });
    checker.join();
    pump(1);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(WM_UNINST_RETRY, m_messages[0].first);
}

TEST_F(ControlObserverTest, ProgressIsPostedAsFraction)
{
    std::thread cleaner([this] {
        m_control.onProgress(L"C:\\QX\\a.txt", 3, 200);
        m_control.onProgress(L"C:\\QX\\b.txt", 400, 200);
    });
    cleaner.join();
    pump(2);
    ASSERT_EQ(2u, m_messages.size());
    EXPECT_EQ(WM_UNINST_PROGRESS, m_messages[0].first);
    EXPECT_DOUBLE_EQ(0.015, m_messages[0].second);
    EXPECT_DOUBLE_EQ(2.0, m_messages[1].second);
}

TEST_F(ControlObserverTest, FinishedRemovesRegistryAndShortcutsThenTellsWindow)
{
    const std::wstring product = testfiles::freshFolder(L"controlfinish") + L"QX Voice\\";
    std::wstring error;
    ASSERT_TRUE(standin::install(product, testfiles::programFolder(), standin::Options(), &error))
        << testfiles::toUtf8(error);
    std::thread cleaner([this] { m_control.onFinished(); });
    cleaner.join();
    pump(1);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(WM_UNINST_FINISHED, m_messages[0].first);
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, standin::kProductKey, 0, KEY_READ, &key));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, standin::kUninstallKey, 0, KEY_READ, &key));
    for (const std::wstring& shortcut : standin::shortcutPaths())
        EXPECT_FALSE(testfiles::exists(shortcut)) << testfiles::toUtf8(shortcut);
    standin::removeRegistry();
    standin::removeShortcuts();
    testfiles::removeTree(getInstallSetupDir(product));
    testfiles::removeTree(L"C:\\qxtest\\controlfinish");
}

} // namespace
