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

}  // namespace ondelis
