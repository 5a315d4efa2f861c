#include "gui/window/KmComApartment.h"

#include <windows.h>
#include <objbase.h>

#include "gui/core/KmDebugMessage.h"

namespace {

// Leaves the apartment when the thread ends, as the thread entered it.
struct ThreadApartment {
    bool tried = false;
    bool entered = false;
    ~ThreadApartment()
    {
        if (entered)
            CoUninitialize();
    }
};

ThreadApartment& threadApartment()
{
    static thread_local ThreadApartment apartment;
    return apartment;
}

} // namespace

bool KmComApartment::ensureForCurrentThread()
{
    ThreadApartment& apartment = threadApartment();
    if (apartment.tried)
        return apartment.entered;
    apartment.tried = true;
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE: already initialised on this thread by someone else; it still has to be
    // balanced.
    apartment.entered = SUCCEEDED(result);
    if (!apartment.entered)
        KmDebugMessage(0) << "KmComApartment: CoInitializeEx failed" << static_cast<long>(result);
    return apartment.entered;
}

bool KmComApartment::isEntered()
{
    return threadApartment().entered;
}
