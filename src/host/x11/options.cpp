#include "host/x11/options.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "animation/layout.h"
#include "optics/terms.h"
#include "settings/ini_profile.h"
#include "settings/setting_forms.h"

namespace ondelis {

namespace {

constexpr std::int64_t maxSide = maxSurfaceSide;

std::string quoted(const std::string& text) { return quotedArgument(text); }

// A signed whole number in decimal, of any size: one beyond the 32 bits is
// as far outside the enlarge factor's range as any other.
bool parseWholeNumber(const std::string& text, double& value) {
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start == text.size()) return false;
    double magnitude = 0.0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10.0 + (text[i] - '0');
    }
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

// WxH, optionally followed by a position, which a window of its own leaves to
// the window manager.
bool parseGeometry(const std::string& text, std::int32_t& width, std::int32_t& height) {
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) return false;
    const std::size_t position = text.find_first_of("+-", cross);
    const std::string sizePart =
        text.substr(cross + 1, position == std::string::npos ? std::string::npos : position - cross - 1);
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (!parseCount(text.substr(0, cross), maxSide, w) || !parseCount(sizePart, maxSide, h)) return false;
    if (w < 1 || h < 1) return false;
    if (position != std::string::npos) {
        // [+-]X[+-]Y
        std::size_t i = position;
        for (int coordinate = 0; coordinate < 2; ++coordinate) {
            if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
            const std::size_t digits = text.find_first_of("+-", i + 1);
            std::int64_t ignored = 0;
            if (!parseCount(
                    text.substr(i + 1, digits == std::string::npos ? std::string::npos : digits - i - 1),
                    maxSide, ignored)) {
                return false;
            }
            i = digits == std::string::npos ? text.size() : digits;
        }
        if (i != text.size()) return false;
    }
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

bool copySettingText(const std::string& value, char (&target)[settingsTextSize]) {
    if (value.size() >= settingsTextSize || value.find('\0') != std::string::npos) return false;
    std::memcpy(target, value.c_str(), value.size() + 1);
    return true;
}

}  // namespace

bool parseWindowId(const std::string& text, std::uint32_t& id) {
    std::int64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 10) return false;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
    } else if (!parseCount(text, 0xFFFFFFFFLL, value)) {
        return false;
    }
    if (value == 0) return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

namespace {

// Where the help text puts what an option does.
constexpr std::size_t helpColumn = 26;

using OptionAction = bool (*)(HackOptions& options, const std::string& argument, const std::string& value,
                              std::string& error);

// The hack's own options; the settings' follow the table of settings, where
// the row without a name stands.
struct HackOptionRow {
    const char* name;   // without dashes; none: the settings' options
    const char* dash;   // as the help text writes it
    const char* value;  // the value's name in help; none: it takes no value
    const char* help;
    OptionAction apply;
};

bool setTarget(HackOptions& options, HackTarget target) {
    // A window id wins over -root and -window wherever it stands.
    if (options.target != HackTarget::windowId) options.target = target;
    return true;
}

const HackOptionRow hackOptionRows[] = {
    {"window", "-", nullptr,
     "a window of its own titled \"Ondelis\" (the default); q, Escape, Ctrl-C or the window's close button "
     "end it",
     [](HackOptions& options, const std::string&, const std::string&, std::string&) {
         return setTarget(options, HackTarget::ownWindow);
     }},
    {"geometry", "-", "WxH", "the size of that window (default 1024x768)",
     [](HackOptions& options, const std::string& argument, const std::string& value, std::string& error) {
         if (parseGeometry(value, options.width, options.height)) return true;
         error = argument + " needs WxH, two whole numbers from 1 to " + std::to_string(maxSide) + ", not " +
                 quoted(value);
         return false;
     }},
    {"root", "-", nullptr,
     "the window in $XSCREENSAVER_WINDOW (hex with 0x, or decimal), else the virtual root, else the root "
     "window",
     [](HackOptions& options, const std::string&, const std::string&, std::string&) {
         return setTarget(options, HackTarget::root);
     }},
    {"window-id", "-", "ID", "an existing window (hex with 0x, or decimal); wins over -root",
     [](HackOptions& options, const std::string& argument, const std::string& value, std::string& error) {
         if (!parseWindowId(value, options.windowId)) {
             error = argument + " needs a window id, hex with 0x or decimal, not " + quoted(value);
             return false;
         }
         options.target = HackTarget::windowId;
         return true;
     }},
    {"display", "-", "NAME", "the X display (default $DISPLAY)",
     [](HackOptions& options, const std::string&, const std::string& value, std::string&) {
         options.displayGiven = true;
         options.display = value;
         return true;
     }},
    {"fps", "-", nullptr,
     "show the ticks per second in the corner that the pictures leave black (updated each second), and "
     "report "
     "them on stderr when it ends; both count only the time the ticks ran",
     [](HackOptions& options, const std::string&, const std::string&, std::string&) {
         options.fps = true;
         return true;
     }},
    {"settings", "--", "FILE",
     "read the settings from section [ScreenSaver.Ondelis] of an INI file; options after it win",
     [](HackOptions& options, const std::string&, const std::string& value, std::string& error) {
         std::string text;
         if (!readSettingsFile(value, text, error)) return false;
         IniText profile(std::move(text));
         loadSettings(options.settings, profile, defaultSettingsSection);
         return true;
     }},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"term", "--", "K",
     "the first term, a row index 0 to 21 or its Z number such as Z4 (the list below; default: chosen at "
     "random)",
     [](HackOptions& options, const std::string& argument, const std::string& value, std::string& error) {
         int term = 0;
         if (!termIndexFromText(value.c_str(), term)) {
             error = argument +
                     " needs a row index from 0 to 21 or a Z number of the table such as Z4, not " +
                     quoted(value);
             return false;
         }
         options.termGiven = true;
         options.term = term;
         return true;
     }},
    {"ticks", "--", "N", "stop drawing after N ticks of 10 ms and keep the picture",
     [](HackOptions& options, const std::string& argument, const std::string& value, std::string& error) {
         if (!parseCount(value, INT64_MAX, options.ticks)) {
             error = argument + " needs a whole number of 0 or more, not " + quoted(value);
             return false;
         }
         options.ticksGiven = true;
         return true;
     }},
    {"help", "--", nullptr, "show this help and exit",
     [](HackOptions& options, const std::string&, const std::string&, std::string&) {
         options.help = true;
         return true;
     }},
    {"version", "--", nullptr, "show the version and exit",
     [](HackOptions& options, const std::string&, const std::string&, std::string&) {
         options.version = true;
         return true;
     }},
};

