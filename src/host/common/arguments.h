#pragma once

#include <cstdint>
#include <string>

namespace ondelis {

// What the command-line programs share in reading their arguments.

// A count in decimal digits only, no sign or blanks, at most limit.
bool parseCount(const std::string& text, std::int64_t limit, std::int64_t& value);

// An argument as it appears in a message: quoted, on one line, with control
// characters shown as '?' so that no terminal sequence passes through.
std::string quotedArgument(const std::string& text);

// Reads a settings file named on the command line once, whole, into text.
// Only a regular file of at most 1 MiB is taken: a device could be endless and
// a FIFO without a writer would block. False with a one-line message in error
// otherwise.
bool readSettingsFile(const std::string& path, std::string& text, std::string& error);

// One line on standard error, after the program's name.
void printProgramError(const char* program, const std::string& message);

// A command-line program's main: run(argc, argv), except that the one failure
// the core can raise, a raster too large for the memory at hand, ends the
// program with one line and status 1, once `forget` (where given) has dropped
// what must not outlive it.
int runUnlessOutOfMemory(const char* program, int (*run)(int, char**), int argc, char** argv,
                         void (*forget)() = nullptr);

}  // namespace ondelis
