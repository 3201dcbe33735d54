#pragma once

#include <cstdint>

namespace ondelis {

// One row of the term table. The texts are UTF-8; the Greek letters ρ and ψ
// take two bytes each, as they would in a double-byte code page.
struct AberrationTerm {
    std::int32_t n;    // radial degree, 0 to 12
    std::int32_t m;    // azimuthal order, 0 <= m <= n, n - m even
    char name[64];     // "Z", its number, two blanks, the name
    char formula[64];  // R_n^m(ρ) written out, times its angular factor
};

// The driver uses this constant, not the array's size, for the random start
// and for the wrap after the last row.
constexpr int aberrationTermCount = 22;

extern const AberrationTerm aberrationTerms[aberrationTermCount];

// The number of a row's label: 4 for "Z4  Defocus".
int termZNumber(int index);

// Reads a term as a user names it: its row index in decimal digits ("0" to
// "21"), or its label's Z number with a 'Z' or 'z' before it ("Z4", "z37").
// False for anything else, a Z number that no row carries among them.
bool termIndexFromText(const char* text, int& index);

}  // namespace ondelis
