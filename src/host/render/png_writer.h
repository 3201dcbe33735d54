#pragma once

#include <cstdio>

#include "animation/memory_raster.h"

namespace ondelis {

// Writes the raster as an 8-bit RGB PNG to an open stream, which stays open.
// False when the raster is empty or libpng or the stream reports an error;
// the stream's contents are then incomplete.
bool writePng(const MemoryRaster& raster, std::FILE* stream);

}  // namespace ondelis
