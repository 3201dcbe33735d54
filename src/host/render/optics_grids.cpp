// ondelis-optics image and section: whole pictures of |U|^2 on the grids of
// optics/grid_pictures.h, written as NumPy .npy files through a hidden file
// that replaces the output once it is complete.

#include "host/render/optics_grids.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "host/common/arguments.h"
#include "host/render/output_file.h"
#include "optics/grid_pictures.h"
#include "optics/terms.h"

namespace ondelis {

namespace {

constexpr const char* programName = "ondelis-optics";
constexpr int exitFailure = 1;
// Also returned for an output path that openOutput refuses. exitFailure is left for what goes
// wrong later, running out of memory or a failed write, and for help text that cannot be flushed.
constexpr int exitUsage = 2;

// Filled by position, so the order must follow GridParameterNames. The same names go to the
// whole-request checks, so that their messages can speak of options.
constexpr GridParameterNames optionNames{"--term",   "--alpha", "--u",        "--pixels",
                                         "--extent", "--size",  "--u-extent", "--v-extent"};

// By these formulas N = 4 and V = 2 put the columns at x = -1.5, -0.5, 0.5 and 1.5: pixel centres,
// never the edge itself. The extent's limit keeps v below 5000 even in the corners, as 3535 x
// sqrt(2) is about 4999.2.
constexpr const char* imageUsage =
    "Usage: ondelis-optics image --term K --alpha A --u U --pixels N --extent V\n"
    "                            [--model exact|defined] --out FILE.npy\n"
    "Writes the N x N focal-plane image |U|^2 at defocus u as a NumPy .npy file of\n"
    "float64, row-major. Pixel (i, j), row i downward and column j to the right,\n"
    "lies at x = V (2j + 1 - N) / N, y = V (2i + 1 - N) / N, where\n"
    "v = hypot(x, y) and phi = atan2(x, y); each value is the one the point tool\n"
    "gives for \"K A U v phi\" in that model.\n"
    "\n"
    "  --term K    the term: its row 0 to 21, or its Z number such as Z4\n"
    "  --alpha A   the aberration coefficient, -20 to 20\n"
    "  --u U       the defocus, -10000 to 10000\n"
    "  --pixels N  the image's side, 1 to 8192, at most 4096 x 4096 pixels in all\n"
    "  --extent V  half the image's side in v, more than 0 and at most 3535\n"
    "  --model M   exact (the default) or defined\n"
    "  --out FILE  the .npy file to write\n"
    "Options take their value as the next argument or after '='.\n"
    "\n"
    "Exit status: 0 when the file was written; 1 when it could not be; 2 for a\n"
    "bad argument, when nothing is written.\n";

// With H = 3 and V = 3 the rows lie at y = -2, 0 and 2, so an odd H has a row on the axis and an
// even H has none.
constexpr const char* sectionUsage =
    "Usage: ondelis-optics section --term K --alpha A --size WxH --u-extent U\n"
    "                              --v-extent V [--model exact|defined] --out FILE.npy\n"
    "Writes the through-focus section |U|^2 as a NumPy .npy file of float64 with H\n"
    "rows and W columns, row-major. Column j lies at u = U (2j + 1 - W) / W and\n"
    "row i, downward, at y = V (2i + 1 - H) / H on the focal image's vertical axis:\n"
    "v = |y| and phi = atan2(0, y), pi above the centre and 0 below it. Each value\n"
    "is the one the point tool gives for \"K A u v phi\" in that model.\n"
    "\n"
    "  --term K        the term: its row 0 to 21, or its Z number such as Z4\n"
    "  --alpha A       the aberration coefficient, -20 to 20\n"
    "  --size WxH      columns and rows, each 1 to 8192, at most 4096 x 4096 pixels in all\n"
    "  --u-extent U    half the section's width in u, more than 0 and at most 10000\n"
    "  --v-extent V    half the section's height in v, more than 0 and at most 5000\n"
    "  --model M       exact (the default) or defined\n"
    "  --out FILE      the .npy file to write\n"
    "Options take their value as the next argument or after '='.\n"
    "\n"
    "Exit status: 0 when the file was written; 1 when it could not be; 2 for a\n"
    "bad argument, when nothing is written.\n";

// A long picture's progress on a terminal, once it has taken a second: one
// line rewritten in place at most four times a second.
class GridProgressLine {
public:
    // Keeps the pointer, not a copy, so the command's text must outlive this object. last_ is set
    // from start_, which works because start_ is declared first.
    explicit GridProgressLine(const char* command)
        : command_(command), start_(Clock::now()), last_(start_), terminal_(isatty(STDERR_FILENO) == 1) {}

