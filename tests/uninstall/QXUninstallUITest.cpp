#include "uninstall/QXUninstallUI.h"

#include "tests/uninstall/RecordingHostWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <thread>

namespace {

TEST(QXUninstallUITest, WorkerPostsReachThePromptWindow)
{
    RecordingHostWindow window;
    ASSERT_NE(nullptr, window.handle());
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachPromptWindow(window.handle());
    std::thread worker([&ui] {
        ui.promptRetry(L"请退出QX，再进行卸载");
        ui.promptClose();
    });
    worker.join();
    window.pump(2);
    const auto& got = window.messages();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(1224u, got[0].message);
    EXPECT_EQ(1226u, got[1].message);
    for (const auto& message : got) {
        EXPECT_TRUE(message.ours);
        EXPECT_EQ(0u, message.wParam);
        EXPECT_EQ(0, message.lParam);
    }
    EXPECT_TRUE(ui.isPromptClosing());
}

TEST(QXUninstallUITest, ProgressTravelsAsHeapFractionThenFinished)
{
    RecordingHostWindow window;
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachProgressWindow(window.handle());
    std::thread worker([&ui] {
        ui.postProgress(L"C:\\QX\\a.txt", 1, 200);
        ui.postProgress(L"C:\\QX\\b.txt", 50, 200);
        ui.postProgress(L"C:\\QX\\c.txt", 250, 200);
        ui.postFinished();
    });
    worker.join();
    window.pump(4);
    const auto& got = window.messages();
    ASSERT_EQ(4u, got.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1225u, got[i].message);
        EXPECT_TRUE(got[i].ours);
        EXPECT_NE(0, got[i].lParam);
    }
    EXPECT_DOUBLE_EQ(0.005, got[0].fraction);
    EXPECT_DOUBLE_EQ(0.25, got[1].fraction);
    EXPECT_DOUBLE_EQ(1.25, got[2].fraction);
    EXPECT_EQ(1227u, got[3].message);
    EXPECT_TRUE(got[3].ours);
    EXPECT_EQ(0, got[3].lParam);
    EXPECT_EQ(0u, ui.pendingFractionCount());
    EXPECT_FALSE(ui.isPromptClosing());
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
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_UNINST_RETRY, WM_UNINST_FINISHED, PM_REMOVE));
    EXPECT_EQ(0u, ui.pendingFractionCount());
    // Nothing was posted, so nothing may be received either.
    EXPECT_FALSE(ui.receive(WM_UNINST_RETRY, 0));
    EXPECT_FALSE(ui.receive(WM_UNINST_FINISHED, 0));
}

// One native window stands for both windows here; the role given to admit is what tells
// the two apart.
TEST(QXUninstallUITest, AdmitTakesOnlyTheMessagesOfTheReceivingWindow)
{
    RecordingHostWindow window; // without the adapter: it leaves every message unreceived
    QXUninstallUI ui;
    ui.attachPromptWindow(window.handle());
    ui.attachProgressWindow(window.handle());
    ui.promptRetry(L"x");
    ui.postProgress(L"f", 1, 4);
    ui.postFinished();
    ui.promptClose();
    window.pump(4);
    const auto& got = window.messages();
    ASSERT_EQ(4u, got.size());
    struct Expected {
        UINT message;
        QXWindowRole role;
        QXWindowRole other;
    };
    const Expected expected[] = {
        {WM_UNINST_RETRY, QXWindowRole::Prompt, QXWindowRole::Progress},
        {WM_UNINST_PROGRESS, QXWindowRole::Progress, QXWindowRole::Prompt},
        {WM_UNINST_FINISHED, QXWindowRole::Progress, QXWindowRole::Prompt},
        {WM_UNINST_CLOSE, QXWindowRole::Prompt, QXWindowRole::Progress},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].message);
        ASSERT_EQ(expected[i].message, got[i].message);
        double fraction = -1;
        // Refused for the other window, and left for the window it was posted to.
        EXPECT_FALSE(ui.admit(expected[i].other, got[i].message, got[i].lParam, &fraction));
        EXPECT_EQ(-1, fraction);
        EXPECT_TRUE(ui.admit(expected[i].role, got[i].message, got[i].lParam, &fraction));
        if (got[i].message == WM_UNINST_PROGRESS) {
            EXPECT_DOUBLE_EQ(0.25, fraction);
        }
        // Each posted message is taken once.
        EXPECT_FALSE(ui.admit(expected[i].role, got[i].message, got[i].lParam, &fraction));
    }
    EXPECT_EQ(0u, ui.pendingFractionCount());
    EXPECT_FALSE(ui.admit(QXWindowRole::Prompt, WM_USER + 204, 0));
    EXPECT_FALSE(ui.admit(QXWindowRole::Progress, WM_USER + 204, 0));
}

TEST(QXUninstallUITest, PromptMessagesDoNotGoToProgressWindow)
{
    RecordingHostWindow window;
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachProgressWindow(window.handle());
    ui.promptRetry(L"x");
    ui.promptClose();
    ui.postFinished();
    window.pump(3); // waits out its time: only one of the three may arrive
    ASSERT_EQ(1u, window.messages().size());
    EXPECT_EQ(1227u, window.messages()[0].message);
}

TEST(QXUninstallUITest, ClearedWindowGetsNothingMore)
{
    RecordingHostWindow window;
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachProgressWindow(window.handle());
    ui.attachPromptWindow(window.handle());
    ui.attachProgressWindow(nullptr);
    ui.attachPromptWindow(nullptr);
    ui.postProgress(L"f", 1, 200);
    ui.postFinished();
    ui.promptRetry(L"x");
    window.pump(1); // waits out its time
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(0u, ui.pendingFractionCount());
}

