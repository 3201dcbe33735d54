#include "host/render/options.h"

#include "animation/layout.h"
#include "optics/terms.h"

namespace ondelis {

namespace {

constexpr std::int64_t maxTicks = INT64_MAX;

bool parseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (!parseCount(text.substr(0, cross), maxRenderSide, w) ||
        !parseCount(text.substr(cross + 1), maxRenderSide, h)) {
        return false;
    }
    if (w < 1 || h < 1) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

}  // namespace

bool parseRenderArguments(const std::vector<std::string>& arguments, RenderOptions& options,
                          std::string& error) {
    bool outGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help") {
            options.help = true;
            return true;
        }
        if (option == "--version") {
            options.version = true;
            return true;
        }
        if (option != "--size" && option != "--term" && option != "--ticks" && option != "--settings" &&
            option != "--optics" && option != "--out" && option != "--dpi") {
            error = option.rfind('-', 0) == 0
                        ? "unknown option " + quotedArgument(option) + " (see --help)"
                        : "unexpected argument " + quotedArgument(option) + " (see --help)";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = "option " + option + " needs a value (see --help)";
            return false;
        }
        const std::string& value = arguments[++i];
        std::int64_t number = 0;
        if (option == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size needs WxH, two whole numbers from 1 to 16384, not " + quotedArgument(value);
                return false;
            }
        } else if (option == "--term") {
            int index = 0;
            if (!termIndexFromText(value.c_str(), index) || value.find('\0') != std::string::npos) {
                error = "--term needs a row index from 0 to 21 or a Z number of the table such as Z4, not " +
                        quotedArgument(value);
                return false;
            }
            options.termGiven = true;
            options.term = index;
        } else if (option == "--dpi") {
            if (!parseCount(value, maximumDpi, number) || number < minimumDpi) {
                error = "--dpi needs a whole number from 48 to 960, not " + quotedArgument(value);
                return false;
            }
            options.dpi = static_cast<std::int32_t>(number);
        } else if (option == "--ticks") {
            if (!parseCount(value, maxTicks, number)) {
                error = "--ticks needs a whole number of 0 or more, not " + quotedArgument(value);
                return false;
            }
            options.ticksGiven = true;
            options.ticks = number;
        } else if (option == "--settings") {
            if (value.empty()) {
                error = "--settings needs a file name";
                return false;
            }
            options.settingsGiven = true;
            options.settingsPath = value;
        } else if (option == "--optics") {
            if (value != "exact" && value != "defined") {
                error = "--optics needs exact or defined, not " + quotedArgument(value);
                return false;
            }
            options.optics = value == "exact" ? 1 : 0;
        } else {
            if (value.empty()) {
                error = "--out needs a file name";
                return false;
            }
            outGiven = true;
            options.outPath = value;
        }
    }
    if (!outGiven) {
        error = "missing --out FILE.png (see --help)";
        return false;
    }
    return true;
}

}  // namespace ondelis
