#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/arguments.h"
#include "settings/settings.h"

namespace ondelis {

// Where the hack draws.
enum class HackTarget {
    ownWindow,  // a top-level window of its own
    root,       // XSCREENSAVER_WINDOW, else the virtual root, else the root
    windowId,   // an existing window named on the command line
};

struct HackOptions {
    HackTarget target = HackTarget::ownWindow;
    std::uint32_t windowId = 0;
    bool displayGiven = false;
    std::string display;
    std::int32_t width = 1024;  // of the own window
    std::int32_t height = 768;
    bool fps = false;
    bool help = false;
    bool version = false;
    SaverSettings settings;
    bool termGiven = false;
    std::int32_t term = 0;
    bool ticksGiven = false;
    std::int64_t ticks = 0;
    // Values outside their ranges, each replaced by its default.
    std::vector<std::string> warnings;
};

// Reads the command line into options, in order, so that a setting given
// after --settings wins over the file's. Every option takes one or two
// leading dashes. False, with a one-line message, for anything it does not
// accept; the settings file is read here, and a file that cannot be read is
// such an error.
bool parseHackOptions(int argc, char** argv, HackOptions& options, std::string& error);

// A window id as X tools write it: hex with 0x, or decimal; never 0.
bool parseWindowId(const std::string& text, std::uint32_t& id);

// The --help text, options and settings as the tables give them.
std::string hackUsageText();

}  // namespace ondelis
