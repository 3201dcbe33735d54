#pragma once

#include <string>

#include "animation/memory_raster.h"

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

// Writes the picture where openOutput said and closes the descriptor. False
// with errno set when that failed; an existing output then stays as it was,
// but for a rewrite in place that failed after it had begun.
bool writeOutput(const MemoryRaster& raster, const Output& output);

}  // namespace ondelis
