#pragma once

#include <windows.h>

#include <functional>

// The one message pump of the tests. It dispatches every message of the calling thread as
// the program's own loop would (TranslateMessage, DispatchMessage), so timers, posted
// messages, window messages and real input all arrive through it.
//
// A quit message met while pumping is taken out of the queue and remembered with its code
// (takeQuitMessage, quitMessageSeen), and pumping goes on. Putting it back would make it the
// next message retrieved every time, so that timers would never come again; ending the wait
// at it would let a test pass or fail on when a quit happened to arrive.
//
// Waits are made in steps of at most 10 ms, so a condition that another thread or process
// makes true is seen soon even when no message comes.

// One pumping step: waits at most `ms` milliseconds for a message, then dispatches all that
// are queued.
void runMessageLoopOnce(DWORD ms);

// Pumps until `done` holds or `timeoutMs` milliseconds have passed; returns whether `done`
// held.
bool runMessageLoopUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000);

// Pumps for `ms` milliseconds whatever happens. Only for letting time pass that the test is
// about (a timer that must not have fired yet, say); a test that waits for something to
// happen waits for it with runMessageLoopUntil.
void runMessageLoopFor(DWORD ms);

// Takes the remembered quit message, or one still waiting in the thread's queue; returns
// whether there was one, and its code through `code`.
bool takeQuitMessage(int* code = nullptr);

// Whether a quit message has come since the last takeQuitMessage (remembered or still
// queued); keeps it.
bool quitMessageSeen();
