// The saver's random source: RtlGenRandom, exported by advapi32 by name only
// and looked up at run time, where it exists; elsewhere a value mixed from
// the clocks and the process id.

#include "host/common/random_source.h"

#include <ctime>

#include "host/win32/host.h"

namespace ondelis {

std::uint32_t randomValue() {
    using GenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
    static HMODULE advapi = LoadLibraryA("advapi32.dll");
    static GenRandomFn genRandom = advapi ? procAddress<GenRandomFn>(advapi, "SystemFunction036") : nullptr;
    std::uint32_t value = 0;
    if (genRandom && genRandom(&value, sizeof value)) return value;
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    return spreadSeed(static_cast<std::uint64_t>(counter.QuadPart) ^
                      (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                      static_cast<std::uint64_t>(std::time(nullptr)) ^ GetTickCount());
}

}  // namespace ondelis
