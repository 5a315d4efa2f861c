/*
 * Runs a virtual body on its own thread or the caller's; starting, joining and stopping share one
 * thread handle, and a worker that joined itself would wait forever.
 */
#include "uninstall/WorkerThread.h"

#include <process.h>

WorkerThread::~WorkerThread()
{
    stop();
}

bool WorkerThread::start(unsigned parameter, bool suspended)
{
    m_parameter = parameter;
    m_startSuspended = suspended;
    // _beginthreadex rather than CreateThread, so that the C runtime's per-thread state is
    // set up for the body.
    SetLastError(ERROR_SUCCESS);
    const uintptr_t handle = _beginthreadex(nullptr, 0, &WorkerThread::_threadMain, this,
                                            suspended ? CREATE_SUSPENDED : 0, &m_threadId);
    m_thread.reset(reinterpret_cast<HANDLE>(handle));
    if (m_thread.isValid())
        return true;
    m_startError = GetLastError();
    if (m_startError == ERROR_SUCCESS)
        m_startError = ERROR_NOT_ENOUGH_MEMORY; // the runtime refused before asking the system
    m_startSuspended = false;
    return false;
}

bool WorkerThread::run(Background background)
{
    if (background == Background::Yes)
        return start(0, false);
    run();
    return true;
}

void WorkerThread::join()
{
    if (!m_thread.isValid())
        return;
    // A thread still suspended never ends, so without this resume the wait below would hang.
    if (m_startSuspended) {
        ResumeThread(m_thread.get());
        m_startSuspended = false;
    }
    WaitForSingleObject(m_thread.get(), INFINITE);
}

void WorkerThread::stop()
{
    if (m_thread.isValid()) {
        // Raised before the join, so a suspended thread finds it set when its body begins; lowered
        // only once the thread has ended, so the object can be started again.
        m_stopRequested = true;
        join();
        m_thread.reset();
    }
    m_threadId = 0;
    m_stopRequested = false;
}

bool WorkerThread::isRunning() const
{
    // The zero time-out polls without blocking; a thread still suspended counts as running.
    return m_thread.isValid() && WaitForSingleObject(m_thread.get(), 0) == WAIT_TIMEOUT;
}

unsigned __stdcall WorkerThread::_threadMain(void* self)
{
    static_cast<WorkerThread*>(self)->run();
    return 0;
}
