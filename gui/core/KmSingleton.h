#pragma once

#include <cstdlib>

// Process-wide services of the library (class registry, guard table, tracked-pointer table,
// property tables) are created on first use and published with an interlocked
// compare-and-exchange of the instance pointer: two threads that race on the first use each
// build an instance, one wins, and the loser destroys its own. The winner registers an exit
// handler that destroys the instance when the process ends. A service is never built again
// after that: code that still asks for it (from a later exit handler or a static destructor)
// gets null and a debug message, instead of an empty service that nobody would destroy.
//
// T must be default-constructible and pool-allocated (KmPoolAllocated).

// Atomically stores `fresh` into `*slot` if it is null; returns whatever the slot holds
// afterwards (the winner).
void* kmPublishSingleton(void* volatile* slot, void* fresh);
// Reads the slot with a full barrier, so that a published instance is seen complete.
void* kmLoadSingleton(void* volatile* slot);
// Atomically empties the slot and returns what it held.
void* kmTakeSingleton(void* volatile* slot);
// Reports, as a debug message naming `service`, that a service was asked for after its exit
// handler destroyed it.
void kmReportEndedSingleton(const char* service);

template <class T>
class KmSingleton {
public:
    // The instance, built on the first call. Null when memory is exhausted, and (with a
    // debug message) once the exit handler has destroyed the instance.
    static T* instance()
    {
        if (void* current = kmLoadSingleton(&s_instance))
            return static_cast<T*>(current);
        if (s_ended) {
            kmReportEndedSingleton(__PRETTY_FUNCTION__);
            return nullptr;
        }
        T* fresh = new T;
        if (!fresh)
            return nullptr;
        T* winner = static_cast<T*>(kmPublishSingleton(&s_instance, fresh));
        if (winner != fresh) {
            delete fresh;
            return winner;
        }
        std::atexit(&destroy);
        return fresh;
    }

    // The instance if it has been built and not yet destroyed at exit; never builds one.
    // Code that runs from destructors uses this, so that it does not bring a service back to
    // life while the process is ending.
    static T* existing() { return static_cast<T*>(kmLoadSingleton(&s_instance)); }
    // True once the exit handler has destroyed the instance.
    static bool hasEnded() { return s_ended; }

private:
    static void destroy()
    {
        // Marked first, so that the instance's own destructor cannot bring it back either.
        s_ended = true;
        delete static_cast<T*>(kmTakeSingleton(&s_instance));
    }

    // Constant-initialised, so they are valid before any static constructor runs. Exit
    // handlers run on one thread, so the flag needs no interlocked access.
    static inline void* volatile s_instance = nullptr;
    static inline volatile bool s_ended = false;
};
