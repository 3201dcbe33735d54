/*
 * Turns the rows of settingRows into the texts that describe them: usage and help for a command
 * line, an XML settings form, the settings' parts of a man page in roff, and a JSON array. The
 * functions build and return fresh strings and keep no state, so they can be called in any order.
 * The form, the man page and the JSON walk the table in its own order; the first two pass over
 * rows without an option, the JSON over rows without an address. Help and man page share their
 * wording through meaning() and defaultOf(), so a change there shows in both.
 */
#include "settings/setting_forms.h"

#include <cctype>
#include <cstdio>

#include "settings/settings.h"

namespace ondelis {

namespace {

constexpr std::size_t lineWidth = 79;

// A slider cannot leave out its lower end, so a text's slider starts just
// above the 0 that the range leaves out.
constexpr const char* sliderLow = "0.01";

std::string rangeOf(const SettingRow& row) {
    char text[64];
    describeRange(row, text, sizeof text);
    return text;
}

std::string defaultOf(const SettingRow& row) {
    // A text row's default may be as long as a stored text, hence a buffer sized from
    // settingsTextSize.
    char text[settingsTextSize + 16];
    describeDefault(row, text, sizeof text);
    return text;
}

// The format must hold exactly one conversion for a double; snprintf cuts the result to 31
// characters.
std::string number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// What it does and its range, without the default.
std::string meaning(const SettingRow& row) {
    // row.help must not be null, as a string is built from it. The table's one row without help
    // has no option either, so callers test settingHasOption first.
    const bool ranged = row.kind == SettingKind::whole || row.kind == SettingKind::text;
    return std::string(row.help) + (ranged ? ", " + rangeOf(row) : "");
}

// A row that a choice also sets, when it is the one after it.
const SettingRow* oppositeAfter(const SettingRow& row) {
    // Steps to the neighbour by address, so row must be an element of settingRows itself, not a
    // copy. The bounds test comes first because the last row has no neighbour to read.
    const SettingRow* next = &row + 1;
    return next < settingRows + settingRowCount && next->kind == SettingKind::opposite ? next : nullptr;
}

// An option as roff writes it: dashes and hyphens as \-.
std::string roffOption(const std::string& option) {
    std::string text;
    for (const char c : option) text += c == '-' ? "\\-" : std::string(1, c);
    return text;
}

// The marker's own newline goes with it, so text must bring its line ends. Without the marker the
// page stays unchanged.
void replaceLine(std::string& page, const std::string& line, const std::string& text) {
    const std::size_t at = page.find(line + "\n");
    if (at != std::string::npos) page.replace(at, line.size() + 1, text);
}

// The words of text on lines of at most lineWidth bytes, the lines after the
// first indented by indent blanks; each sentence on a line of its own where
// sentenceLines is set, as roff wants it.
std::string wrapped(const std::string& text, std::size_t indent, bool sentenceLines = false) {
    std::string lines;
    // The first line counts as already indented: helpEntry has put the usage and its padding
    // there.
    std::size_t lineLength = indent;
    bool lineEmpty = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - at;
        // lineEmpty is tested first because lines has no last character before the first word. Any
        // word ending in a full stop counts as a sentence's end, abbreviations too.
        const bool sentenceEnded = !lineEmpty && sentenceLines && lines.back() == '.';
        // The 1 is the blank before the word: at length 70 a word of 8 still fits (79), one of 9
        // starts a new line. A word too long for any line is never split but stands on its own
        // line.
        if (!lineEmpty && (sentenceEnded || lineLength + 1 + length > lineWidth)) {
            lines += "\n" + std::string(indent, ' ');
            lineLength = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) lines += ' ', ++lineLength;
        lines += text.substr(at, length);
        lineLength += length;
        lineEmpty = false;
        at = end + 1;
    }
    return lines;
}

}  // namespace

const char* const settingRangesNote =
    "A text is read by the number it begins with. A number outside its range takes the default, with a "
    "warning; the values of a settings file are taken as "
    "the file holds them.";

// row.option must not be null. A flag has its own case because its onWord is null in the table and
// its offWord is a second option, not a value.
std::string settingOptionUsage(const SettingRow& row) {
    const std::string option = std::string("--") + row.option;
    switch (row.kind) {
        case SettingKind::choice:
            return option + " " + row.onWord + "|" + row.offWord;
        case SettingKind::flag:
            return option + ", --" + row.offWord;
        default:
            return option + " " + row.onWord;
    }
}