    void update(std::int32_t done, std::int32_t total) {
        if (!terminal_) return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1)) return;
        // The last report skips the 250 ms limit, so a line that is shown at all ends at 100%.
        if (shown_ && now - last_ < std::chrono::milliseconds(250) && done < total) return;
        last_ = now;
        // done is widened first, so that the product with 100 cannot overflow 32 bits.
        std::fprintf(stderr, "\r%s %s: %3d%%", programName, command_,
                     static_cast<int>(std::int64_t{done} * 100 / total));
        std::fflush(stderr);
        shown_ = true;
    }

    void finish() {
        // The rewritten line has no newline of its own; this one lets whatever is printed next
        // start on a fresh line.
        if (shown_) std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    const char* command_;
    Clock::time_point start_;
    Clock::time_point last_;
    bool terminal_;
    bool shown_ = false;
};

// The options' raw text, converted only after the whole command line has been parsed. An empty
// string may mean an option not given or one given an empty value; parseArguments tells them apart
// by its own set of names.
struct GridArguments {
    std::string term, alpha, u, pixels, extent, size, uExtent, vExtent, out;
    std::string model = "exact";
    bool help = false;
};

// The option's slot for this subcommand, or null.
std::string* slotOf(GridArguments& arguments, bool image, const std::string& name) {
    if (name == "--term") return &arguments.term;
    if (name == "--alpha") return &arguments.alpha;
    if (name == "--model") return &arguments.model;
    if (name == "--out") return &arguments.out;
    // An option of the other subcommand falls through to null, so "image --size 4x4" is reported
    // as an unknown option.
    if (image && name == "--u") return &arguments.u;
    if (image && name == "--pixels") return &arguments.pixels;
    if (image && name == "--extent") return &arguments.extent;
    if (!image && name == "--size") return &arguments.size;
    if (!image && name == "--u-extent") return &arguments.uExtent;
    if (!image && name == "--v-extent") return &arguments.vExtent;
    return nullptr;
}

// Starts at 1 because argv[0] is the subcommand. Help returns true at once, before the required
// options are checked, so the caller must look at arguments.help before it reads any value.
bool parseArguments(int argc, char** argv, bool image, GridArguments& arguments, std::string& error) {
    std::set<std::string> given;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--help" || argument == "-h") {
            arguments.help = true;
            return true;
        }
        const std::size_t equals = argument.find('=');
        // Cut at the first '=', so "--out=a=b.npy" names --out with the value "a=b.npy". Without
        // an '=' equals is npos and substr keeps the whole argument.
        const std::string name = argument.rfind("--", 0) == 0 ? argument.substr(0, equals) : argument;
        std::string* slot = slotOf(arguments, image, name);
        if (slot == nullptr) {
            error = std::string(argument.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") +
                    quotedArgument(name.substr(0, 40));
            return false;
        }
        // The set holds names without their values, so "--u 1 --u=2" counts as a repeat.
        if (!given.insert(name).second) {
            error = name + " is given twice";
            return false;
        }
        // The next argument is taken whatever it looks like. That lets "--alpha -3" work, and it
        // also makes "--alpha --help" give --alpha the text "--help" rather than show the help.
        if (equals != std::string::npos) {
            *slot = argument.substr(equals + 1);
        } else if (k + 1 < argc) {
            *slot = argv[++k];
        } else {
            error = name + " needs a value";
            return false;
        }
    }
    // --model is in neither list because GridArguments already holds its default.
    const char* required[] = {"--term", "--alpha", "--u", "--pixels", "--extent", "--out"};
    const char* requiredSection[] = {"--term", "--alpha", "--size", "--u-extent", "--v-extent", "--out"};
    for (const char* name : image ? required : requiredSection) {
        // Tests presence only: "--out=" passes here and is refused in runGridCommand, while an
        // empty number is refused by its reader.
        if (given.count(name) == 0) {
            error = std::string("needs ") + name;
            return false;
        }
    }
    return true;
}

// The problem must be worded to follow the option's name, as in "--model must be exact or defined,
// not" and then the quoted text, cut to 40 characters.
std::string wrong(const char* name, const std::string& problem, const std::string& text) {
    return std::string(name) + " " + problem + ", not " + quotedArgument(text.substr(0, 40));
}

