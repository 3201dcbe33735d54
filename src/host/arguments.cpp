/*
 * Turns a decimal argument into a number and makes an argument fit to show in a one-line message.
 */
#include "host/arguments.h"

namespace ondelis {

bool parseCount(const std::string& text, std::int64_t limit, std::int64_t& value) {
    if (text.empty()) return false;
    std::int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        if (result > (limit - digit) / 10) return false;
        result = result * 10 + digit;
    }
    // Set only once the whole text is accepted, so a refusal leaves the caller's value alone.
    value = result;
    return true;
}

std::string quotedArgument(const std::string& text) {
    std::string shown = "'";
    for (unsigned char c : text) shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    return shown + "'";
}

}  // namespace ondelis
