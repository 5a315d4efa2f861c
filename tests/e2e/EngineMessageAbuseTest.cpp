// What another program on the desktop can do to the running uninstaller: post the engine's
// own message numbers with any parameters (the uninstaller runs elevated, so any process at
// that level may), and hold one of the product's files open.
#include "tests/e2e/InteractiveFixture.h"

#include "tests/support/LogWatch.h"
#include "tests/support/TestSuites.h"

namespace {

constexpr unsigned kRetry = 1224;
constexpr unsigned kProgress = 1225;
constexpr unsigned kClose = 1226;
constexpr unsigned kFinished = 1227;

QX_SUITE(EngineMessageAbuseTest, DISPLAY);

class EngineMessageAbuseTest : public InteractiveFixture {};

TEST_F(EngineMessageAbuseTest, PromptIgnoresForgedRetryAndClose)
{
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kRetry, 0, 0));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kClose, 0, 0));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kProgress, 0, 0x00401000));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kFinished, 0, 0));
    Sleep(800);
    EXPECT_TRUE(testprocs::isRunning(prompt.process));
    const std::vector<accessprobe::Item> items = itemsOf(prompt.pid);
    EXPECT_NE(nullptr, accessprobe::find(items, L"uninstallLabel")) << "left its question";
    EXPECT_EQ(nullptr, accessprobe::find(items, L"retryLabel"));
    ASSERT_TRUE(clickItem(prompt.pid, L"cancelButton"));
    EXPECT_EQ(1602, exitCodeOf(prompt)) << "cancelled by the user";
    expectNothingRemoved();
}

TEST_F(EngineMessageAbuseTest, ProgressWindowIgnoresForgedMessagesDuringTheRemoval)
{
    // The removing state lasts about 20 s: time to forge, even on a loaded machine.
    Launched copy;
    uninstallerwindows::Window window;
    ASSERT_TRUE(startHangingRemoval(&copy, &window));

    // Pointers into nowhere, into the copy's own image, the null pointer, and the messages
    // that would end or close the removal early.
    const unsigned long parameters[] = {0x12345678, 0x00401000, 0, 1, 0xFFFFFFF0};
    for (unsigned long lParam : parameters)
        ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kProgress, 0, lParam));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kFinished, 0, 0));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kClose, 0, 0));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, kRetry, 0, 0));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, WM_CLOSE, 0, 0));
    Sleep(1000);

    ASSERT_TRUE(testprocs::isRunning(copy.process)) << "the copy died of a forged message";
    const std::vector<accessprobe::Item> items = itemsOf(copy.pid);
    EXPECT_EQ(nullptr, accessprobe::find(items, L"sureButton")) << "a forged end showed the done state";
    const accessprobe::Item* bar = accessprobe::find(items, L"progressBar");
    ASSERT_NE(nullptr, bar) << "still removing: the bar shows";
    EXPECT_LT(std::stoi(bar->value), 100) << "a forged fraction moved the bar";
    const accessprobe::Item* close = accessprobe::find(items, L"closeButton");
    ASSERT_NE(nullptr, close);
    EXPECT_TRUE(close->isUnavailable());

    // The real end still comes and closes as usual.
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000));
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    // The hanging helpers still run: their files are left for the restart.
    EXPECT_EQ(3010, exitCodeOf(copy));
}

