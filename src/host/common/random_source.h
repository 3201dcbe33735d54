#pragma once

#include <cstdint>

namespace ondelis {

// A value from the system's random source; should that fail, one mixed from
// the clock and the process id, which still differs between processes that
// start in the same second. The POSIX hosts share one definition; the .scr
// has its own.
std::uint32_t randomValue();

// The 64-bit finaliser of splitmix64, cut to 32 bits: it spreads the few bits
// in which two fallback seeds differ over the whole value.
inline std::uint32_t spreadSeed(std::uint64_t mixed) {
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    return static_cast<std::uint32_t>(mixed);
}

}  // namespace ondelis
