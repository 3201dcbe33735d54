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

}  // namespace ondelis