TEST_F(EngineMessageAbuseTest, ProgressWindowSurvivesForgedQuitSizeAndMaximise)
{
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", L"installstat,qxrun");
    Launched prompt = launchPrompt();
    SetEnvironmentVariableW(L"QX_STANDIN_HANG", nullptr);
    const uninstallerwindows::Window first = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, first.hwnd);
    // The prompt first: a forged size and maximise leave it as it was, and it still clicks.
    RECT promptBefore = {};
    ASSERT_TRUE(GetWindowRect(first.hwnd, &promptBefore));
    ASSERT_TRUE(accessprobe::sendFromOtherProcess(first.hwnd, WM_SIZE, SIZE_RESTORED, 0));
    ASSERT_TRUE(accessprobe::sendFromOtherProcess(first.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0));
    EXPECT_FALSE(IsZoomed(first.hwnd));
    RECT promptAfter = {};
    ASSERT_TRUE(GetWindowRect(first.hwnd, &promptAfter));
    EXPECT_TRUE(EqualRect(&promptBefore, &promptAfter));
    ASSERT_TRUE(clickItem(prompt.pid, L"okButton"));
    EXPECT_EQ(0, exitCodeOf(prompt));
    Launched copy = waitForCopy();
    ASSERT_TRUE(copy.isValid());
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(copy.pid, 716, 427);
    ASSERT_NE(nullptr, window.hwnd);
    RECT before = {};
    ASSERT_TRUE(GetWindowRect(window.hwnd, &before));

    // This test's process is another program to the copy: a quit posted to its window and to
    // its thread, a size of nothing sent, a maximise sent and posted.
    const DWORD thread = GetWindowThreadProcessId(window.hwnd, nullptr);
    ASSERT_TRUE(PostMessageW(window.hwnd, WM_QUIT, 0, 0));
    ASSERT_TRUE(PostThreadMessageW(thread, WM_QUIT, 0, 0));
    ASSERT_TRUE(accessprobe::sendFromOtherProcess(window.hwnd, WM_SIZE, SIZE_RESTORED, 0));
    ASSERT_TRUE(accessprobe::sendFromOtherProcess(window.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0));
    EXPECT_FALSE(IsZoomed(window.hwnd));
    ASSERT_TRUE(accessprobe::postFromOtherProcess(window.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0));
    Sleep(500);
    ASSERT_TRUE(testprocs::isRunning(copy.process));
    EXPECT_FALSE(IsZoomed(window.hwnd));
    RECT after = {};
    ASSERT_TRUE(GetWindowRect(window.hwnd, &after));
    EXPECT_TRUE(EqualRect(&before, &after));

    // The removal goes on to its done state, whose OK the real mouse clicks.
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000)) << "the loop ended early or froze";
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    // The hanging stand-ins' running images wait for the restart (the rest of the removal is
    // the other tests' business).
    EXPECT_EQ(3010, exitCodeOf(copy));
    expectLogInOrder({L"End delete files.", L"Clean finish, stop timer."});
}

TEST_F(EngineMessageAbuseTest, FileHeldOpenStaysAndTheWindowStillFinishes)
{
    // Another program holds one of the product's files without delete sharing.
    const std::wstring held = m_product + L"QXCore.dll";
    KmScopedKernelHandle handle(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle.isValid());
    LogWatch watch(testfiles::uninstallLogPath());

    Launched prompt = launchPrompt();
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(prompt.pid, 297, 187).hwnd);
    ASSERT_TRUE(clickItem(prompt.pid, L"okButton"));
    EXPECT_EQ(0, exitCodeOf(prompt));
    Launched copy = waitForCopy();
    ASSERT_TRUE(copy.isValid());
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000)) << "the done state never came";
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    EXPECT_EQ(3010, exitCodeOf(copy)) << "the held file and its folders are left for the restart";

    EXPECT_TRUE(watch.contains(L"delete file " + held + L" fail, last error is 32"));
    EXPECT_TRUE(testfiles::exists(held));
    EXPECT_FALSE(testfiles::exists(m_product + L"QX.exe"));
    EXPECT_FALSE(testfiles::exists(m_product + L"data"));
    EXPECT_EQ(m_sentinelBefore, testfiles::snapshotTree(m_sentinel));
}

TEST_F(EngineMessageAbuseTest, RefusedFolderStillReachesAClosableEnd)
{
    // `-delete -path` naming a user's shell folder: the cleaner refuses it before anything
    // runs, and the progress window must still come to its end, or nobody could close it.
    const std::wstring exe = m_root + L"bin\\uninstall.exe";
    ASSERT_TRUE(testfiles::writeFile(exe, ""));
    ASSERT_TRUE(CopyFileW((testfiles::programFolder() + L"uninstall.exe").c_str(), exe.c_str(), FALSE));
    const std::wstring desktop = standin::desktopFolder();
    const auto before = testfiles::snapshotTree(desktop);
    LogWatch watch(testfiles::uninstallLogPath());

    Launched removal;
    removal.process = testprocs::start(exe, L"-delete -path \"" + desktop + L"\"");
    ASSERT_TRUE(removal.isValid());
    removal.pid = GetProcessId(removal.process.get());
    ASSERT_NE(nullptr, uninstallerwindows::waitVisible(removal.pid, 716, 427).hwnd);
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(removal.pid, L"sureButton", &sure, 30000)) << "the window never reached its end";
    accessprobe::Item close;
    ASSERT_TRUE(waitForItem(removal.pid, L"closeButton", &close));
    EXPECT_FALSE(close.isUnavailable());
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    EXPECT_EQ(1603, exitCodeOf(removal)) << "refused";

    EXPECT_TRUE(watch.contains(L"QXUninstallControl::uninstall, run model is 2."));
    EXPECT_TRUE(watch.contains(L"QXFileCleaner::execute, refused to remove " + desktop + L"\\"));
    EXPECT_FALSE(watch.contains(L"runExeFile"));
    EXPECT_EQ(before, testfiles::snapshotTree(desktop));
    // Nothing was removed, so the registry entries and shortcuts stay.
    expectNothingRemoved();
}

} // namespace
