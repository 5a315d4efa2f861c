#pragma once

// What the window tests share: an application per test, a frame window with two push
// buttons that counts its clicks, and the ways to reach it for real (accessibility from
// another process, real input).

#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "AccessProbe.h"
#include "RealInput.h"
#include "gui/app/KmApplication.h"
#include "gui/widgets/KmFrameWindow.h"
// KmPushButton reads its icon and label inline.
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmPushButton.h"

#include <gtest/gtest.h>


namespace windowtest {

// A resizable frame window of 320 x 200: a white backdrop filling it ("backdrop", a plain item
// that drags the window like the uninstaller's full-window pictures), and above it two push
// buttons side by side, "firstButton" (text "First") and "secondButton" (text "Second"). Each
// click runs the button's hook after counting it.
class TestWindow : public KmFrameWindow {
public:
    TestWindow();
    ~TestWindow() override;

    KmGraphicsItem* backdrop = nullptr;
    KmPushButton* first = nullptr;
    KmPushButton* second = nullptr;
    int firstClicks = 0;
    int secondClicks = 0;
    std::function<void()> onFirst;
    std::function<void()> onSecond;
    int closeRequests = 0;
    // Resize events the window item received; with resizeOnEveryResize set, each one resizes
    // the window to 320 x 200 again, as the uninstaller's prompt does.
    int resizeEvents = 0;
    bool resizeOnEveryResize = false;
    // When false, requests to close are refused (counted only).
    bool closable = true;

    void closeRequest() override;

private:
    void firstClicked(KmGraphicsItem* item, KmEvent* event);
    void secondClicked(KmGraphicsItem* item, KmEvent* event);
    void resized(KmGraphicsItem* item, KmEvent* event);
};

// An application for each test; deferred deletions are flushed and a left-over quit message
// is taken away afterwards.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows `window` and waits until it is visible and has painted.
    void showAndSettle(KmFrameWindow* window);
    // Makes `window` the foreground window with the keyboard focus, as a user does: a click on
    // its backdrop (real input).
    void focus(KmFrameWindow* window);
    // The accessible item named `name` of this process's windows (fails the test when absent).
    accessprobe::Item item(const std::wstring& name);

    std::unique_ptr<KmApplication> m_app;
};

// The window's native rectangle on the screen.
RECT windowRect(HWND hwnd);

// Skips the test when real input cannot be made here.
#define REQUIRE_REAL_INPUT()                                                                       \
    do {                                                                                           \
        const std::string reason = realinput::unavailableReason();                                 \
        if (!reason.empty())                                                                       \
            GTEST_SKIP() << reason;                                                                \
    } while (0)

} // namespace windowtest
