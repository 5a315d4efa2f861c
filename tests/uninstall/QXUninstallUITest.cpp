/*
 * Tests how QXUninstallUI carries calls from worker threads to the windows as posted messages. The
 * prompt window gets 1224 for retry and 1226 for close, the progress window 1225 for progress and
 * 1227 for finished. A window must be attached before its calls have an effect; without one they
 * do nothing.
 */
#include "uninstall/QXUninstallUI.h"

#include "tests/uninstall/RecordingWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(QXUninstallUITest, WorkerPostsReachThePromptWindow)
{
    RecordingWindow window;
    ASSERT_NE(nullptr, window.handle());
    QXUninstallUI ui;
    ui.attachPromptWindow(window.handle());
    std::thread worker([&ui] {
        ui.promptRetry(L"请退出QX，再进行卸载");
        ui.promptClose();
    });
    worker.join();
    window.pump(2);
    const auto& got = window.messages();
    ASSERT_EQ(2u, got.size());
    // The numbers are written out instead of using the constants, so that changing a constant's
    // value fails here.
    EXPECT_EQ(1224u, got[0].message);
    EXPECT_EQ(1226u, got[1].message);
    for (const auto& message : got) {
        // Both parameters are zero, so the prompt text does not travel with the message.
        EXPECT_EQ(0u, message.wParam);
        EXPECT_EQ(0, message.lParam);
    }
}

TEST(QXUninstallUITest, ProgressTravelsAsHeapFractionThenFinished)
{
    RecordingWindow window;
    QXUninstallUI ui;
    ui.attachProgressWindow(window.handle());
    std::thread worker([&ui] {
        ui.postProgress(L"C:\\QX\\a.txt", 1, 200);
        ui.postProgress(L"C:\\QX\\b.txt", 50, 200);
        // 250 of 200 files arrives as 1.25: the fraction is not capped, and a receiver has to cope
        // with values above 1.
        ui.postProgress(L"C:\\QX\\c.txt", 250, 200);
        ui.postFinished();
    });
    worker.join();
    // Messages posted by one thread to one window arrive in the order they were posted, so the
    // indexes below match the calls above.
    window.pump(4);
    const auto& got = window.messages();
    ASSERT_EQ(4u, got.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1225u, got[i].message);
    EXPECT_DOUBLE_EQ(0.005, got[0].fraction);
    EXPECT_DOUBLE_EQ(0.25, got[1].fraction);
    EXPECT_DOUBLE_EQ(1.25, got[2].fraction);
    EXPECT_EQ(1227u, got[3].message);
    EXPECT_EQ(0, got[3].lParam);
}

TEST(QXUninstallUITest, NothingIsPostedWithoutWindow)
{
    // A post to no window would land in the posting thread's own queue instead.
    QXUninstallUI ui;
    ui.promptRetry(L"x");
    ui.promptClose();
    ui.postProgress(L"f", 1, 200);
    ui.postFinished();
    MSG message;
    // The filter spans the four message numbers, so other messages in this thread's queue cannot
    // upset the result.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_UNINST_RETRY, WM_UNINST_FINISHED, PM_REMOVE));
}

TEST(QXUninstallUITest, PromptMessagesDoNotGoToProgressWindow)
{
    RecordingWindow window;
    QXUninstallUI ui;
    // The prompt window is left unattached, so its two calls must be dropped and not fall back to
    // this one.
    ui.attachProgressWindow(window.handle());
    ui.promptRetry(L"x");
    ui.promptClose();
    ui.postFinished();
    window.pump(3); // waits out its time: only one of the three may arrive
    ASSERT_EQ(1u, window.messages().size());
    EXPECT_EQ(1227u, window.messages()[0].message);
}

} // namespace
