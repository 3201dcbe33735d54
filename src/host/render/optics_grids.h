#pragma once

#include <cstdint>
#include <cstdio>

namespace ondelis {

// ondelis-optics image|section: a whole focal image or through-focus
// section as a NumPy .npy file. argv[0] is the subcommand's name; returns
// the exit status.
int runGridCommand(int argc, char** argv);

// Writes rows x columns doubles, row-major, as a version 1.0 .npy file of
// little-endian float64. False when the stream reports an error.
bool writeNpy(std::FILE* stream, const double* values, std::int64_t rows, std::int64_t columns);

}  // namespace ondelis
