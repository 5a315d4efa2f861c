#include "gui/core/KmSingleton.h"

#include <windows.h>

#include "gui/core/KmDebugMessage.h"

void* kmPublishSingleton(void* volatile* slot, void* fresh)
{
    void* previous = InterlockedCompareExchangePointer(slot, fresh, nullptr);
    return previous ? previous : fresh;
}

void* kmLoadSingleton(void* volatile* slot)
{
    // A compare-and-exchange that never changes the slot is a read with a full barrier.
    return InterlockedCompareExchangePointer(slot, nullptr, nullptr);
}

void* kmTakeSingleton(void* volatile* slot)
{
    return InterlockedExchangePointer(slot, nullptr);
}

void kmReportEndedSingleton(const char* service)
{
    KmDebugMessage(0) << "KmSingleton: asked for after the exit handler destroyed it:" << service;
}