bool readNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "3x" fails. The finite test refuses "nan" and "inf",
    // which strtod accepts, and "1e999", which overflows to infinity.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool readTerm(const std::string& text, std::int32_t& term, std::string& error) {
    int index = 0;
    // A NUL inside the text would end the C string early and leave the rest unchecked, so it is
    // refused first.
    if (text.find('\0') == std::string::npos && termIndexFromText(text.c_str(), index)) {
        term = index;
        return true;
    }
    // The row -1 is passed only to get the message for a bad term.
    error = wrong(optionNames.term, gridTermProblem(-1), text);
    return false;
}

// problemOf returns an empty string for a value in range and the message otherwise. Text that is
// no number is reported through problemOf(NAN), so both kinds of mistake get their wording from
// the same function.
bool readValue(const char* name, const std::string& text, double& value, std::string (*problemOf)(double),
               std::string& error) {
    if (!readNumber(text, value)) {
        error = wrong(name, problemOf(NAN), text);
        return false;
    }
    const std::string problem = problemOf(value);
    if (problem.empty()) return true;
    error = wrong(name, problem, text);
    return false;
}

bool readModel(const std::string& text, bool& exact, std::string& error) {
    if (text == "exact" || text == "defined") {
        exact = text != "defined";
        return true;
    }
    error = wrong("--model", "must be exact or defined", text);
    return false;
}

bool readSide(const std::string& text, std::int32_t& side) {
    std::int64_t value = 0;
    // The limit given to parseCount bounds the value from above, which also makes the cast below
    // fit; gridSideProblem then refuses what is too small, such as 0. side is left alone on
    // failure.
    if (!parseCount(text, gridMaxSide, value) || !gridSideProblem(value).empty()) return false;
    side = static_cast<std::int32_t>(value);
    return true;
}

// Reads the term and alpha, then what readShape reads, then the model, and
// last checks the request as a whole; the first problem found is the error.
template <class Request, class ReadShape>
bool readRequest(const GridArguments& arguments, Request& request, ReadShape readShape,
                 std::string (*problemOf)(const Request&, const GridParameterNames&), std::string& error) {
    if (!readTerm(arguments.term, request.term, error)) return false;
    if (!readValue(optionNames.alpha, arguments.alpha, request.alpha, gridAlphaProblem, error)) return false;
    if (!readShape()) return false;
    if (!readModel(arguments.model, request.exact, error)) return false;
    // Catches what no single value shows: in a section of 8192 x 8192 each side passes readSide,
    // yet its 67108864 pixels exceed the 16777216 that the usage text allows.
    error = problemOf(request, optionNames);
    return error.empty();
}

bool readImage(const GridArguments& arguments, FocalImageRequest& request, std::string& error) {
    // Captures by reference, which is sound because readRequest calls it before this function
    // returns. The same holds for the section's.
    const auto readShape = [&] {
        if (!readValue(optionNames.u, arguments.u, request.u, gridUProblem, error)) return false;
        if (!readSide(arguments.pixels, request.pixels)) {
            error = wrong(optionNames.pixels, gridSideProblem(0), arguments.pixels);
            return false;
        }
        return readValue(optionNames.extent, arguments.extent, request.extent, gridExtentProblem, error);
    };
    return readRequest(arguments, request, readShape, focalImageProblem, error);
}

bool readSection(const GridArguments& arguments, SectionRequest& request, std::string& error) {
    const auto readShape = [&] {
        const std::string& size = arguments.size;
        const std::size_t x = size.find('x');
        // Splits at the first 'x', width before height: "640x480" gives 640 columns and 480 rows.
        // "640x480x2" leaves "480x2" for the height, which parseCount refuses since it takes
        // digits only.
        if (x == std::string::npos || !readSide(size.substr(0, x), request.width) ||
            !readSide(size.substr(x + 1), request.height)) {
            error = wrong(optionNames.size, gridSizeProblem(), size);
            return false;
        }
        if (!readValue(optionNames.uExtent, arguments.uExtent, request.uExtent, gridUExtentProblem, error))
            return false;
        return readValue(optionNames.vExtent, arguments.vExtent, request.vExtent, gridVExtentProblem, error);
    };
    return readRequest(arguments, request, readShape, sectionProblem, error);
}

}  // namespace

