#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Reserves every free range of this process's address space big enough for a thread's
// stack, for as long as it lives, so that no new thread can be started: the one real way to
// make CreateThread fail. Memory already reserved (the heap's spare room, the stacks of
// running threads) stays usable, so the code under test can still run and log.
class AddressSpaceFiller {
public:
    AddressSpaceFiller()
    {
        SYSTEM_INFO system = {};
        GetSystemInfo(&system);
        char* address = static_cast<char*>(system.lpMinimumApplicationAddress);
        char* const end = static_cast<char*>(system.lpMaximumApplicationAddress);
        while (address < end) {
            MEMORY_BASIC_INFORMATION region = {};
            if (!VirtualQuery(address, &region, sizeof region))
                break;
            char* const next = static_cast<char*>(region.BaseAddress) + region.RegionSize;
            if (region.State == MEM_FREE) {
                // Reservations start on the allocation granularity; the few pages of a free
                // range before its first boundary can hold nothing anyway.
                const uintptr_t granularity = system.dwAllocationGranularity;
                const uintptr_t begin = (reinterpret_cast<uintptr_t>(region.BaseAddress) + granularity - 1) & ~(granularity - 1);
                const uintptr_t stop = reinterpret_cast<uintptr_t>(next);
                if (begin < stop) {
                    void* reserved = VirtualAlloc(reinterpret_cast<void*>(begin), stop - begin, MEM_RESERVE, PAGE_NOACCESS);
                    if (reserved)
                        m_reserved.push_back(reserved);
                }
            }
            if (next <= address)
                break;
            address = next;
        }
    }
    ~AddressSpaceFiller()
    {
        for (void* reserved : m_reserved)
            VirtualFree(reserved, 0, MEM_RELEASE);
    }
    AddressSpaceFiller(const AddressSpaceFiller&) = delete;
    AddressSpaceFiller& operator=(const AddressSpaceFiller&) = delete;

    // Why a test that needs a failed thread start cannot run.
    static constexpr const char* kNotBlocked =
        "threads still start with the address space full: Wine puts thread stacks (and heap growth) "
        "in address space it keeps for itself";

    // True when a thread can no longer be created.
    static bool blocksThreads()
    {
        HANDLE thread = CreateThread(nullptr, 0, &nothing, nullptr, 0, nullptr);
        if (!thread)
            return true;
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        return false;
    }

private:
    static DWORD WINAPI nothing(void*) { return 0; }

    std::vector<void*> m_reserved;
};
