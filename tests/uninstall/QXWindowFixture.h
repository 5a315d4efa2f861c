#pragma once

#include "gui/app/KmApplication.h"
#include "uninstall/QXUninstallControl.h"
#include "uninstall/QXUninstallUI.h"
#include "tests/support/TestMessageLoop.h"

#include <windows.h>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

class KmFrameWindow;
class KmGraphicsItem;
class QXMainWindow;
class QXPromptWindow;

namespace qxwindowtest {

// The tests' one message pump (tests/support/TestMessageLoop.h) under the names the window
// tests have always used. A quit message is only noted, as the pump does everywhere.
// Dispatches this thread's messages for `ms` milliseconds.
inline void pump(unsigned ms)
{
    runMessageLoopFor(ms);
}
// Whether a quit message came since the test began (the loop would have ended).
inline bool quitPosted()
{
    return quitMessageSeen();
}
// Dispatches messages until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 3000)
{
    return runMessageLoopUntil(done, timeoutMs);
}

// A controller whose product check only counts: the prompt's OK and Retry call it.
class CountingControl : public QXUninstallControl {
public:
    void checkProduct() override { ++checks; }
    int checks = 0;
};

// The colour of pixel (x, y) of the window's back buffer, window coordinates; 0 when out of
// range. ARGB.
unsigned pixel(KmFrameWindow* window, int x, int y);
// The item's rectangle in native window coordinates (the frame window's shadow margin
// included), in whole pixels.
RECT itemRect(KmGraphicsItem* item);

// An application per test, with the windows made by a real UI adapter; a quit message left
// behind by a window that closed is taken away afterwards.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the window through the adapter and waits until it is visible and has painted;
    // null when it did not show. The progress window's timer is stopped, so that its bar
    // moves only when the test moves it.
    QXPromptWindow* showPromptAndWait();
    QXMainWindow* showProgressAndWait();

    std::unique_ptr<KmApplication> m_app;
    std::unique_ptr<QXUninstallUI> m_ui;
};

} // namespace qxwindowtest
