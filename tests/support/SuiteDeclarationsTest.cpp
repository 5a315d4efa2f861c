// Linked into every test program, beside ParameterTablesTest.cpp: the program's QX_SUITE
// declarations (tests/support/TestSuites.h) name suites it has, each once, with words that
// mean something; and while a case runs, a window of this thread that is shown checks that
// the case may use the display.
#include "tests/support/TestSuites.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>

QX_SUITE(SuiteDeclarationsTest, PREFIX_FREE);

namespace {

bool isTopLevel(HWND window)
{
    return (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0;
}

// Sees every message sent to a window of the thread that runs the cases. A window becomes
// visible through ShowWindow (WM_SHOWWINDOW) or through SetWindowPos with SWP_SHOWWINDOW
// (which sends no WM_SHOWWINDOW); the window procedure has not run yet, so the failure is
// the case's even when the window goes again at once.
LRESULT CALLBACK watchShows(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        bool shows = false;
        if (message->message == WM_SHOWWINDOW)
            shows = message->wParam != FALSE;
        else if (message->message == WM_WINDOWPOSCHANGING)
            shows = (reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_SHOWWINDOW) != 0;
        if (shows && isTopLevel(message->hwnd))
            testsuite::requireDisplay("shows a window");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class DisplayWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &watchShows, nullptr, GetCurrentThreadId());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
    }

private:
    HHOOK m_hook = nullptr;
};

// Appended before main runs the cases; GoogleTest owns and deletes it.
[[maybe_unused]] const bool s_watching = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DisplayWatch);
    return true;
}();

TEST(SuiteDeclarationsTest, QX_TEST_PROGRAM)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::set<std::string> suites;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const std::string name = unit.GetTestSuite(i)->name();
        const size_t slash = name.find('/');
        suites.insert(slash == std::string::npos ? name : name.substr(slash + 1));
    }
    std::set<std::string> seen;
    for (const testsuite::Traits& traits : testsuite::declarations()) {
        EXPECT_TRUE(suites.count(traits.suite))
            << "QX_SUITE(" << traits.suite << ") names no suite of this program";
        EXPECT_TRUE(seen.insert(traits.suite).second) << traits.suite << " is declared twice";
        EXPECT_EQ(traits.unknown, "") << traits.suite << ": words that mean nothing";
        EXPECT_FALSE(traits.prefixState && traits.prefixFree)
            << traits.suite << " both shares the prefix and not";
    }
}

} // namespace
