// ondelis-optics: the intensities behind the pictures. Reads lines of
// "term alpha u v phi" on standard input and answers each with |U|^2 of the
// defined model and of the exact one.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/standard_streams.h"
#include "host/render/optics_grids.h"
#include "optics/exact_point.h"
#include "optics/intensity.h"
#include "optics/terms.h"

namespace ondelis {
namespace {

// Goes in front of each message on stderr and in the --version line; main also hands it to
// fillClosedStandardStreams.
constexpr const char* programName = "ondelis-optics";
constexpr int exitBadInput = 1;  // a line could not be read, or the answers could not be written
constexpr int exitUsage = 2;
// Counts the bytes before the line break, so a line of exactly 1024 bytes plus its break still
// passes. The message in run spells the number out and has to change with it.
constexpr std::size_t maxLineBytes = 1024;

constexpr const char* usageText =
    "Usage: ondelis-optics < LINES\n"
    "Reads lines of five numbers, \"term alpha u v phi\", on standard input and\n"
    "prints for each line the intensity |U|^2 of the defined model, a blank, and\n"
    "|U|^2 of the exact model, each with 17 significant digits.\n"
    "\n"
    "  term   the term of the table: its index 0 to 21, as ondelis-render --term\n"
    "         counts, or its Z number (Z1 to Z37, any case)\n"
    "  alpha  the aberration coefficient, the term's peak phase in radians\n"
    "  u      the defocus coordinate\n"
    "  v      the radial image-plane coordinate, 0 or more\n"
    "  phi    the azimuth in the image plane, in radians\n"
    "\n"
    "The exact values are within 1e-12 of the pupil integral for |alpha| <= 20,\n"
    "|u| <= 10000, v <= 5000 and any phi. A line outside that domain is refused,\n"
    "as is one where the defined model's value overflows.\n"
    "Blank lines are skipped. A line that is not five such numbers, or is refused,\n"
    "gets a one-line error on stderr and no answer; the other lines are still\n"
    "answered, in order.\n"
    "\n"
    "  ondelis-optics image ...    writes a whole focal image as a .npy file\n"
    "  ondelis-optics section ...  writes a through-focus section as a .npy file\n"
    "                              (see their --help: ondelis-optics image --help)\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every line was answered; 1 when a line was bad or refused,\n"
    "or the answers could not be written; 2 for a bad argument.\n";

// The carriage return counts as blank, so lines that end in CR LF parse like the others. The line
// feed is absent because readLine has already taken it off.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated field, or false at the end of the line.
bool nextField(const std::string& line, std::size_t& at, std::string& field) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at >= line.size()) return false;
    // For "Z4 0.5" the first call starts at 0 and stops with at on 2, giving "Z4"; the second
    // skips the blank, starts at 3 and stops at 6, giving "0.5". The caller keeps at between
    // calls.
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    field.assign(line, start, at - start);
    return true;
}

bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text, so "1.5x" fails although strtod reads 1.5
    // from it. The finite test turns away "inf", "nan" and numbers too large for a double, such as
    // 1e999, which strtod returns as infinity.
    return end == text.c_str() + text.size() && !text.empty() && std::isfinite(value);
}

// Reads one line of at most maxLineBytes; false at the end of the input.
// Longer lines are read to their end and marked.
bool readLine(std::FILE* in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    // An int rather than a char, so that EOF stays distinct from a byte of 0xFF.
    int c = 0;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (line.size() < maxLineBytes) {
            line.push_back(static_cast<char>(c));
        } else {
            // The loop goes on to the line break without storing more, so memory stays bounded and
            // the next call starts on the next line instead of in the middle of this one.
            tooLong = true;
        }
    }
    // A last line without a line break still counts as a line. Only an input that ends before its
    // first byte here gives false.
    return any;
}

// Parses "term alpha u v phi"; an empty message for a blank line.
// A field as a message quotes it: at most its first 40 bytes.
std::string quotedField(const std::string& field) { return "\"" + field.substr(0, 40) + "\""; }

// False with an empty error means a blank line, which run skips without counting it as bad. The
// outputs are set only when the whole line is valid, and fields keeps the texts as written so that
// answerLine can quote them.
bool parseLine(const std::string& line, PupilAberration& aberration, double& u, double& v, double& phi,
               std::string fields[6], std::string& error) {
    error.clear();
    // The term is handed on as a C string, which ends at the first zero byte, so whatever follows
    // that byte would go unnoticed.
    if (line.find('\0') != std::string::npos) {
        error = "holds a zero byte";
        return false;
    }
    // There is room for six fields though five are wanted: the sixth shows that a line has too
    // many, without splitting the rest of it.
    std::size_t at = 0;
    int count = 0;
    while (count < 6 && nextField(line, at, fields[count])) ++count;
    if (count == 0) return false;
    if (count != 5) {
        error = count < 5 ? "needs five numbers: term alpha u v phi" : "has more than five numbers";
        return false;
    }
    const std::string& termText = fields[0];
    int term = 0;
    if (!termIndexFromText(termText.c_str(), term)) {
        error = "term must be 0 to 21 or a Z number such as Z4, not " + quotedField(termText);
        return false;
    }
    const char* names[4] = {"alpha", "u", "v", "phi"};
    double values[4];
    for (int i = 0; i < 4; ++i) {
        if (!parseNumber(fields[i + 1], values[i])) {
            error = std::string(names[i]) + " must be a finite number, not " + quotedField(fields[i + 1]);
            return false;
        }
    }
    if (values[2] < 0.0) {
        error = "v must be 0 or more, not " + quotedField(fields[3]);
        return false;
    }
    // The table row supplies n and m, and alpha comes from the line. The index needs no range
    // check here because termIndexFromText has accepted the text.
    aberration = PupilAberration{aberrationTerms[term].n, aberrationTerms[term].m, values[0]};
    u = values[1];
    v = values[2];
    phi = values[3];
    return true;
}

