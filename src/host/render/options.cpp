/*
 * Turns the renderer's argument list into a RenderOptions, driven by a table that pairs each
 * option name with a value reader or with a flag to set. parseRenderArguments splits an argument
 * into name and value, finds the row and lets its reader check the value and store it. The first
 * error ends the parse with a message, and fields stored before it stay set, so the options are
 * usable only after a true result. A new option needs a field, a reader or flag, and a row.
 */
#include "host/render/options.h"

#include <cstddef>

#include "animation/layout.h"
#include "optics/terms.h"

namespace ondelis {

namespace {

constexpr std::int64_t maxTicks = INT64_MAX;

// A size written WxH or WXH, each side a count from 1 to maxRenderSide.
bool parseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    // For "640x480" the cross is at 3, so the sides are "640" and "480" from position 4 on.
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) return false;
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (!parseCount(text.substr(0, cross), maxRenderSide, w) ||
        !parseCount(text.substr(cross + 1), maxRenderSide, h)) {
        return false;
    }
    // parseCount is given only the upper limit, so zero is turned away here. Width and height are
    // written after both sides pass, which leaves the defaults intact on failure.
    if (w < 1 || h < 1) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

// Each option that takes a value reads it into the options; false with the
// message when the value is not one it takes.
using ValueReader = bool (*)(const std::string& value, RenderOptions& options, std::string& error);

bool readSize(const std::string& value, RenderOptions& options, std::string& error) {
    if (parseSize(value, options.width, options.height)) return true;
    // The limit is written out in the text and has to follow maxRenderSide.
    error = "--size needs WxH, two whole numbers from 1 to 16384, not " + quotedArgument(value);
    return false;
}

bool readTerm(const std::string& value, RenderOptions& options, std::string& error) {
    int index = 0;
    // termIndexFromText sees the text only up to a zero byte, so the search rejects a value that
    // goes on after one.
    if (!termIndexFromText(value.c_str(), index) || value.find('\0') != std::string::npos) {
        error = "--term needs a row index from 0 to 21 or a Z number of the table such as Z4, not " +
                quotedArgument(value);
        return false;
    }
    // Term 0 is a real row and also the field's default; the flag tells "--term 0" from no --term
    // at all. ticksGiven does the same for "--ticks 0".
    options.termGiven = true;
    options.term = index;
    return true;
}

bool readDpi(const std::string& value, RenderOptions& options, std::string& error) {
    std::int64_t number = 0;
    if (!parseCount(value, maximumDpi, number) || number < minimumDpi) {
        error = "--dpi needs a whole number from 48 to 960, not " + quotedArgument(value);
        return false;
    }
    options.dpi = static_cast<std::int32_t>(number);
    return true;
}

bool readTicks(const std::string& value, RenderOptions& options, std::string& error) {
    std::int64_t number = 0;
    if (!parseCount(value, maxTicks, number)) {
        error = "--ticks needs a whole number of 0 or more, not " + quotedArgument(value);
        return false;
    }
    options.ticksGiven = true;
    options.ticks = number;
    return true;
}

bool readSettings(const std::string& value, RenderOptions& options, std::string& error) {
    if (value.empty()) {
        error = "--settings needs a file name";
        return false;
    }
    options.settingsGiven = true;
    options.settingsPath = value;
    return true;
}

bool readOptics(const std::string& value, RenderOptions& options, std::string& error) {
    if (value != "exact" && value != "defined") {
        error = "--optics needs exact or defined, not " + quotedArgument(value);
        return false;
    }
    // Without the option the field keeps its default of -1, which leaves the choice to the
    // settings.
    options.optics = value == "exact" ? 1 : 0;
    return true;
}

bool readOut(const std::string& value, RenderOptions& options, std::string& error) {
    // An empty path is also how parseRenderArguments recognises a missing --out, so "--out=" is
    // refused here with its own message.
    if (value.empty()) {
        error = "--out needs a file name";
        return false;
    }
    options.outPath = value;
    return true;
}

// The options, each written "--name value" or "--name=value" and given at
// most once; the two without a value end the reading where they stand.
struct OptionRow {
    const char* name;
    ValueReader read;  // nullptr: takes no value
    // Set only in rows whose read is nullptr, and needed there, because the parser writes through
    // it without a check.
    bool RenderOptions::*flag;
};

constexpr OptionRow optionRows[] = {
    {"--size", readSize, nullptr},
    {"--dpi", readDpi, nullptr},
    {"--term", readTerm, nullptr},
    {"--ticks", readTicks, nullptr},
    {"--settings", readSettings, nullptr},
    {"--optics", readOptics, nullptr},
    {"--out", readOut, nullptr},
    {"--help", nullptr, &RenderOptions::help},
    {"--version", nullptr, &RenderOptions::version},
};

constexpr std::size_t optionCount = sizeof optionRows / sizeof optionRows[0];

const OptionRow* findOption(const std::string& name) {
    for (const OptionRow& row : optionRows) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

}  // namespace

bool parseRenderArguments(const std::vector<std::string>& arguments, RenderOptions& options,
                          std::string& error) {
    // One mark per table row, at the row's index, to catch repeats.
    bool given[optionCount] = {};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--name=value" only for a name that starts with two dashes, so that
        // a stray "a=b" stays an unexpected argument.
        const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        // Without an equals sign the count is npos and the name is the whole argument. The split
        // is at the first sign, so "--out=a=b.png" gives the value "a=b.png".
        const std::string name = argument.substr(0, equals);
        const OptionRow* row = findOption(name);
        if (row == nullptr) {
            error = argument.rfind('-', 0) == 0
                        ? "unknown option " + quotedArgument(argument) + " (see --help)"
                        : "unexpected argument " + quotedArgument(argument) + " (see --help)";
            return false;
        }
        if (row->read == nullptr) {
            if (equals != std::string::npos) {
                error = "option " + name + " takes no value (see --help)";
                return false;
            }
            // Returns at once: later arguments go unread and --out isn't required, though an error
            // in an earlier argument has already won.
            options.*(row->flag) = true;
            return true;
        }
        // The row points into optionRows, so the difference is its index; for --term that is 2.
        bool& seen = given[row - optionRows];
        if (seen) {
            error = "option " + name + " is given twice (see --help)";
            return false;
        }
        seen = true;
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as the value even if it starts with a dash, and moving i
            // on keeps the loop from reading it again as an option.
            value = arguments[++i];
        } else {
            error = "option " + name + " needs a value (see --help)";
            return false;
        }
        if (!row->read(value, options, error)) return false;
    }
    // Checked only after the loop, since --out may stand anywhere among the arguments.
    if (options.outPath.empty()) {
        error = "missing --out FILE.png (see --help)";
        return false;
    }
    return true;
}

}  // namespace ondelis
