#include "gui/app/KmApplication.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageCache.h"
#include "gui/core/KmWeakPtr.h"
#include "tests/support/TestMessageLoop.h"
#include "ProbeProcess.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// A top-level window of the kind the host windows make: it registers with the application
// when it is created and unregisters when it is destroyed.
const wchar_t kTestWindowClass[] = L"KmApplicationTestWindow";

// The application may be gone or not yet made when a message arrives, so both registration steps
// look it up and do without it if there is none.
LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        if (KmApplication* app = KmApplication::instance())
            app->registerWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        if (KmApplication* app = KmApplication::instance())
            app->unregisterWindow(window);
        return 0;
    }
    if (message == WM_TIMER) {
        // The test's way of closing a window from inside the loop.
        KillTimer(window, wParam);
        // Sends WM_DESTROY before it returns, so the window is already unregistered when the loop
        // takes its next message.
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeTestWindow()
{
    // A second RegisterClassExW with the same name would fail, so the class is registered once per
    // process. After a failure the flag stays false and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kTestWindowClass;
        registered = RegisterClassExW(&windowClass) != 0;
    }
    // WM_CREATE is handled inside this call, so the window is counted by the time the handle is
    // returned. Without WS_VISIBLE it never appears on screen.
    return CreateWindowExW(0, kTestWindowClass, L"test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

class KmApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(KmApplication::instance(), nullptr);
        // A quit message left over from an earlier test would end the next loop at once with the
        // wrong code.
        takeQuitMessage();
    }
    void TearDown() override
    {
        EXPECT_EQ(KmApplication::instance(), nullptr);
        takeQuitMessage();
    }
};

TEST_F(KmApplicationTest, ExecWithoutWindowsReturnsAtOnceWithoutALoop)
{
    KmApplication app;
    // A message waiting in the queue stays there if no loop runs.
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0));
    EXPECT_EQ(app.exec(), 0);
    MSG message;
    // The filter admits just the message posted above, and PM_REMOVE keeps it from reaching later
    // tests.
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_APP + 1, WM_APP + 1, PM_REMOVE));
}

TEST_F(KmApplicationTest, TheLastWindowGoingEndsTheLoopWithCodeZero)
{
    KmApplication app;
    const HWND first = makeTestWindow();
    const HWND second = makeTestWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(app.windowCount(), 2);

    // Each window destroys itself from inside the loop, the second one later.
    SetTimer(first, 1, 20, nullptr);
    // The first timer takes the count from 2 to 1 and the loop must go on; the second, about 100
    // ms later, takes it to 0 and ends the loop.
    SetTimer(second, 1, 120, nullptr);
    const int code = app.exec();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(app.windowCount(), 0);
}

TEST_F(KmApplicationTest, RemovingTheLastWindowPostsTheQuitMessage)
{
    KmApplication app;
    const HWND a = makeTestWindow();
    const HWND b = makeTestWindow();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    app.unregisterWindow(a);
    EXPECT_FALSE(takeQuitMessage()) << "one window is left";
    // If the application merely counted calls, this repeated removal would bring the count to 0
    // and post the quit message while b is still registered.
    app.unregisterWindow(a);
    EXPECT_FALSE(takeQuitMessage()) << "a window that is not registered changes nothing";
    app.unregisterWindow(b);
    // Starts at -1 so that the 0 checked below must have come from the message.
    int code = -1;
    EXPECT_TRUE(takeQuitMessage(&code));
    EXPECT_EQ(code, 0);
    // Both windows are unregistered by now, so the application's destructor no longer knows them
    // and the test must destroy them itself.
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(KmApplicationTest, ExecReturnsTheCodeOfTheQuitMessage)
{
    KmApplication app;
    const HWND window = makeTestWindow();
    ASSERT_NE(window, nullptr);
    KmApplication::quit(7);
    EXPECT_EQ(app.exec(), 7);
    EXPECT_TRUE(IsWindow(window)) << "quit ends the loop, it closes nothing";
}

// What another program can post: WM_QUIT to one of our windows or to the GUI thread, with any
// code; and a bare PostQuitMessage nobody asked the application for.
struct ForeignQuitCase {
    const char* name;
    int how; // 0 to the window, 1 to the thread, 2 PostQuitMessage
};

void PrintTo(const ForeignQuitCase& c, std::ostream* out)
{
    *out << c.name;
}

class KmApplicationForeignQuitTest : public KmApplicationTest, public ::testing::WithParamInterface<ForeignQuitCase> {};

TEST_P(KmApplicationForeignQuitTest, AQuitNobodyAskedForEndsNothing)
{
    KmApplication app;
    const HWND window = makeTestWindow();
    ASSERT_NE(window, nullptr);
    switch (GetParam().how) {
    case 0: ASSERT_TRUE(PostMessageW(window, WM_QUIT, 5, 0)); break;
    case 1: ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 5, 0)); break;
    default: PostQuitMessage(5); break;
    }
    // The loop goes on past the foreign quit and ends when the window goes, 100 ms later.
    SetTimer(window, 1, 100, nullptr);
    const DWORD start = GetTickCount();
    const int code = app.exec();
    EXPECT_EQ(code, 0) << "the loop ended with the last window's quit, not the foreign one";
    EXPECT_FALSE(IsWindow(window)) << "the loop ran until the window went";
    EXPECT_GE(GetTickCount() - start, 90u);
    EXPECT_FALSE(takeQuitMessage()) << "nothing is left for a later loop";
}

