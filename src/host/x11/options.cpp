/*
 * Turns the command line into a HackOptions, one argument at a time from left to right. Each
 * argument is reduced to its one-dash name and looked up in two tables, which decide whether the
 * next argument is consumed as its value. Small parsers then check that value and write their
 * result only when it is good. A value of the wrong form ends the parse with a message, while a
 * number merely out of range is replaced and noted in the warnings. Since settings options and the
 * settings file write to the same structure, the later one wins.
 */
#include "host/x11/options.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "optics/terms.h"
#include "settings/ini_profile.h"

namespace ondelis {

const char* const hackUsageText =
    "Usage: ondelis [OPTION]...\n"
    "Ondelis, a screen saver that teaches optics, as a hack of the X screen saver.\n"
    "Every option may be written with one dash or two.\n"
    "\n"
    "Where it draws:\n"
    "  -window          a window of its own titled \"Ondelis\" (the default); q, Escape,\n"
    "                   Ctrl-C or the window's close button end it\n"
    "  -geometry WxH    the size of that window (default 1024x768)\n"
    "  -root            the window in $XSCREENSAVER_WINDOW (hex with 0x, or decimal),\n"
    "                   else the virtual root, else the root window\n"
    "  -window-id ID    an existing window (hex with 0x, or decimal); wins over -root\n"
    "  -display NAME    the X display (default $DISPLAY)\n"
    "  -fps             show the ticks per second in the corner that the pictures\n"
    "                   leave black (updated each second), and report them on\n"
    "                   stderr when it ends; both count only the time the ticks ran\n"
    "\n"
    "The saver's settings:\n"
    "  --settings FILE  read them from section [ScreenSaver.Ondelis] of an INI file;\n"
    "                   options after it win\n"
    "  --scale linear|log      brightness scale of the intensity pictures (log)\n"
    "  --enlarge N             brightness gain in tenths, 1 or more (10)\n"
    "  --captions, --no-captions   captions, legend, guides and marks (on)\n"
    "  --defocus TEXT          defocus of the outer focal-plane images, above 0\n"
    "                          and at most 20 (5.0)\n"
    "  --aberration TEXT       the term's coefficient, shown as typed, above 0\n"
    "                          and at most 2 (2.0)\n"
    "                   a number outside its range takes the default, with a\n"
    "                   warning; the settings file's values are taken as they are\n"
    "  --optics exact|defined  the exact diffraction integral, or the saver's\n"
    "                          defined approximation (defined)\n"
    "\n"
    "  --term K         the first term, a row index 0 to 21 or its Z number such as\n"
    "                   Z4 (the list below; default: chosen at random)\n"
    "  --ticks N        stop drawing after N ticks of 10 ms and keep the picture\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when ended by a key, the close button, SIGTERM or SIGINT, or\n"
    "when its window is destroyed; 2 for a bad option, a display that cannot be\n"
    "opened or a window id that names no window; 1 when the display or the window\n"
    "fails while it runs, or the window's visual cannot be drawn.\n";

namespace {

// Bounds each side of the window, and also the digits of a position in -geometry. The error text
// for -geometry repeats the number, so the two must change together.
constexpr std::int64_t maxSide = 16384;

std::string quoted(const std::string& text) { return quotedArgument(text); }

// A signed whole number in decimal, of any size: one beyond the 32 bits is
// as far outside the enlarge factor's range as any other.
bool parseWholeNumber(const std::string& text, double& value) {
    // A sign is skipped only when there is a first character to look at. Empty text and a lone
    // sign both end up with start equal to the size and are refused, which also makes the later
    // read of text[0] valid.
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (start == text.size()) return false;
    double magnitude = 0.0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Summed as a double, so a very long run of digits loses precision or becomes infinite
        // instead of overflowing an integer. "-12" goes 1, then 12, and gets its sign at the end.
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
    // For "800x600+10-20" the cross is at 3 and the position starts at 7, so the size part is the
    // three characters "600".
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
        // A position must have exactly two signed parts. In "800x600+10-20" the first turn reads
        // "10" and moves i from 7 to 10, the second reads "20" and moves i to the end, 13. With
        // only "+10" the second turn finds nothing left and refuses; a third part leaves i short
        // of the end and is refused after the loop.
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
    // Written only after the whole text has passed, so a refused geometry leaves the caller's size
    // as it was.
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

// The size must stay below settingsTextSize because the copy includes the terminating zero. A zero
// byte inside the value is refused, as anything reading the field as a C string would stop there.
// On failure the target is untouched.
bool copySettingText(const std::string& value, char (&target)[settingsTextSize]) {
    if (value.size() >= settingsTextSize || value.find('\0') != std::string::npos) return false;
    std::memcpy(target, value.c_str(), value.size() + 1);
    return true;
}

// Names in their one-dash form. A name listed here makes parseHackOptions consume the next
// argument, and one without a branch of its own there would fall into the last branch and be read
// as a tick count.
const char* const optionsWithValue[] = {"-window-id", "-display", "-geometry", "-settings",
                                        "-scale",     "-enlarge", "-defocus",  "-aberration",
                                        "-term",      "-ticks",   "-optics"};
// Options that stand alone. Here too the last branch in parseHackOptions takes what is left, which
// is -no-captions, so a new flag needs its own branch before it.
const char* const flagOptions[] = {"-root",    "-window",   "-fps",        "-help",
                                   "-version", "-captions", "-no-captions"};

bool isOneOf(const std::string& name, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (name == names[i]) return true;
    }
    return false;
}

}  // namespace

bool parseWindowId(const std::string& text, std::uint32_t& id) {
    std::int64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Ten characters are the prefix and eight hex digits, at most 0xFFFFFFFF. The limit keeps
        // the sum below from overflowing and the final cast from losing bits; it counts leading
        // zeros too.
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
            // Each digit shifts the earlier ones up by one hex place: "0x1a" gives 1, then 1 * 16
            // + 10 = 26.
            value = value * 16 + digit;
        }
    } else if (!parseCount(text, 0xFFFFFFFFLL, value)) {
        return false;
    }
    // Zero is refused in both notations, and id is written only on success, so a failed parse
    // leaves the caller's value alone.
    if (value == 0) return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

