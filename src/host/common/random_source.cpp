#include "host/common/random_source.h"

#include <unistd.h>

#include <chrono>

namespace ondelis {

std::uint32_t randomValue() {
    std::uint32_t value = 0;
    if (getentropy(&value, sizeof value) == 0) return value;
    // The 64-bit finaliser of splitmix64 spreads the few bits that differ.
    auto mixed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<std::uint64_t>(getpid()) << 32);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    return static_cast<std::uint32_t>(mixed);
}

}  // namespace ondelis