TEST_F(KmApplicationTest, AQuitNoLoopTookEndsWithItsApplication)
{
    {
        KmApplication app;
        KmApplication::quit();
        // Taken out of the queue by some other pump, not by the application's loop.
        EXPECT_TRUE(takeQuitMessage());
    }
    KmApplication app;
    const HWND window = makeTestWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_QUIT, 5, 0));
    SetTimer(window, 1, 100, nullptr);
    EXPECT_EQ(app.exec(), 0);
    EXPECT_FALSE(IsWindow(window)) << "the foreign quit ended the new application's loop";
}

INSTANTIATE_TEST_SUITE_P(Quit, KmApplicationForeignQuitTest,
                         ::testing::Values(ForeignQuitCase{"PostedToTheWindow", 0},
                                           ForeignQuitCase{"PostedToTheThread", 1},
                                           ForeignQuitCase{"BarePostQuitMessage", 2}),
                         [](const ::testing::TestParamInfo<ForeignQuitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(KmApplicationTest, DestructionClosesTheRemainingWindowsWithoutLeavingAQuitMessage)
{
    HWND window = nullptr;
    {
        KmApplication app;
        window = makeTestWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(app.hasWindow(window));
    }
    EXPECT_FALSE(IsWindow(window));
    // Closing the last window normally posts a quit message; one left by the destructor would end
    // the next loop that this thread runs.
    EXPECT_FALSE(takeQuitMessage());
}

TEST_F(KmApplicationTest, DestructionDropsAWindowThatDoesNotUnregister)
{
    KmApplication* app = new KmApplication;
    ASSERT_NE(app, nullptr);
    // A handle that is no window at all: destroying it fails and it never unregisters.
    app->registerWindow(reinterpret_cast<HWND>(0x7ff0));
    // Must return although the handle stays registered: a destructor that waited for each window
    // to unregister would never finish.
    delete app;
    EXPECT_EQ(KmApplication::instance(), nullptr);
}

TEST_F(KmApplicationTest, LifeSpanPublishesTheInstanceAndBringsTheLibraryUpAndDown)
{
    {
        KmApplication app;
        EXPECT_EQ(KmApplication::instance(), &app);
        EXPECT_TRUE(app.isA(KmApplication::staticMetaObject()));
        EXPECT_EQ(app.metaObject()->tag(), kmTag("KAPP"));
        EXPECT_TRUE(app.hasGdiplus());

        // The default aliases are there from the start.
        EXPECT_TRUE(KmAssignLib::instance()->hasAlias(KmString("kmgui")));
        // An alias that is not among the defaults, so that its absence after the block shows the
        // clearing.
        KmAssignLib::instance()->assign(KmString("uninstall"), KmString("dll:///res"));

        // GDI+ works while the application lives.
        Gdiplus::Bitmap bitmap(4, 4, PixelFormat32bppARGB);
        EXPECT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);

        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path, length);
        // Cuts at the last backslash, so the expected folder has no trailing one.
        folder = folder.substr(0, folder.find_last_of(L'\\'));
        EXPECT_EQ(std::wstring(app.applicationDir().data(), app.applicationDir().length()), folder);
    }
    EXPECT_EQ(KmApplication::instance(), nullptr);
    // The aliases were cleared at exit.
    EXPECT_FALSE(KmAssignLib::instance()->hasAlias(KmString("uninstall")));
}

class Pending : public KmRttiObject
{
};

TEST_F(KmApplicationTest, DestructionFlushesDeferredDeletions)
{
    // Declared outside the block so that it outlives the application and can report whether the
    // object is gone.
    KmWeakPtr<Pending> watch;
    {
        KmApplication app;
        Pending* pending = new Pending;
        ASSERT_NE(pending, nullptr);
        watch = pending;
        // Only queues the object, as the next check shows. No loop runs in this test, so the
        // deletion has to come from the application's destructor.
        KmDeferredDelete::instance()->deleteLater(pending);
        EXPECT_FALSE(watch.isNull());
    }
    EXPECT_TRUE(watch.isNull());
}