// Prints both models' values for a parsed line, or says why there are none:
// nothing that is not a finite number is ever printed.
bool answerLine(PupilAberration aberration, double u, double v, double phi, const std::string fields[6],
                std::string& error) {
    // Must run before the exact flag is set below, since the same aberration serves both models.
    const double defined = diffractionIntensity(u, v, phi, aberration);
    if (!std::isfinite(defined)) {
        error = "the defined model's value overflows at alpha " + quotedField(fields[1]);
        return false;
    }
    // The aberration was passed by value, so the caller's copy keeps its flag.
    aberration.exact = true;
    double exact = 0.0;
    const ExactPointRefusal refusal = exactPointIntensity(u, v, phi, aberration, exact);
    if (refusal != ExactPointRefusal::none) {
        error = exactPointRefusalText(refusal);
        // Only these three refusals concern a single field, so only they quote one; fields[0] is
        // the term, which puts alpha at 1, u at 2 and v at 3.
        if (refusal == ExactPointRefusal::alpha) error += ", not " + quotedField(fields[1]);
        if (refusal == ExactPointRefusal::u) error += ", not " + quotedField(fields[2]);
        if (refusal == ExactPointRefusal::v) error += ", not " + quotedField(fields[3]);
        return false;
    }
    // Both values are known to exist by now, so a line gets a full pair or nothing. Seventeen
    // significant digits are enough to read back the same double.
    std::printf("%.17g %.17g\n", defined, exact);
    return true;
}

// No control characters in a message.
std::string printable(const std::string& message) {
    std::string out;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would turn
    // into question marks, which would spoil UTF-8 text.
    for (char c : message) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    return out;
}

int run(int argc, char** argv) {
    // Dropping the program name leaves the subcommand's name as argv[0], as runGridCommand
    // expects.
    if (argc > 1 && (std::strcmp(argv[1], "image") == 0 || std::strcmp(argv[1], "section") == 0))
        return runGridCommand(argc - 1, argv + 1);
    if (argc > 1) {
        const std::string option = argv[1];
        if (argc == 2 && (option == "--help" || option == "-h")) {
            std::fputs(usageText, stdout);
            // Output is buffered, so a full disk or similar failure may show only at the flush;
            // the status depends on it.
            return std::fflush(stdout) == 0 ? 0 : exitBadInput;
        }
        if (argc == 2 && option == "--version") {
            std::printf("%s %s\n", programName, ONDELIS_VERSION);
            return std::fflush(stdout) == 0 ? 0 : exitBadInput;
        }
        std::fprintf(stderr, "%s: %s %s (see --help)\n", programName,
                     option.rfind('-', 0) == 0 ? "unknown option" : "unexpected argument",
                     printable(option.substr(0, 40)).c_str());
        return exitUsage;
    }
    std::string line;
    std::string fields[6];
    bool tooLong = false;
    bool bad = false;
    std::string error;
    // Blank, refused and overlong lines are counted too, so the number in a message matches the
    // line in the input.
    for (unsigned long number = 1; readLine(stdin, line, tooLong); ++number) {
        PupilAberration aberration;
        double u = 0.0;
        double v = 0.0;
        double phi = 0.0;
        if (tooLong) {
            error = "is longer than 1024 bytes";
        } else if (parseLine(line, aberration, u, v, phi, fields, error) &&
                   answerLine(aberration, u, v, phi, fields, error)) {
            continue;
        }
        // parseLine clears error on entry, so a message from an earlier line can't make a blank
        // one look bad.
        if (error.empty()) continue;  // a blank line
        bad = true;
        // Sends out the answers so far first, so that they and the message keep the order of the
        // lines when both streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: line %lu: %s\n", programName, number, printable(error).c_str());
    }
    // readLine returns false for a read error as for the end of the input; only the stream's error
    // flag tells them apart.
    if (std::ferror(stdin)) {
        std::fprintf(stderr, "%s: cannot read standard input: %s\n", programName, std::strerror(errno));
        bad = true;
    }
    // The flag also catches a write that failed earlier in the run, which the last flush alone
    // might not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write the answers: %s\n", programName, std::strerror(errno));
        return exitBadInput;
    }
    return bad ? exitBadInput : 0;
}

}  // namespace
}  // namespace ondelis

int main(int argc, char** argv) {
    // Comes before anything reads or writes the standard streams; if it fails, no input is read
    // and the status is 1.
    if (!ondelis::fillClosedStandardStreams(ondelis::programName)) return ondelis::exitBadInput;
    return ondelis::run(argc, argv);
}