std::string settingOptionHelp(const SettingRow& row) { return meaning(row) + " (" + defaultOf(row) + ")"; }

std::string helpEntry(const std::string& usage, const std::string& text, std::size_t column) {
    std::string entry = "  " + usage;
    // Keeps at least two blanks between usage and text, and keeps the unsigned subtraction from
    // wrapping. With column 30, a usage of 26 characters gets two blanks; one of 27 sends the text
    // to the next line.
    entry +=
        entry.size() + 2 > column ? "\n" + std::string(column, ' ') : std::string(column - entry.size(), ' ');
    return entry + wrapped(text, column) + "\n";
}

std::string hackSettingsForm() {
    // Labels and words go into the XML attributes unescaped, so those of rows with an option must
    // hold no quotes, ampersands or less-than signs.
    std::string form =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "\n"
        "<screensaver name=\"ondelis\" _label=\"Ondelis\">\n"
        "\n"
        "  <command arg=\"--root\"/>\n";
    // Two-way choices that store their opposite too are a list of both; the
    // numbers follow, then the switches.
    for (const SettingRow& row : settingRows) {
        const SettingRow* opposite = oppositeAfter(row);
        if (!settingHasOption(row) || row.kind != SettingKind::choice || !opposite) continue;
        const std::string option = std::string("--") + row.option;
        form += std::string("\n  <select id=\"") + row.option + "\">\n";
        // The default comes first and has no arg-set, so choosing it adds nothing to the command
        // line. For scale the default is 0: log leads, and linear carries "--scale linear".
        const bool onFirst = row.numberDefault != 0;
        const std::string on = std::string("    <option id=\"") + row.onWord + "\" _label=\"" +
                               row.formLabel + "\"" +
                               (onFirst ? "" : " arg-set=\"" + option + " " + row.onWord + "\"") + "/>\n";
        // The row has only the on label, so the off label comes from the opposite row.
        const std::string off = std::string("    <option id=\"") + row.offWord + "\" _label=\"" +
                                opposite->formLabel + "\"" +
                                (onFirst ? " arg-set=\"" + option + " " + row.offWord + "\"" : "") + "/>\n";
        form += (onFirst ? on + off : off + on) + "  </select>\n";
    }
    for (const SettingRow& row : settingRows) {
        if (!settingHasOption(row)) continue;
        // Ends inside the open type attribute; the widget's name follows, and arg begins with the
        // quote that closes it. The form's reader puts the chosen value in place of the %.
        const std::string head = std::string("\n  <number id=\"") + row.option + "\" type=\"";
        const std::string arg =
            std::string("\" arg=\"--") + row.option + " %\"\n          _label=\"" + row.formLabel;
        if (row.kind == SettingKind::whole) {
            form += head + "spinbutton" + arg + "\"\n          low=\"" + number("%.0f", row.minimum) +
                    "\" high=\"" + number("%.0f", row.maximum) + "\" default=\"" + defaultOf(row) + "\"/>\n";
        } else if (row.kind == SettingKind::text) {
            form += head + "slider" + arg + "\" _low-label=\"" + sliderLow + "\" _high-label=\"" +
                    number("%g", row.maximum) + "\"\n          low=\"" + sliderLow + "\" high=\"" +
                    number("%.1f", row.maximum) + "\" default=\"" + defaultOf(row) + "\"/>\n";
        }
    }
    form += "\n";
    for (const SettingRow& row : settingRows) {
        // A choice with an opposite already has its list above; the same test in both loops keeps
        // it from appearing twice.
        if (!settingHasOption(row) || (row.kind != SettingKind::flag && row.kind != SettingKind::choice) ||
            oppositeAfter(row))
            continue;
        const std::string option = std::string("--") + row.option;
        const bool on = row.numberDefault != 0;
        std::string arg;
        // Names only the departure from the default: captions, on by default, gives
        // arg-unset="--no-captions", and optics, off by default, gives arg-set="--optics exact".
        // The last quote is left open for the line that appends arg.
        if (row.kind == SettingKind::flag)
            arg = on ? "arg-unset=\"--" + std::string(row.offWord) : "arg-set=\"" + option;
        else
            arg =
                (on ? "arg-unset=\"" + option + " " + row.offWord : "arg-set=\"" + option + " " + row.onWord);
        form += std::string("  <boolean id=\"") + row.option + "\" _label=\"" + row.formLabel + "\" " + arg +
                "\"/>\n\n";
    }
    // The frame rate switch has no row in the table, so it is written out here.
    form +=
        "  <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"--fps\"/>\n"
        "\n"
        "  <_description>\n"
        "A screen saver that teaches optics. It steps through the 22 classical\n"
        "wavefront-aberration terms, the circle polynomials on the unit pupil, and\n"
        "for each draws, one line at a time: the wavefront over the pupil in false\n"
        "colour, a through-focus section of the diffraction intensity, and the\n"
        "images in three planes before, at and behind focus, under a caption that\n"
        "names the term and writes out its formula.\n"
        "  </_description>\n"
        "</screensaver>\n";
    return form;
}

