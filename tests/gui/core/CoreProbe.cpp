// Child process for the gui/core tests. An argument names what to do; the exit code
// (or the output) is what the test reads.
//
//   pool    exit 10 when small allocations come from the pool, 11 when they come from the
//           general heap, 12 to 14 when the pool's answers disagree with that
//   debug   send one KmDebugMessage through the default outputs
#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmMemPool.h"
#include "gui/core/KmString.h"

#include <cstring>
#include <malloc.h>

namespace {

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
    if (hasArgument(argc, argv, "debug")) {
        KmDebugMessage(0) << "probe" << 42 << KmString(L"text");
        return 0;
    }
    return 3;
}
