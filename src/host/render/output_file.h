#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "animation/memory_raster.h"
#include "host/render/png_writer.h"

namespace ondelis {

// Where the picture goes: into the hidden file that then replaces the
// output, or, where that file could not take the output's owner and group,
// into the output itself once the render is done.
struct Output {
    int descriptor = -1;
    bool inPlace = false;
    std::string target;  // the file the output names, through any symbolic links
};

// Every signal that would end the process takes the hidden file with it;
// signals that whoever started the renderer ignored (as nohup does) stay
// ignored.
void installCleanupOnSignals();

// Removes the hidden file, if there is one, and forgets it.
void forgetPending();

// Opens the hidden file beside the file that the output names (through any
// symbolic links, which stay), with that file's mode and owner; or, where
// only the process itself could own the hidden file, that file for writing.
// False and an error message when the output is no writable regular file or
// its directory does not take the hidden file; a device or FIFO named there
// is never opened.
bool openOutput(const std::string& outPath, Output& output, std::string& error);

// Writes what write puts on the stream it is given (false when that failed)
// where openOutput said, and closes the descriptor. False
// with errno set when that failed; an existing output then stays as it was,
// but for a rewrite in place that failed after it had begun.
bool writeOutputWith(const Output& output, const std::function<bool(std::FILE*)>& write);

// The same for a picture, as PNG.
inline bool writeOutput(const MemoryRaster& raster, const Output& output) {
    return writeOutputWith(output, [&raster](std::FILE* stream) { return writePng(raster, stream); });
}

}  // namespace ondelis
