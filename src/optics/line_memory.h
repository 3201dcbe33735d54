#pragma once

#include <vector>

#include "optics/line_intensity.h"

namespace ondelis {

// v = {} would pick the initializer-list assignment, which keeps the
// capacity; this gives the memory back.
template <typename T>
void releaseVector(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// The kept sums' memory moves to the retired tables, to go back to the system
// a slice at a time (giveBackMemory); the store and its index start empty,
// and the index comes back at its full size with the first kept line.
void forgetSums(LineTables& e);

}  // namespace ondelis
