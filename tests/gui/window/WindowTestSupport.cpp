/*
 * Builds the window that the window tests drive, and the steps a test takes around it. A button's
 * clicked event runs a handler that counts it and then calls the test's hook; resize events and
 * close requests are likewise counted before anything acts on them. The fixture sets up a new
 * application for each test and takes it down again. showAndSettle has to come before focus, which
 * needs a native handle.
 */
#include "WindowTestSupport.h"

#include "gui/app/KmApplication.h"
#include "gui/app/KmDeferredDelete.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmMouseEvent.h"
#include "gui/event/KmWinEventBase.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/scene/KmAnchors.h"

namespace windowtest {

TestWindow::TestWindow()
    : KmFrameWindow(nullptr, true)
{
    setObjectName(KmString(L"testWindow"));
    setCaption(KmString(L"Km test window"));
    setGeometry(0, 0, 320, 200);
    backdrop = new KmGraphicsRectItem(this);
    backdrop->setObjectName(KmString(L"backdrop"));
    if (KmAnchors* anchors = backdrop->anchors())
        anchors->setFill(this);
    first = new KmPushButton(this);
    first->setObjectName(KmString(L"firstButton"));
    first->centerText();
    first->setText(KmString(L"First"));
    first->setPos(40, 90);
    second = new KmPushButton(this);
    second->setObjectName(KmString(L"secondButton"));
    second->centerText();
    second->setText(KmString(L"Second"));
    second->setPos(180, 90);
    first->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this, &TestWindow::firstClicked);
    second->eventSignals()->connect(KmMouseClickedEvent::staticMetaObject(), this, &TestWindow::secondClicked);
    // Connected after setGeometry, so a resize event sent during that call is not counted.
    eventSignals()->connect(KmResizeEvent::staticMetaObject(), this, &TestWindow::resized);
}

void TestWindow::resized(KmGraphicsItem*, KmEvent*)
{
    // Counted before resizing, so an event raised by the resize finds this one already counted.
    ++resizeEvents;
    if (resizeOnEveryResize)
        resize(320, 200);
}

TestWindow::~TestWindow() = default;

void TestWindow::firstClicked(KmGraphicsItem*, KmEvent*)
{
    ++firstClicks;
    // An unset hook is skipped, since calling an empty std::function throws. A hook that runs sees
    // a count that includes its own click.
    if (onFirst)
        onFirst();
}

void TestWindow::secondClicked(KmGraphicsItem*, KmEvent*)
{
    ++secondClicks;
    if (onSecond)
        onSecond();
}

void TestWindow::closeRequest()
{
    ++closeRequests;
    if (closable)
        KmFrameWindow::closeRequest();
}

void WindowTest::SetUp()
{
    // A quit message left in the thread's queue would end this test's first message loop at once.
    takeQuitMessage();
    m_app.reset(new KmApplication);
    if (realinput::unavailableReason().empty())
        realinput::releaseAll();
}

void WindowTest::TearDown()
{
    // Flushed while the application still exists. existing() gives null when there is nothing to
    // flush.
    if (KmDeferredDelete* deferred = KmDeferredDelete::existing())
        deferred->flush();
    m_app.reset();
    takeQuitMessage();
}

void WindowTest::showAndSettle(KmFrameWindow* window)
{
    window->show();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(realinput::waitFor([&] { return window->nativeHandle() && IsWindowVisible(window->nativeHandle()); }));
    // The first repaint pass (16 ms coalescing) and its paint.
    realinput::settle(100);
}

void WindowTest::focus(KmFrameWindow* window)
{
    const HWND hwnd = window->nativeHandle();
    ASSERT_NE(hwnd, nullptr);
    SetForegroundWindow(hwnd);
    // On a TestWindow, a point 24 pixels in from the corner is well above the buttons, which start
    // at y 90.
    const RECT r = windowRect(hwnd);
    // The press enters the system's move loop; press and release come in one run.
    ASSERT_TRUE(realinput::click(r.left + 24, r.top + 24));
    ASSERT_TRUE(realinput::waitFor([&] { return GetFocus() == hwnd; }));
    // Keep later clicks from being taken for a double click.
    realinput::settle(200);
}

accessprobe::Item WindowTest::item(const std::wstring& name)
{
    const std::vector<accessprobe::Item> items = accessprobe::tree(GetCurrentProcessId());
    const accessprobe::Item* found = accessprobe::find(items, name);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. An absent name
    // records the failure and yields a default item.
    EXPECT_NE(found, nullptr) << "no accessible item " << accessprobe::toUtf8(name);
    return found ? *found : accessprobe::Item();
}

RECT windowRect(HWND hwnd)
{
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(hwnd, &rect);
    return rect;
}

} // namespace windowtest
