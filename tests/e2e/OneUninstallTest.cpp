// One uninstall of an installation at a time: a second uninstaller started while one runs
// (its prompt, its copy, or a removal started by hand) does nothing but bring the running
// one's window to the front and exit with 1618, and is never ended as a product program.
#include "tests/e2e/InteractiveFixture.h"
#include "tests/support/LogWatch.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

QX_SUITE(OneUninstallTest, DISPLAY);

class OneUninstallTest : public InteractiveFixture {
protected:
    // Nothing of the product was scheduled for deletion at a restart.
    void expectNothingScheduled(LogWatch& watch)
    {
        EXPECT_FALSE(watch.contains(L"scheduled at restart"));
        EXPECT_TRUE(testregistry::pendingRenamesBelow(m_root).empty());
    }
};

TEST_F(OneUninstallTest, TwoUninstallersStartedTogetherRemoveOnce)
{
    LogWatch watch(testfiles::uninstallLogPath());
    Launched first = launchPrompt();
    Launched second = launchPrompt();
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());

    // Every prompt that shows is confirmed, as a user clicking both would.
    std::vector<Launched*> confirmed;
    for (Launched* launched : {&first, &second}) {
        const uninstallerwindows::Window window = uninstallerwindows::waitVisible(launched->pid, 297, 187, 8000);
        if (!window.hwnd)
            continue;
        accessprobe::Item ok;
        if (waitForItem(launched->pid, L"okButton", &ok, 5000) && realinput::click(ok.centreX(), ok.centreY()))
            confirmed.push_back(launched);
    }
    ASSERT_EQ(1u, confirmed.size()) << "both uninstallers showed a prompt";
    Launched& running = *confirmed.front();
    Launched& other = &running == &first ? second : first;
    EXPECT_EQ(1618, exitCodeOf(other)) << "another uninstall is running";
    EXPECT_EQ(0, exitCodeOf(running)) << "the first hands over to its copy";

    Launched copy = waitForCopy();
    ASSERT_TRUE(copy.isValid());
    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000)) << "the done state never came";
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    EXPECT_EQ(0, exitCodeOf(copy));

    expectEverythingRemoved();
    expectNothingScheduled(watch);
    int copies = 0;
    for (const std::wstring& guid : guidFolders())
        copies += m_guidsBefore.count(guid) ? 0 : 1;
    EXPECT_LE(copies, 1) << "more than one copy was made";
    int removals = 0;
    for (const std::wstring& line : watch.newLines())
        removals += line.find(L"QXFileCleaner::execute begin.") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(1, removals);
}

TEST_F(OneUninstallTest, UninstallersStartedDuringTheRemovalEndWith1618)
{
    // The removal is under way while the helpers hang.
    Launched copy;
    uninstallerwindows::Window progress;
    ASSERT_TRUE(startHangingRemoval(&copy, &progress));

    const std::wstring folder = withoutTrailingBackslash(m_product);
    struct Late {
        const wchar_t* what;
        std::wstring exe;
        std::wstring arguments;
    };
    const Late late[] = {
        {L"the product's uninstaller", m_product + L"uninstall.exe", L""},
        {L"the product's uninstaller started silently", m_product + L"uninstall.exe", L"-silence"},
        {L"a removal with a window", copyOutside(), L"-delete -path \"" + folder + L"\""},
        {L"a silent removal", copyOutside(), L"-silencedelete -path \"" + folder + L"\""},
        {L"a removal spelling the folder otherwise", copyOutside(),
         L"-silencedelete -path \"" + folder + L"\\.\\\""},
    };
    for (const Late& start : late) {
        LogWatch watch(testfiles::uninstallLogPath());
        EXPECT_EQ(1618, testprocs::run(start.exe, start.arguments, 20000)) << testfiles::toUtf8(start.what);
        EXPECT_TRUE(watch.contains(L"is running (process " + std::to_wstring(copy.pid) + L"); this one ends."))
            << testfiles::toUtf8(start.what);
    }
    EXPECT_TRUE(testprocs::isRunning(copy.process));

    accessprobe::Item sure;
    ASSERT_TRUE(waitForItem(copy.pid, L"sureButton", &sure, 60000));
    ASSERT_TRUE(realinput::click(sure.centreX(), sure.centreY()));
    // The hanging helpers still run: their files are left for the restart.
    EXPECT_EQ(3010, exitCodeOf(copy));
}

TEST_F(OneUninstallTest, SecondPromptBringsTheRunningOneToTheFront)
{
    Launched prompt = launchPrompt();
    const uninstallerwindows::Window window = uninstallerwindows::waitVisible(prompt.pid, 297, 187);
    ASSERT_NE(nullptr, window.hwnd);
    // Another program's window comes to the front meanwhile.
    KmScopedWindow mine(CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                        nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(mine.isValid());
    SetForegroundWindow(mine.get());
    if (GetForegroundWindow() != mine.get())
        GTEST_SKIP() << "this desktop gives the foreground to no test window";

    Launched second = launchPrompt();
    EXPECT_EQ(1618, exitCodeOf(second));
    EXPECT_EQ(window.hwnd, GetForegroundWindow()) << "the running uninstall's prompt did not come to the front";
    EXPECT_TRUE(testprocs::isRunning(prompt.process));
    ASSERT_TRUE(clickItem(prompt.pid, L"cancelButton"));
    EXPECT_EQ(1602, exitCodeOf(prompt));
    expectNothingRemoved();
}

} // namespace
