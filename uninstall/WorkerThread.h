#pragma once

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <atomic>

// Base of the engine's two workers: a thread whose body is `run()`. The owner stops and
// joins it before destroying it; a worker that waits polls `isStopRequested()`.
class WorkerThread {
public:
    enum class Background { No, Yes };

    WorkerThread() = default;
    // Stops and joins the thread. A subclass must call `stop()` in its own destructor too, so
    // that the thread never runs `run()` on a half-destroyed object.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // The thread's body.
    virtual void run() = 0;

    // Starts a thread (default stack) that calls `run()`; returns whether one was created
    // (see `startError` when not). Does not check for a thread already running.
    bool start(unsigned parameter, bool suspended);
    // On its own thread when `background` is Yes, else to its end on the calling thread.
    // False when the thread could not be started; nothing has run then.
    bool run(Background background);
    // Waits for the thread without time limit (resuming it first if it was started
    // suspended).
    void join();
    // Raises the stop flag, joins, and forgets the thread.
    void stop();

    bool isRunning() const;
    bool isStopRequested() const { return m_stopRequested.load(); }
    // The system error code of the last failed `start`.
    DWORD startError() const { return m_startError; }

private:
    static unsigned __stdcall _threadMain(void* self);

    KmScopedKernelHandle m_thread;
    std::atomic<bool> m_stopRequested{false};
    unsigned m_threadId = 0;
    unsigned m_parameter = 0;
    bool m_startSuspended = false;
    DWORD m_startError = 0;
};
