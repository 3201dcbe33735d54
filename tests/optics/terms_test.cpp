/*
 * Holds the term table to facts worked out a second way. Each formula text is parsed into integer
 * coefficients by power of rho, which must equal those built from the row's n and m by binomials,
 * and must give the values radialPolynomial computes. The parser and the binomial route share no
 * code, so an error in a text or an index shows up as a disagreement. The other tests cover lookup
 * by row or Z number, the range of n and m, the layout of the labels and the parser's own
 * strictness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "optics/radial.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

const std::string rhoText = "\xCF\x81";  // ρ in UTF-8
const std::string psiText = "\xCF\x88";  // ψ in UTF-8

// A formula read back under the table's notation: coefficients by power of
// rho, and the digit of the angular factor (0 when there is none).
struct ParsedFormula {
    // Stays false until the whole text has been consumed, so every early return counts as a
    // refusal.
    bool ok = false;
    std::string error;
    std::map<int, std::int64_t> coefficients;
    int angularOrder = 0;
};

// Strict reader of the notation: no blanks, no written coefficient 1, no
// "^1", powers strictly descending, parentheses exactly when there is more
// than one term, "cosψ" for order 1 and "cos<digit>ψ" for 2 to 9.
ParsedFormula parseFormula(const std::string& text) {
    ParsedFormula result;
    std::size_t at = 0;
    // Captures by reference, so the message gives the byte reached when it is called; it returns a
    // copy of the result so that callers can leave with one statement.
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = why + " at byte " + std::to_string(at) + " of \"" + text + "\"";
        return result;
    };
    // At the end of the text this compares an empty rest and yields false; compare would throw
    // only if the position passed the end, and it advances only over matched bytes.
    auto startsWith = [&](const std::string& token) { return text.compare(at, token.size(), token) == 0; };
    auto isDigit = [&]() { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    // Refuses a leading zero, and with it a bare 0, leaving value untouched on failure.
    auto readNumber = [&](std::int64_t& value) {
        if (!isDigit() || text[at] == '0') return false;
        value = 0;
        while (isDigit()) value = value * 10 + (text[at++] - '0');
        return true;
    };

    const bool parenthesised = startsWith("(");
    if (parenthesised) ++at;
    // Above any power in the table, so the first term always passes the descending check.
    int lastPower = 1000;
    int terms = 0;
    while (at < text.size() && !startsWith(")") && !startsWith("cos")) {
        std::int64_t sign = 1;
        if (startsWith("+") || startsWith("-")) {
            if (terms == 0 && startsWith("+")) return fail("leading plus");
            if (startsWith("-")) sign = -1;
            ++at;
        } else if (terms > 0) {
            return fail("missing sign");
        }
        std::int64_t coefficient = 1;
        const bool written = isDigit();
        if (written && !readNumber(coefficient)) return fail("bad coefficient");
        int power = 0;
        if (startsWith(rhoText)) {
            if (written && coefficient == 1) return fail("coefficient 1 written");
            at += rhoText.size();
            power = 1;
            if (startsWith("^")) {
                ++at;
                std::int64_t exponent = 0;
                if (!readNumber(exponent) || exponent < 2) return fail("bad exponent");
                power = static_cast<int>(exponent);
            }
        } else if (!written) {
            return fail("term without coefficient or rho");
        }
        // Equality is refused too, so no power is stored twice. "(2ρ^2-1)" passes with powers 2
        // and 0 and yields {2: 2, 0: -1}.
        if (power >= lastPower) return fail("powers not descending");
        lastPower = power;
        result.coefficients[power] = sign * coefficient;
        ++terms;
    }
    if (terms == 0) return fail("no terms");
    if (parenthesised) {
        if (!startsWith(")")) return fail("unclosed parenthesis");
        ++at;
        if (terms == 1) return fail("single term in parentheses");
    } else if (terms > 1) {
        return fail("sum without parentheses");
    }
    if (startsWith("cos")) {
        at += 3;
        result.angularOrder = 1;
        if (isDigit()) {
            // Takes one digit only: "cos12ψ" fails on the 1, and "cos23ψ" fails because psi does
            // not follow the 2.
            result.angularOrder = text[at++] - '0';
            if (result.angularOrder < 2) return fail("angular digit below 2");
        }
        if (!startsWith(psiText)) return fail("angular factor without psi");
        at += psiText.size();
    }
    if (at != text.size()) return fail("trailing text");
    result.ok = true;
    return result;
}

// Coefficients of R_n^m from the binomial form, a different route from the
// factorial sum that radialPolynomial takes.
std::map<int, std::int64_t> binomialCoefficients(int n, int m) {
    auto choose = [](std::int64_t a, std::int64_t b) {
        std::int64_t c = 1;
        // The division is exact, as c is itself a binomial coefficient after each step: choose(4,
        // 2) runs 1, 3, 6.
        for (std::int64_t i = 1; i <= b; ++i) c = c * (a - b + i) / i;
        return c;
    };
    std::map<int, std::int64_t> coefficients;
    const int k = (n - m) / 2;
    // For n = 4, m = 0, k is 2 and the terms are 1 * 6, -(3 * 2) and 1 * 1, giving 6, -6 and 1 for
    // powers 4, 2 and 0.
    for (int s = 0; s <= k; ++s) {
        const std::int64_t sign = s % 2 == 0 ? 1 : -1;
        coefficients[n - 2 * s] = sign * choose(n - s, s) * choose(n - 2 * s, k - s);
    }
    return coefficients;
}

long double evaluate(const std::map<int, std::int64_t>& coefficients, long double rho) {
    long double sum = 0;
    // pow(0, 0) is 1, which keeps the constant term at rho = 0.
    for (const auto& [power, coefficient] : coefficients) sum += coefficient * std::pow(rho, power);
    return sum;
}

TEST(AberrationTerms, TermsAreNamedByIndexOrZNumber) {
    const struct {
        const char* text;
        // A bare number is a row and a Z number is a label, so "2" and "Z4" both mean row 2. Z
        // numbers have gaps, which is why "Z3" is refused though "Z4" is not.
        int index;  // -1: refused
    } cases[] = {
        {"0", 0},    {"21", 21},  {"2", 2},    {"Z1", 0},   {"z4", 2},    {"Z4", 2},  {"Z7", 4},
        {"Z37", 21}, {"z36", 20}, {"22", -1},  {"-1", -1},  {"+2", -1},   {"02", -1}, {"Z3", -1},
        {"Z0", -1},  {"Z38", -1}, {"Z04", -1}, {"Z", -1},   {"", -1},     {" 2", -1}, {"2 ", -1},
        {"Z 4", -1}, {"4Z", -1},  {"Z4x", -1}, {"100", -1}, {"Z100", -1},
    };
    for (const auto& c : cases) {
        // No row has this value, so a lookup that reports success without setting the index is
        // caught.
        int index = -7;
        EXPECT_EQ(termIndexFromText(c.text, index), c.index >= 0) << c.text;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index) << c.text;
        }
    }
    for (int row = 0; row < aberrationTermCount; ++row) {
        const std::string label = aberrationTerms[row].name;
        EXPECT_EQ(label.substr(0, label.find(' ')), "Z" + std::to_string(termZNumber(row)));
    }
}

TEST(AberrationTerms, CountAndDomain) {
    static_assert(aberrationTermCount == 22);
    EXPECT_EQ(sizeof(aberrationTerms) / sizeof(aberrationTerms[0]), 22u);
    int largestN = 0;
    for (int row = 0; row < aberrationTermCount; ++row) {
        const AberrationTerm& term = aberrationTerms[row];
        SCOPED_TRACE(term.name);
        EXPECT_LE(0, term.m);
        EXPECT_LE(term.m, term.n);
        EXPECT_LE(term.n, 12);
        // An odd difference would be truncated by the halving in binomialCoefficients.
        EXPECT_EQ((term.n - term.m) % 2, 0);
        largestN = std::max(largestN, term.n);
    }
    EXPECT_EQ(largestN, 12);
    EXPECT_EQ(aberrationTerms[aberrationTermCount - 1].n, 12);
}

TEST(AberrationTerms, EveryFormulaIsItsRowsRadialPolynomialAndAngularFactor) {
    for (const AberrationTerm& term : aberrationTerms) {
        SCOPED_TRACE(term.name);
        const ParsedFormula parsed = parseFormula(term.formula);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.angularOrder, term.m);
        // Comparing whole maps also catches a power that is missing from the text or added to it.
        EXPECT_EQ(parsed.coefficients, binomialCoefficients(term.n, term.m));
        for (int i = 0; i <= 100; ++i) {
            const double rho = i / 100.0;
            // The tolerance absorbs rounding, since the two sums add their terms in opposite
            // orders and the large alternating coefficients partly cancel.
            EXPECT_NEAR(radialPolynomial(term.n, term.m, rho),
                        static_cast<double>(evaluate(parsed.coefficients, rho)), 1e-12)
                << "rho " << rho;
        }
    }
}

TEST(AberrationTerms, FormulaReaderRejectsNotationFaults) {
    // Each text breaks the notation in one place, for instance ascending powers in "(1-2ρ^2)" or a
    // missing psi in "ρcos2".
    for (const char* bad : {"1ρcosψ", "(2ρ^2 -1)", "2ρ^2-1", "(ρ^2)cos2ψ", "(2ρ^2+-1)", "ρ^1cosψ", "(1-2ρ^2)",
                            "ρcos1ψ", "ρcos2", "ρ*cosψ", "(3ρ^3-2ρ", "+ρ"}) {
        EXPECT_FALSE(parseFormula(bad).ok) << bad;
    }
    // A sound text must pass, or a reader that refused everything would satisfy the loop above.
    EXPECT_TRUE(parseFormula("(3ρ^3-2ρ)cosψ").ok);
}

TEST(AberrationTerms, LabelsAreNumberedNamesAndTextsFitTheirFields) {
    std::size_t longestName = 0;
    std::size_t longestFormula = 0;
    int lastNumber = 0;
    for (const AberrationTerm& term : aberrationTerms) {
        // Must come before the string copy and strlen below, which would read past a field that
        // has no terminator.
        ASSERT_NE(std::memchr(term.name, '\0', sizeof term.name), nullptr);
        ASSERT_NE(std::memchr(term.formula, '\0', sizeof term.formula), nullptr);
        const std::string name = term.name;
        SCOPED_TRACE(name);
        longestName = std::max(longestName, name.size());
        longestFormula = std::max(longestFormula, std::strlen(term.formula));

        // "Z", the number, exactly two blanks, then a name that starts with no blank.
        ASSERT_EQ(name[0], 'Z');
        std::size_t at = 1;
        int number = 0;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) {
            number = number * 10 + (name[at++] - '0');
        }
        // Strictly rising numbers rule out duplicates, and a label without digits fails too, as
        // its number stays 0.
        EXPECT_GT(number, lastNumber);
        lastNumber = number;
        EXPECT_EQ(name.compare(at, 2, "  "), 0);
        // Guards the index in the next check, which needs a character after the two blanks.
        ASSERT_GT(name.size(), at + 2);
        EXPECT_NE(name[at + 2], ' ');
    }
    EXPECT_EQ(std::string(aberrationTerms[0].name), "Z1  Bias");
    EXPECT_EQ(lastNumber, 37);
    EXPECT_EQ(std::string(aberrationTerms[aberrationTermCount - 1].name), "Z37  unnamed");
    // The longest texts, with two bytes for each Greek letter.
    EXPECT_EQ(longestName, 36u);
    EXPECT_EQ(longestFormula, 55u);
}

}  // namespace
}  // namespace ondelis
