#pragma once

namespace ondelis {

// Gives each of descriptors 0, 1 and 2 that is closed /dev/null, so that no
// file the program opens later takes a standard stream's number and gets its
// messages or its input. Called first in main, before anything is opened.
// False, with a line on stderr where it is open, when /dev/null cannot be
// opened; the program should then end without opening anything.
bool fillClosedStandardStreams(const char* program);

}  // namespace ondelis
