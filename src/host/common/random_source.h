#pragma once

#include <cstdint>

namespace ondelis {

// A value from the system's random source; should that fail, one mixed from
// the clock and the process id, which still differs between processes that
// start in the same second.
std::uint32_t randomValue();

}  // namespace ondelis
