// Child process for the gui/core tests. An argument names what to do; the exit code
// (or the output) is what the test reads.
//
//   pool    exit 10 when small allocations come from the pool, 11 when they come from the
//           general heap, 12 to 14 when the pool's answers disagree with that
//   debug   send one KmDebugMessage through the default outputs
//   singleton-after-exit
//           ask for a service from an exit handler that runs after the service's own; exit
//           20 when it is refused (null), 21 when an instance comes back, 22 when the
//           service was never built
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmMemPool.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmSingleton.h"
#include "gui/core/KmString.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

int g_servicesBuilt = 0;

class ProbeService : public KmPoolAllocated {
public:
    ProbeService() { ++g_servicesBuilt; }
};

// Registered before the service's first use, so it runs after the service's exit handler.
void askForTheServiceAfterItsExitHandler()
{
    ProbeService* again = KmSingleton<ProbeService>::instance();
    std::_Exit(g_servicesBuilt != 1 ? 22 : again ? 21 : 20);
}

bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (hasArgument(argc, argv, "pool")) {
        void* block = mp_alloc(16);
        const bool pooled = mp_isPoolBlock(block);
        if (pooled == mp_isPoolDisabled())
            return 12;
        // With the pool off, every operation is the general heap's.
        if (!pooled && mp_size(block) != _msize(block))
            return 13;
        block = mp_realloc(block, 20);
        if (!block || mp_isPoolBlock(block) != pooled)
            return 14;
        mp_free(block);
        return pooled ? 10 : 11;
    }
    if (hasArgument(argc, argv, "singleton-after-exit")) {
        std::atexit(&askForTheServiceAfterItsExitHandler);
        return KmSingleton<ProbeService>::instance() ? 0 : 3;
    }
    if (hasArgument(argc, argv, "debug")) {
        KmDebugMessage(0) << "probe" << 42 << KmString(L"text");
        return 0;
    }
    return 3;
}
