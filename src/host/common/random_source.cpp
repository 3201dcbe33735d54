/*
 * Draws 32 bits from getentropy, or else XORs the process id into the clock count's upper half and
 * mixes them.
 */
#include "host/common/random_source.h"

#include <unistd.h>

#include <chrono>

namespace ondelis {

std::uint32_t randomValue() {
    std::uint32_t value = 0;
    if (getentropy(&value, sizeof value) == 0) return value;
    return spreadSeed(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 32));
}

}  // namespace ondelis