std::string manPageWithSettings(const std::string& page) {
    std::string synopsis;
    std::string options;
    for (const SettingRow& row : settingRows) {
        if (!settingHasOption(row)) continue;
        const std::string option = roffOption(std::string("--") + row.option);
        // For scale this gives "The brightness scale of the intensity pictures; log unless given."
        // The cast below is needed because toupper is undefined for negative char values.
        std::string sentence = meaning(row) + "; " + defaultOf(row) + " unless given.";
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        switch (row.kind) {
            case SettingKind::choice:
                synopsis += "[" + option + " " + row.onWord + "|" + row.offWord + "]\n";
                options += ".TP\n.B " + option + " " + row.onWord + "|" + row.offWord + "\n";
                break;
            case SettingKind::flag:
                synopsis += "[" + option + " | " + roffOption(std::string("--") + row.offWord) + "]\n";
                // .B makes the whole line bold, so the comma switches to roman and back.
                options +=
                    ".TP\n.B " + option + "\\fR, \\fB" + roffOption(std::string("--") + row.offWord) + "\n";
                break;
            default:
                synopsis += "[" + option + " \\fI" + row.onWord + "\\fP]\n";
                // .BI sets its arguments in bold and italic by turns and joins them without a
                // space; the quotes keep the blank before the value's name.
                options += ".TP\n.BI " + option + " \" " + row.onWord + "\"\n";
        }
        options += wrapped(sentence, 0, true) + "\n";
    }
    // .PP ends the last option's indented entry, so the note stands as a paragraph about all of
    // them.
    options += ".PP\n" + wrapped(settingRangesNote, 0, true) + "\n";
    std::string text = page;
    replaceLine(text, ".\\\" settings-synopsis", synopsis);
    replaceLine(text, ".\\\" settings-options", options);
    return text;
}

namespace {

// Escapes only quotes and backslashes, so text must hold no control characters, which JSON does
// not allow bare. It must not be null.
std::string jsonText(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') quoted += '\\';
        quoted += *c;
    }
    return quoted + "\"";
}

// These words are part of the JSON's format, so whatever reads it depends on them.
const char* kindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::choice:
            return "choice";
        case SettingKind::flag:
            return "flag";
        case SettingKind::whole:
            return "whole";
        case SettingKind::text:
            return "text";
        default:
            return "opposite";
    }
}

}  // namespace

std::string pageSettingsJson() {
    std::string json = "[";
    for (const SettingRow& row : settingRows) {
        if (!row.address) continue;
        // The opening bracket alone has size 1, so each object but the first gets a comma before
        // it.
        if (json.size() > 1) json += ",";
        json += "{\"key\":" + jsonText(row.key) + ",\"address\":" + jsonText(row.address) +
                ",\"kind\":" + jsonText(kindName(row.kind)) + ",\"label\":" + jsonText(row.pageLabel);
        // A text's default stays a JSON string, so "5.0" keeps its form as typed instead of
        // becoming the number 5.
        if (row.kind == SettingKind::text)
            json += ",\"default\":" + jsonText(row.textDefault);
        else
            json += ",\"default\":" + std::to_string(row.numberDefault);
        if (row.kind == SettingKind::whole)
            json +=
                ",\"minimum\":" + number("%.0f", row.minimum) + ",\"maximum\":" + number("%.0f", row.maximum);
        // Seventeen significant digits let a reader recover the same double. No minimum is given,
        // since a text's range starts above 0.
        if (row.kind == SettingKind::text) json += ",\"maximum\":" + number("%.17g", row.maximum);
        if (row.kind == SettingKind::choice) {
            json += ",\"on\":" + jsonText(row.onWord) + ",\"off\":" + jsonText(row.offWord);
            if (const SettingRow* opposite = oppositeAfter(row))
                json += ",\"offLabel\":" + jsonText(opposite->pageLabel);
            else
                json += ",\"help\":" + jsonText(row.help);
        }
        json += "}";
    }
    return json + "]";
}

}  // namespace ondelis
