/*
 * Holds the term table and turns a user's text into a row of it. The first character decides
 * between a Z number and a plain row index, and one strict digit reader serves both. A Z number is
 * matched against the numbers parsed out of the row labels, so the labels are the only place where
 * those numbers are kept.
 */
#include "optics/terms.h"

namespace ondelis {

// The cosine and rotationally symmetric circle polynomials in the order of the
// 37-term numbering; the sine terms' numbers are skipped.
const AberrationTerm aberrationTerms[aberrationTermCount] = {
    {0, 0, "Z1  Bias", "1"},
    {1, 1, "Z2  y-tilt", "ρcosψ"},
    {2, 0, "Z4  Defocus", "(2ρ^2-1)"},
    {2, 2, "Z5  Primary astigmatism", "ρ^2cos2ψ"},
    {3, 1, "Z7  Primary y-coma", "(3ρ^3-2ρ)cosψ"},
    {4, 0, "Z9  Primary spherical aberration", "(6ρ^4-6ρ^2+1)"},
    {3, 3, "Z10  Primary trefoil error", "ρ^3cos3ψ"},
    {4, 2, "Z12  Secondary astigmatism", "(4ρ^4-3ρ^2)cos2ψ"},
    {5, 1, "Z14  Secondary y-coma", "(10ρ^5-12ρ^3+3ρ)cosψ"},
    {6, 0, "Z16  Secondary spherical aberration", "(20ρ^6-30ρ^4+12ρ^2-1)"},
    {4, 4, "Z17  Primary quatrefoil error", "ρ^4cos4ψ"},
    {5, 3, "Z19  Secondary trefoil error", "(5ρ^5-4ρ^3)cos3ψ"},
    {6, 2, "Z21  Tertiary astigmatism", "(15ρ^6-20ρ^4+6ρ^2)cos2ψ"},
    {7, 1, "Z23  Tertiary y-coma", "(35ρ^7-60ρ^5+30ρ^3-4ρ)cosψ"},
    {8, 0, "Z25  Tertiary spherical aberration", "(70ρ^8-140ρ^6+90ρ^4-20ρ^2+1)"},
    {5, 5, "Z26  Primary 5-point error", "ρ^5cos5ψ"},
    {6, 4, "Z28  Secondary quatrefoil error", "(6ρ^6-5ρ^4)cos4ψ"},
    {7, 3, "Z30  Tertiary trefoil error", "(21ρ^7-30ρ^5+10ρ^3)cos3ψ"},
    {8, 2, "Z32  Quaternary astigmatism", "(56ρ^8-105ρ^6+60ρ^4-10ρ^2)cos2ψ"},
    {9, 1, "Z34  Quaternary y-coma", "(126ρ^9-280ρ^7+210ρ^5-60ρ^3+5ρ)cosψ"},
    {10, 0, "Z36  Quaternary spherical aberration", "(252ρ^10-630ρ^8+560ρ^6-210ρ^4+30ρ^2-1)"},
    {12, 0, "Z37  unnamed", "(924ρ^12-2772ρ^10+3150ρ^8-1680ρ^6+420ρ^4-42ρ^2+1)"},
};

int termZNumber(int index) {
    // Starts past the 'Z' and stops at the first blank: "Z12  Secondary astigmatism" gives 1, then
    // 12. The index is not checked, so it must be a row of the table.
    int number = 0;
    for (const char* c = aberrationTerms[index].name + 1; *c >= '0' && *c <= '9'; ++c)
        number = number * 10 + (*c - '0');
    return number;
}

namespace {

// Decimal digits only, no sign, blanks or leading zero, and at most two of
// them: every index and every Z number of the table fits.
bool readSmallNumber(const char* text, int& value) {
    // An empty text stops here, since its terminator is no digit. "0" passes, "04" does not.
    if (text[0] < '0' || text[0] > '9' || (text[0] == '0' && text[1] != '\0')) return false;
    value = 0;
    int digits = 0;
    for (; *text; ++text, ++digits) {
        // The third character is refused whatever it is, so value stays at 99 or below.
        if (*text < '0' || *text > '9' || digits == 2) return false;
        value = value * 10 + (*text - '0');
    }
    return true;
}

}  // namespace

bool termIndexFromText(const char* text, int& index) {
    int number = 0;
    if (text[0] == 'Z' || text[0] == 'z') {
        if (!readSmallNumber(text + 1, number)) return false;
        for (int row = 0; row < aberrationTermCount; ++row) {
            if (termZNumber(row) == number) {
                index = row;
                return true;
            }
        }
        // A skipped number such as Z3 ends here, with index untouched.
        return false;
    }
    // "21" is the last row; "22" is refused.
    if (!readSmallNumber(text, number) || number >= aberrationTermCount) return false;
    index = number;
    return true;
}

}  // namespace ondelis
