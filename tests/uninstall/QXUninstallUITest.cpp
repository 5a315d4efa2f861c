#include "uninstall/QXUninstallUI.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    double fraction; // WM_UNINST_PROGRESS only
};

std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_UNINST_RETRY && message <= WM_UNINST_FINISHED) {
        double fraction = 0;
        if (message == WM_UNINST_PROGRESS) {
            // As the progress window does: the receiver frees the fraction.
            double* value = reinterpret_cast<double*>(lParam);
            fraction = *value;
            delete value;
        } else {
            EXPECT_EQ(0, lParam);
        }
        g_received->push_back({message, wParam, fraction});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A hidden message-only window on this thread standing in for a window's host window.
class QXUninstallUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_received = &m_received;
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QXUninstallUITestWindow";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"QXUninstallUITestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override
    {
        DestroyWindow(m_window);
        g_received = nullptr;
    }

    void pump(size_t count)
    {
        const ULONGLONG end = GetTickCount64() + 5000;
        MSG message;
        while (m_received.size() < count && GetTickCount64() < end) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(1);
        }
    }

    HWND m_window = nullptr;
    std::vector<Received> m_received;
};

TEST_F(QXUninstallUITest, WorkerPostsReachThePromptWindow)
{
    QXUninstallUI ui;
    ui.attachPromptWindow(m_window);
    std::thread worker([&ui] {
        ui.promptRetry(L"请退出QX，再进行卸载");
        ui.promptClose();
    });
    worker.join();
    pump(2);
    ASSERT_EQ(2u, m_received.size());
    EXPECT_EQ(1224u, m_received[0].message);
    EXPECT_EQ(1226u, m_received[1].message);
    EXPECT_EQ(0u, m_received[0].wParam);
}

TEST_F(QXUninstallUITest, ProgressTravelsAsHeapFractionThenFinished)
{
    QXUninstallUI ui;
    ui.attachProgressWindow(m_window);
    std::thread worker([&ui] {
        ui.postProgress(L"C:\\QX\\a.txt", 1, 200);
        ui.postProgress(L"C:\\QX\\b.txt", 50, 200);
        ui.postProgress(L"C:\\QX\\c.txt", 250, 200);
        ui.postFinished();
    });
    worker.join();
    pump(4);
    ASSERT_EQ(4u, m_received.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1225u, m_received[i].message);
    EXPECT_DOUBLE_EQ(0.005, m_received[0].fraction);
    EXPECT_DOUBLE_EQ(0.25, m_received[1].fraction);
    EXPECT_DOUBLE_EQ(1.25, m_received[2].fraction);
    EXPECT_EQ(1227u, m_received[3].message);
}

TEST_F(QXUninstallUITest, NothingIsPostedWithoutWindow)
{
    // A post to no window would land in the posting thread's own queue instead.
    QXUninstallUI ui;
    ui.promptRetry(L"x");
    ui.promptClose();
    ui.postProgress(L"f", 1, 200);
    ui.postFinished();
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_UNINST_RETRY, WM_UNINST_FINISHED, PM_REMOVE));
}

TEST_F(QXUninstallUITest, PromptMessagesDoNotGoToProgressWindow)
{
    QXUninstallUI ui;
    ui.attachProgressWindow(m_window);
    ui.promptRetry(L"x");
    ui.promptClose();
    ui.postFinished();
    pump(1);
    Sleep(50);
    pump(2);
    ASSERT_EQ(1u, m_received.size());
    EXPECT_EQ(1227u, m_received[0].message);
}

} // namespace
