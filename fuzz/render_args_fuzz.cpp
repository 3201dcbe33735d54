// The renderer's command line: arbitrary arguments are either taken, with
// every value in its range, or refused with one printable line.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "host/render/options.h"

using ondelis::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments separated by zero bytes, as the kernel hands them over.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    ondelis::RenderOptions options;
    std::string error;
    if (!ondelis::parseRenderArguments(arguments, options, error)) {
        check(!error.empty(), "a refusal says why");
        for (unsigned char c : error) check(c >= 0x20 && c != 0x7F, "the message is one printable line");
        return 0;
    }
    if (options.help || options.version) return 0;
    check(options.width >= 1 && options.width <= ondelis::maxRenderSide, "the width is in range");
    check(options.height >= 1 && options.height <= ondelis::maxRenderSide, "the height is in range");
    check(!options.termGiven || (options.term >= 0 && options.term <= 21), "the term is a row of the table");
    check(!options.ticksGiven || options.ticks >= 0, "the ticks are not negative");
    check(!options.outPath.empty(), "an output is named");
    check(!options.settingsGiven || !options.settingsPath.empty(), "a settings file is named");
    return 0;
}
