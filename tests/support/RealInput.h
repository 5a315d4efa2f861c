#pragma once

#include "tests/support/TestMessageLoop.h"

#include <string>

// Real mouse and keyboard input for tests, made by xdotool on the X display that Wine's
// windows are on (the runner's Xvfb), so that it reaches our windows exactly as a user's
// would: through the X server, Wine's X11 driver and the thread's message queue.
//
// The tests are Windows programs: xdotool is started as a Unix program from inside Wine
// (Wine runs ELF binaries given to CreateProcess, but gives no handle, exit code or pipes
// back), so each command runs through /bin/sh with its output and exit code written to files
// in the prefix's temporary folder, which the test reads once they exist. While it waits, the
// calling thread pumps its messages: the windows under test usually belong to it.
//
// Coordinates are screen pixels; Wine's virtual screen is the X screen, one to one.
namespace realinput {

// Empty when real input is possible here; otherwise why not (for GTEST_SKIP): not under
// Wine, no xdotool.
std::string unavailableReason();

struct Result {
    bool finished = false;
    int exitCode = -1;
    std::string output;
};
// The Unix path of a Windows path under Wine; empty elsewhere or when it has none.
std::string unixPath(const std::wstring& path);

// Runs `command` with /bin/sh, waiting at most `timeoutMs` while pumping messages.
Result runUnix(const std::string& command, unsigned timeoutMs = 10000);

// xdotool with `arguments`; true when it exited with 0.
bool xdotool(const std::string& arguments);
bool moveTo(int x, int y);
// Button 1 left, 2 middle, 3 right (X numbering).
bool press(int button = 1);
bool release(int button = 1);
// Moves to (x, y), then presses and releases.
bool click(int x, int y, int button = 1);
// Key names as xdotool takes them ("Return", "Escape", "alt+F4").
bool key(const std::string& keys);
// Presses at (fromX, fromY), moves to (toX, toY) in `steps` steps and releases there, all in
// one xdotool run. A press on a window's caption part enters the system's modal move loop
// inside the message that delivered the press, so the test's own code does not run again
// until the release: the whole gesture must already be under way.
bool drag(int fromX, int fromY, int toX, int toY, int steps = 4, int button = 1);
// Lets go of every mouse button (a test that failed half way may have left one down).
bool releaseAll();

// The tests' one message pump (TestMessageLoop.h) under the names the real-input tests have
// always used: waiting for input to arrive is waiting on this thread's messages.
// Pumps the thread's messages for `ms` milliseconds.
inline void settle(unsigned ms = 150)
{
    runMessageLoopFor(ms);
}
// Pumps messages until `done` holds or `timeoutMs` passes; returns whether it held.
template <class Done>
bool waitFor(Done done, unsigned timeoutMs = 3000)
{
    return runMessageLoopUntil(done, timeoutMs);
}
// One pumping step of at most `ms` milliseconds.
inline void pumpOnce(unsigned ms)
{
    runMessageLoopOnce(ms);
}
// Whether a quit message came while pumping since the last call (and takes it).
inline bool takeQuitSeen()
{
    return takeQuitMessage();
}
unsigned long tickCount();

} // namespace realinput