// Writes the preamble, the header and then the values, which must hold rows x columns doubles in
// row-major order. Any short write returns false at once and leaves the stream partly written.
bool writeNpy(std::FILE* stream, const double* values, std::int64_t rows, std::int64_t columns) {
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" + std::to_string(rows) + ", " +
                         std::to_string(columns) + "), }";
    // Magic, version and length take 10 bytes; the header ends in a newline
    // and pads the data's start to a multiple of 64 bytes.
    const std::size_t total = (10 + header.size() + 1 + 63) / 64 * 64;
    // For 512 x 512 the header text has 63 characters: total is (10 + 63 + 1 + 63) / 64 * 64 =
    // 128, so 54 blanks and the newline bring the header to 118 bytes, and the data starts at byte
    // 128.
    header.append(total - 10 - header.size() - 1, ' ');
    header.push_back('\n');
    // Taken after the padding, because the stored length counts the blanks and the newline. It
    // goes into the preamble low byte first, whatever the host's byte order.
    const auto length = static_cast<std::uint16_t>(header.size());
    const unsigned char preamble[10] = {0x93,
                                        'N',
                                        'U',
                                        'M',
                                        'P',
                                        'Y',
                                        1,
                                        0,
                                        static_cast<unsigned char>(length & 0xFF),
                                        static_cast<unsigned char>(length >> 8)};
    if (std::fwrite(preamble, 1, sizeof preamble, stream) != sizeof preamble) return false;
    if (std::fwrite(header.data(), 1, header.size(), stream) != header.size()) return false;
    const auto count = static_cast<std::size_t>(rows * columns);
    // The first byte in memory of a 16-bit 1 is 1 only on a little-endian host, whose doubles
    // already have the '<f8' layout and can be written in one call.
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    if (first == 1) return std::fwrite(values, sizeof(double), count, stream) == count;
    // A big-endian host writes each value's bytes reversed.
    for (std::size_t k = 0; k < count; ++k) {
        unsigned char bytes[8];
        std::memcpy(bytes, &values[k], 8);
        for (int b = 0; b < 4; ++b) std::swap(bytes[b], bytes[7 - b]);
        if (std::fwrite(bytes, 1, 8, stream) != 8) return false;
    }
    return true;
}

// Expects argv[0] to be the subcommand; anything but "image" is handled as a section, so the
// caller must pass no other word. The arguments are fully checked before the output is opened, and
// the picture is complete in memory before any of it is written.
int runGridCommand(int argc, char** argv) {
    const std::string command = argv[0];
    const bool image = command == "image";
    const std::string prefix = std::string(programName) + " " + command;
    GridArguments arguments;
    std::string error;
    if (!parseArguments(argc, argv, image, arguments, error)) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", prefix.c_str(), error.c_str(), prefix.c_str());
        return exitUsage;
    }
    if (arguments.help) {
        std::fputs(image ? imageUsage : sectionUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : exitFailure;
    }
    FocalImageRequest imageRequest;
    SectionRequest sectionRequest;
    // Only the chosen request is filled; the other keeps its initial state and must not be used
    // below.
    if (image ? !readImage(arguments, imageRequest, error) : !readSection(arguments, sectionRequest, error)) {
        printProgramError(prefix.c_str(), error);
        return exitUsage;
    }
    if (arguments.out.empty()) {
        printProgramError(prefix.c_str(), "--out must name a file");
        return exitUsage;
    }
    installCleanupOnSignals();
    Output output;
    // Opened before the computation, so that a bad path is reported at once rather than after a
    // long picture.
    if (!openOutput(arguments.out, output, error)) {
        printProgramError(prefix.c_str(), error);
        return exitUsage;
    }
    const std::int64_t rows = image ? imageRequest.pixels : sectionRequest.height;
    const std::int64_t columns = image ? imageRequest.pixels : sectionRequest.width;
    std::vector<double> values;
    try {
        // The whole picture is held at once: 4096 x 4096 doubles take 128 MiB. The try block also
        // covers the computation, so an allocation that fails there ends the same way.
        values.resize(static_cast<std::size_t>(rows * columns));
        GridProgressLine progress(command.c_str());
        // Refers to the local progress object, so it must not be kept beyond the calls below.
        const GridProgress report = [&progress](std::int32_t done, std::int32_t total) {
            progress.update(done, total);
        };
        if (image) {
            focalImage(imageRequest, values.data(), report);
        } else {
            throughFocusSection(sectionRequest, values.data(), report);
        }
        progress.finish();
    } catch (const std::bad_alloc&) {
        // Nothing has been written yet; the descriptor is closed and the pending file dropped, so
        // that an existing output stays as it was.
        close(output.descriptor);
        forgetPending();
        printProgramError(prefix.c_str(), "out of memory");
        return exitFailure;
    }
    // writeNpy's result goes back through the lambda, so a short write counts as a failed output.
    const bool written = writeOutputWith(
        output, [&](std::FILE* stream) { return writeNpy(stream, values.data(), rows, columns); });
    if (!written) {
        printProgramError(prefix.c_str(),
                          "cannot write " + quotedArgument(arguments.out) + ": " + std::strerror(errno));
        return exitFailure;
    }
    return 0;
}

}  // namespace ondelis