// Options are applied as they are read, so after a false return those before the bad argument have
// already changed options.
bool parseHackOptions(int argc, char** argv, HackOptions& options, std::string& error) {
    // Lets -window-id win in either order: once it is set, a later -root or -window no longer
    // changes the target, and an earlier one is simply overwritten.
    bool windowIdGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // One dash or two, as X programs and GNU programs write them.
        std::string name = argument.rfind("--", 0) == 0 ? argument.substr(1) : argument;
        const bool takesValue = isOneOf(name, optionsWithValue, std::size(optionsWithValue));
        if (!takesValue && !isOneOf(name, flagOptions, std::size(flagOptions))) {
            error = argument.rfind('-', 0) == 0 ? "unknown option " + quoted(argument) + " (see --help)"
                                                : "unexpected argument " + quoted(argument) + " (see --help)";
            return false;
        }
        // Help and version end the parse with success, so arguments after them are not looked at.
        // "--help --bogus" shows the help, but "--bogus --help" fails on the first argument.
        if (name == "-help") {
            options.help = true;
            return true;
        }
        if (name == "-version") {
            options.version = true;
            return true;
        }
        if (!takesValue) {
            if (name == "-root") {
                if (!windowIdGiven) options.target = HackTarget::root;
            } else if (name == "-window") {
                if (!windowIdGiven) options.target = HackTarget::ownWindow;
            } else if (name == "-fps") {
                options.fps = true;
            } else if (name == "-captions") {
                options.settings.displayIllustration = 1;
            } else {
                options.settings.displayIllustration = 0;
            }
            continue;
        }
        if (i + 1 >= argc) {
            error = "option " + argument + " needs a value (see --help)";
            return false;
        }
        // The next argument is taken whatever it looks like, so "-display -root" names a display
        // "-root" and does not select the root window. Advancing i keeps the loop from reading the
        // value again as an option.
        const std::string value = argv[++i];
        std::int64_t number = 0;
        if (name == "-window-id") {
            if (!parseWindowId(value, options.windowId)) {
                error = argument + " needs a window id, hex with 0x or decimal, not " + quoted(value);
                return false;
            }
            windowIdGiven = true;
            options.target = HackTarget::windowId;
        } else if (name == "-display") {
            options.displayGiven = true;
            options.display = value;
        } else if (name == "-geometry") {
            if (!parseGeometry(value, options.width, options.height)) {
                error = argument + " needs WxH, two whole numbers from 1 to 16384, not " + quoted(value);
                return false;
            }
        } else if (name == "-settings") {
            std::string text;
            // The reader fills in the error message itself, so it is passed on unchanged.
            if (!readSettingsFile(value, text, error)) return false;
            IniText profile(std::move(text));
            loadSettings(options.settings, profile, defaultSettingsSection);
        } else if (name == "-scale") {
            if (value != "linear" && value != "log") {
                error = argument + " needs linear or log, not " + quoted(value);
                return false;
            }
            setLinearScale(options.settings, value == "linear");
        } else if (name == "-enlarge") {
            double typed = 0.0;
            if (!parseWholeNumber(value, typed)) {
                error = argument + " needs a whole number, not " + quoted(value);
                return false;
            }
            options.settings.enlargeFactor = typedEnlargeFactor(typed);
            // The factor that came back is compared with the number typed; any difference means it
            // was replaced. This is only a warning, and the parse goes on with the replacement.
            if (options.settings.enlargeFactor != typed) {
                options.warnings.push_back(argument + " " + quoted(value) + " is not from " +
                                           std::to_string(enlargeFactorMinimum) + " to " +
                                           std::to_string(enlargeFactorMaximum) + "; using " +
                                           std::to_string(options.settings.enlargeFactor));
            }
        } else if (name == "-defocus" || name == "-aberration") {
            const bool defocus = name == "-defocus";
            // A reference to the array itself, not a pointer, so that copySettingText can check
            // its size and the chosen settings field is written in place.
            char(&text)[settingsTextSize] =
                defocus ? options.settings.defocusText : options.settings.aberrationText;
            if (!copySettingText(value, text)) {
                error = argument + " takes at most 127 bytes of text";
                return false;
            }
            if (defocus) {
                setTypedDefocus(options.settings, text);
            } else {
                setTypedAberration(options.settings, text);
            }
            // The field is read again after the setter has run. If it no longer matches what was
            // typed, the value was not accepted, and the field now holds the text to report as
            // used.
            if (value != text) {
                char limit[32];
                // %g drops trailing zeros, so a limit of 20 reads "20", where std::to_string would
                // give "20.000000".
                std::snprintf(limit, sizeof limit, "%g", defocus ? defocusMaximum : aberrationMaximum);
                options.warnings.push_back(argument + " " + quoted(value) + " is not above 0 and at most " +
                                           limit + "; using " + text);
            }
        } else if (name == "-optics") {
            if (value != "exact" && value != "defined") {
                error = argument + " needs exact or defined, not " + quoted(value);
                return false;
            }
            options.settings.exactOptics = value == "exact" ? 1 : 0;
        } else if (name == "-term") {
            int index = 0;
            if (!termIndexFromText(value.c_str(), index)) {
                error = argument +
                        " needs a row index from 0 to 21 or a Z number of the table such as Z4, not " +
                        quoted(value);
                return false;
            }
            options.termGiven = true;
            options.term = index;
        } else {
            // Only -ticks is left here. Zero is a valid count, and ticksGiven is what tells it
            // apart from the default of 0 when the option is absent.
            if (!parseCount(value, INT64_MAX, number)) {
                error = argument + " needs a whole number of 0 or more, not " + quoted(value);
                return false;
            }
            options.ticksGiven = true;
            options.ticks = number;
        }
    }
    return true;
}

}  // namespace ondelis
