/*
 * Checks the life span of KmApplication: which windows it counts, when its message loop ends, and
 * what its destructor cleans up. The test windows register and unregister themselves from their
 * window procedure, so creating or destroying one changes the application's count directly. When
 * the last one goes, the application posts a quit message, which exec() turns into its return
 * code. The application instance and the thread's message queue are shared by all tests here, so
 * the fixture checks that no instance is left and takes any waiting quit message before and after
 * each test.
 */
#include "gui/app/KmApplication.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageCache.h"
#include "gui/core/KmWeakPtr.h"
#include "KmTestMessageLoop.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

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
    // exec() returns 0 at once when there is no window, so one is needed for the loop to run and
    // find the 7.
    const HWND window = makeTestWindow();
    ASSERT_NE(window, nullptr);
    PostQuitMessage(7);
    EXPECT_EQ(app.exec(), 7);
    EXPECT_TRUE(IsWindow(window)) << "quit ends the loop, it closes nothing";
}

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

} // namespace
