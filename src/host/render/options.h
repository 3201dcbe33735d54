#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/layout.h"
#include "host/common/arguments.h"

namespace ondelis {

// The renderer's command line, checked but not yet acted on.
struct RenderOptions {
    std::int32_t width = 1024;
    std::int32_t height = 768;
    std::int32_t dpi = 96;  // the display's resolution, which sizes the captions
    bool termGiven = false;
    std::int32_t term = 0;
    bool ticksGiven = false;
    std::int64_t ticks = 0;
    bool settingsGiven = false;
    std::string settingsPath;
    std::int32_t optics = -1;  // 1 exact, 0 defined; -1 as the settings say
    std::string outPath;
    bool help = false;
    bool version = false;
};

constexpr std::int64_t maxRenderSide = maxSurfaceSide;

// The arguments after the program name. False with a one-line message in
// error (no program name, no line break) when they are not a valid command
// line; touches no file.
bool parseRenderArguments(const std::vector<std::string>& arguments, RenderOptions& options,
                          std::string& error);

}  // namespace ondelis
