#pragma once

#include <string>

namespace ondelis {

// The term table as the programs' --help lists it: a heading and one line a
// row, with its index, Z number, n, m and name, each line ending in '\n'.
std::string termListText();

// The heading and the rows alone, each line after `indent`: what the man page
// lists.
std::string termTableText(const char* indent);

// A row's name without its label's Z number: "Defocus" for "Z4  Defocus".
const char* termPlainName(int index);

}  // namespace ondelis