TEST_F(KmApplicationTest, DestructionReleasesCachedImagesBeforeGdiplusGoes)
{
    // Outlives the application on purpose, while dropped ends inside the block. A count of 1 at
    // the end means that the cache has given up its reference and this one alone remains.
    KmImage held;
    {
        KmApplication app;
        held = KmImage("kmgui:icon_notice.png");
        ASSERT_FALSE(held.isNull());
        const KmImage dropped("kmgui:head.png");
        ASSERT_FALSE(dropped.isNull());
        EXPECT_NE(KmImageCache::instance()->find(dropped.key()), nullptr);
    }
    EXPECT_EQ(KmImageCache::instance()->count(), 0);
    // An image still in use keeps its own reference on its data.
    EXPECT_EQ(held.data()->refCount(), 1);
}

TEST_F(KmApplicationTest, QuitFromAnotherThreadEndsTheGuiThreadsLoop)
{
    KmApplication app;
    const HWND window = makeTestWindow();
    ASSERT_NE(window, nullptr);
    // Should the quit go astray, the window closes itself after 10 s and ends the loop that
    // way, which the test tells apart by the window being gone.
    SetTimer(window, 1, 10000, nullptr);
    std::thread worker([] { KmApplication::quit(); });
    const int code = app.exec();
    worker.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(IsWindow(window)) << "the loop ended only when the window went";
    EXPECT_FALSE(takeQuitMessage()) << "nothing is left for a later loop";
}

// Teardown hooks stay registered for the rest of the process, so the ones below record only
// while a test listens.
std::vector<std::string>* g_hookLog = nullptr;

void logHook(const char* name)
{
    if (!g_hookLog)
        return;
    KmApplication* app = KmApplication::instance();
    g_hookLog->push_back(std::string(name) + (app && app->hasGdiplus() ? " with GDI+" : " without GDI+"));
}

void firstHook() { logHook("first"); }
void secondHook() { logHook("second"); }
void lateHook() { logHook("late"); }
void addingHook()
{
    logHook("adding");
    KmApplication::addTeardownHook(&lateHook);
}

TEST_F(KmApplicationTest, TeardownHooksRunOnceEachLatestFirstWhileGdiplusRuns)
{
    std::vector<std::string> log;
    {
        KmApplication app;
        EXPECT_TRUE(KmApplication::addTeardownHook(&firstHook));
        EXPECT_TRUE(KmApplication::addTeardownHook(&secondHook));
        EXPECT_TRUE(KmApplication::addTeardownHook(&firstHook)) << "already there";
        EXPECT_FALSE(KmApplication::addTeardownHook(nullptr));
        g_hookLog = &log;
    }
    g_hookLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"second with GDI+", "first with GDI+"}));

    // They stay registered: the next application runs them again.
    {
        KmApplication app;
        g_hookLog = &log;
    }
    g_hookLog = nullptr;
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(KmApplicationTest, AHookAddedDuringTheTeardownRunsBeforeGdiplusGoesToo)
{
    std::vector<std::string> log;
    {
        KmApplication app;
        KmApplication::addTeardownHook(&addingHook);
        g_hookLog = &log;
    }
    g_hookLog = nullptr;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "adding with GDI+");
    EXPECT_EQ(log.back(), "late with GDI+");
}

// The "name=value" lines of a probe's output.
std::map<std::string, std::string> probeValues(const std::string& output)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return values;
}

TEST_F(KmApplicationTest, InAProcessOfItsOwnSingletonsReleaseGdiplusObjectsBeforeItShutsDown)
{
    std::string output;
    DWORD exitCode = 0;
    ASSERT_TRUE(runAndCapture(QX_TEARDOWN_PROBE, output, &exitCode)) << GetLastError();
    EXPECT_EQ(exitCode, 0u) << output;
    std::map<std::string, std::string> values = probeValues(output);
    EXPECT_EQ(values["gdiplus"], "1") << output;
    // The caches held something to release...
    EXPECT_NE(values["images"], "0") << output;
    EXPECT_NE(values["fonts"], "0") << output;
    // ...and had released it when the probe's hook, added first and so run last, came, while
    // the application still had GDI+ running.
    EXPECT_EQ(values["hook.application"], "1") << output;
    EXPECT_EQ(values["hook.gdiplus"], "1") << output;
    EXPECT_EQ(values["hook.images"], "0") << output;
    EXPECT_EQ(values["hook.fonts"], "0") << output;
    EXPECT_EQ(values["hook.bitmapStatus"], "0") << output;
    EXPECT_EQ(values["done"], "1") << output;
}

} // namespace