const HackOptionRow* hackOption(const std::string& name) {
    for (const HackOptionRow& row : hackOptionRows) {
        if (row.name && name == row.name) return &row;
    }
    return nullptr;
}

// A setting's option and its value, by the row's rule for typed values.
bool applySetting(HackOptions& options, const SettingRow& row, const std::string& name,
                  const std::string& argument, const std::string& value, std::string& error) {
    SaverSettings& settings = options.settings;
    switch (row.kind) {
        case SettingKind::flag:
            setTypedOn(settings, row, name == row.option);
            return true;
        case SettingKind::choice:
            if (value != row.onWord && value != row.offWord) {
                error = argument + " needs " + row.onWord + " or " + row.offWord + ", not " + quoted(value);
                return false;
            }
            setTypedOn(settings, row, value == row.onWord);
            return true;
        case SettingKind::whole: {
            double typed = 0.0;
            if (!parseWholeNumber(value, typed)) {
                error = argument + " needs a whole number, not " + quoted(value);
                return false;
            }
            if (!setTypedWhole(settings, row, typed)) {
                char range[64];
                describeRange(row, range, sizeof range);
                options.warnings.push_back(argument + " " + quoted(value) + " is not " + range + "; using " +
                                           std::to_string(settings.*row.number));
            }
            return true;
        }
        default: {
            char(&text)[settingsTextSize] = settings.*row.text;
            if (!copySettingText(value, text)) {
                error =
                    argument + " takes at most " + std::to_string(settingsTextSize - 1) + " bytes of text";
                return false;
            }
            if (!setTypedText(settings, row, text)) {
                char range[64];
                describeRange(row, range, sizeof range);
                options.warnings.push_back(argument + " " + quoted(value) + " is not " + range + "; using " +
                                           text);
            }
            return true;
        }
    }
}

}  // namespace

std::string hackUsageText() {
    std::string text =
        "Usage: ondelis [OPTION]...\n"
        "Ondelis, a screen saver that teaches optics, as a hack of the X screen saver.\n"
        "Every option may be written with one dash or two.\n"
        "\n"
        "Where it draws:\n";
    for (const HackOptionRow& row : hackOptionRows) {
        if (!row.name) {
            for (const SettingRow& setting : settingRows) {
                if (settingHasOption(setting))
                    text += helpEntry(settingOptionUsage(setting), settingOptionHelp(setting), helpColumn);
            }
            text += helpEntry("", settingRangesNote, helpColumn) + "\n";
            continue;
        }
        if (std::strcmp(row.name, "settings") == 0) text += "\nThe saver's settings:\n";
        const std::string usage =
            std::string(row.dash) + row.name + (row.value ? std::string(" ") + row.value : "");
        text += helpEntry(usage, row.help, helpColumn);
    }
    return text +
           "\n"
           "Exit status: 0 when ended by a key, the close button, SIGTERM or SIGINT, or\n"
           "when its window is destroyed; 2 for a bad option, a display that cannot be\n"
           "opened or a window id that names no window; 1 when the display or the window\n"
           "fails while it runs, or the window's visual cannot be drawn.\n";
}

bool parseHackOptions(int argc, char** argv, HackOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // One dash or two, as X programs and GNU programs write them.
        const std::size_t dashes = argument.rfind("--", 0) == 0 ? 2 : argument.rfind('-', 0) == 0 ? 1 : 0;
        const std::string name = argument.substr(dashes);
        const HackOptionRow* own = dashes > 0 ? hackOption(name) : nullptr;
        const SettingRow* setting = dashes > 0 && !own ? settingByOption(name.c_str()) : nullptr;
        if (!own && !setting) {
            error = dashes > 0 ? "unknown option " + quoted(argument) + " (see --help)"
                               : "unexpected argument " + quoted(argument) + " (see --help)";
            return false;
        }
        const bool takesValue = own ? own->value != nullptr : setting->kind != SettingKind::flag;
        std::string value;
        if (takesValue) {
            if (i + 1 >= argc) {
                error = "option " + argument + " needs a value (see --help)";
                return false;
            }
            value = argv[++i];
        }
        if (own ? !own->apply(options, argument, value, error)
                : !applySetting(options, *setting, name, argument, value, error))
            return false;
        if (options.help || options.version) return true;
    }
    return true;
}

}  // namespace ondelis