// Messages any process could post: a window must neither act on them nor free what their
// lParam points to.
struct ForgedCase {
    const char* name;
    UINT message;
    enum Param { Zero, StackDouble, Garbage, Replayed } param;
};

void PrintTo(const ForgedCase& c, std::ostream* os)
{
    *os << c.name;
}

class QXUninstallUIForgedMessageTest : public ::testing::TestWithParam<ForgedCase> {};

TEST_P(QXUninstallUIForgedMessageTest, IsNotOursAndLeavesItsParameterAlone)
{
    RecordingHostWindow window;
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachProgressWindow(window.handle());
    ui.attachPromptWindow(window.handle());

    // One real fraction first, so that a replay has a freed address of ours to forge.
    ui.postProgress(L"f", 10, 200);
    window.pump(1);
    ASSERT_EQ(1u, window.messages().size());
    ASSERT_TRUE(window.messages()[0].ours);
    const LPARAM replayed = window.messages()[0].lParam;

    double onStack = 0.75;
    LPARAM lParam = 0;
    switch (GetParam().param) {
    case ForgedCase::Zero: lParam = 0; break;
    case ForgedCase::StackDouble: lParam = reinterpret_cast<LPARAM>(&onStack); break;
    case ForgedCase::Garbage: lParam = static_cast<LPARAM>(0x13572468); break;
    case ForgedCase::Replayed: lParam = replayed; break;
    }
    ASSERT_TRUE(PostMessageW(window.handle(), GetParam().message, 0, lParam));
    window.pump(2);
    ASSERT_EQ(2u, window.messages().size());
    EXPECT_EQ(GetParam().message, window.messages()[1].message);
    EXPECT_FALSE(window.messages()[1].ours);
    EXPECT_DOUBLE_EQ(0.75, onStack);
    EXPECT_EQ(0u, ui.pendingFractionCount());
}

INSTANTIATE_TEST_SUITE_P(Table, QXUninstallUIForgedMessageTest, ::testing::Values(
    ForgedCase{"ProgressWithZero", WM_UNINST_PROGRESS, ForgedCase::Zero},
    ForgedCase{"ProgressWithStackDouble", WM_UNINST_PROGRESS, ForgedCase::StackDouble},
    ForgedCase{"ProgressWithGarbage", WM_UNINST_PROGRESS, ForgedCase::Garbage},
    ForgedCase{"ProgressReplayingFreedFraction", WM_UNINST_PROGRESS, ForgedCase::Replayed},
    ForgedCase{"Retry", WM_UNINST_RETRY, ForgedCase::Zero},
    ForgedCase{"Close", WM_UNINST_CLOSE, ForgedCase::Zero},
    ForgedCase{"Finished", WM_UNINST_FINISHED, ForgedCase::Zero}),
    [](const ::testing::TestParamInfo<ForgedCase>& info) { return std::string(info.param.name); });

TEST(QXUninstallUITest, EachPostedMessageIsReceivedOnce)
{
    // A forged copy arriving beside a real message takes nothing away that the real one
    // would not: between them the window acts exactly once.
    RecordingHostWindow window;
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachProgressWindow(window.handle());
    ui.postFinished();
    ASSERT_TRUE(PostMessageW(window.handle(), WM_UNINST_FINISHED, 0, 0));
    window.pump(2);
    ASSERT_EQ(2u, window.messages().size());
    EXPECT_NE(window.messages()[0].ours, window.messages()[1].ours);
}

TEST(QXUninstallUITest, FractionWhosePostFailsIsFreedByThePoster)
{
    RecordingHostWindow window;
    const HWND dead = window.handle();
    QXUninstallUI ui;
    {
        RecordingHostWindow other; // keeps the handle value from being reused at once
        DestroyWindow(dead);
        ui.attachProgressWindow(dead);
        ui.postProgress(L"f", 1, 200);
        ui.postFinished();
    }
    EXPECT_EQ(0u, ui.pendingFractionCount());
    EXPECT_FALSE(ui.receive(WM_UNINST_FINISHED, 0)) << "a failed post still counted";
}

TEST(QXUninstallUITest, ManyPostsFromWorkerAreAllAccountedFor)
{
    constexpr int kCount = 3000;
    RecordingHostWindow window;
    QXUninstallUI ui;
    window.setAdapter(&ui);
    ui.attachProgressWindow(window.handle());
    std::thread worker([&ui] {
        for (int i = 1; i <= kCount; ++i)
            ui.postProgress(L"f", i, kCount);
    });
    window.pump(kCount); // receives while the worker posts
    worker.join();
    window.pump(kCount);
    ASSERT_EQ(size_t(kCount), window.messages().size());
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(window.messages()[i].ours) << i;
        ASSERT_DOUBLE_EQ(double(i + 1) / kCount, window.messages()[i].fraction) << i;
    }
    EXPECT_EQ(0u, ui.pendingFractionCount());
}

TEST(QXUninstallUITest, UnreceivedFractionsStayCountedUntilTheAdapterGoes)
{
    RecordingHostWindow window;
    auto ui = std::make_unique<QXUninstallUI>();
    ui->attachProgressWindow(window.handle());
    for (int i = 1; i <= 5; ++i)
        ui->postProgress(L"f", i, 200);
    EXPECT_EQ(5u, ui->pendingFractionCount());
    ui.reset(); // frees the five; the window then sees pointers no adapter knows
    window.pump(5);
    ASSERT_EQ(5u, window.messages().size());
    for (const auto& message : window.messages())
        EXPECT_FALSE(message.ours);
}

} // namespace
