#pragma once

#include <cstdint>
#include <cstring>

namespace ondelis {

// The bit pattern of a double: what the caches find a value's records by,
// and what every result must match exactly across builds.
inline std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

}  // namespace ondelis
