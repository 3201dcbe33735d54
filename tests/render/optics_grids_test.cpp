/*
 * Runs the optics program as a child process in a scratch directory and checks the .npy grids
 * written by its image and section commands. Both grid tests pick cells, work out the point each
 * cell stands for, and put the same points to the same program started without arguments; its text
 * answers must agree with the cells to 1e-12, so no reference numbers are stored here. The last
 * test feeds in refused arguments and checks the exit code, the message and that the directory's
 * files stay as they were. Every run reuses the same in, stdout and stderr files, so one run must
 * be finished before the next starts.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "read_file.h"

namespace ondelis {
namespace {

namespace fs = std::filesystem;
using test::readFile;

struct Outcome {
    // This is the shell's exit code: a program killed by a signal shows up as a code above 128,
    // and -1 is left for a shell that did not itself exit normally.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A float64 .npy file as the tool writes it.
struct Npy {
    std::string descr;
    std::int64_t rows = -1;
    std::int64_t columns = -1;
    // Row by row: the value at row i and column j is at i * columns + j.
    std::vector<double> values;
};

// Accepts only a version 1.0 header for a two-dimensional array in C order, followed by exactly
// the data its shape calls for. The fields of npy are set before the data size is checked, so they
// mean nothing after a false return.
bool readNpy(const std::string& bytes, Npy& npy) {
    // The length 8 is given explicitly because the signature ends in a zero byte, which would
    // otherwise cut the string short. Ten bytes cover the signature and the two length bytes read
    // next.
    if (bytes.size() < 10 || bytes.compare(0, 8, std::string("\x93NUMPY\x01\x00", 8)) != 0) return false;
    // Low byte first. The casts keep bytes from 0x80 up from turning negative where char is
    // signed. For example, bytes 118 and 0 give 118, and 10 + 118 = 128 passes the multiple-of-64
    // check.
    const std::size_t length =
        static_cast<unsigned char>(bytes[8]) + 256u * static_cast<unsigned char>(bytes[9]);
    // This also rules out a length of 0, since 10 is no multiple of 64, so header.back() below
    // never sees an empty string.
    if ((10 + length) % 64 != 0 || bytes.size() < 10 + length) return false;
    const std::string header = bytes.substr(10, length);
    if (header.back() != '\n') return false;
    long long rows = 0;
    long long columns = 0;
    char descr[16] = {};
    // The width 15 leaves room for the terminator in descr. A one-dimensional shape such as (5,)
    // stops after two conversions and is refused.
    if (std::sscanf(header.c_str(), "{'descr': '%15[^']', 'fortran_order': False, 'shape': (%lld, %lld), }",
                    descr, &rows, &columns) != 3) {
        return false;
    }
    npy.descr = descr;
    npy.rows = rows;
    npy.columns = columns;
    const std::size_t data = bytes.size() - 10 - length;
    // The size must match exactly, so both a truncated file and trailing bytes fail. An 8 by 4
    // grid needs 256 bytes.
    if (data != static_cast<std::size_t>(rows * columns) * sizeof(double)) return false;
    npy.values.resize(static_cast<std::size_t>(rows * columns));
    // Copied rather than read through a double pointer, because the bytes inside a string need not
    // be aligned for double.
    std::memcpy(npy.values.data(), bytes.data() + 10 + length, data);
    return true;
}

class OpticsGrids : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/ondelis-grids-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    Outcome run(const std::string& args, const std::string& input = "") {
        // The temporary stream is closed at the end of this statement, so the input is complete on
        // disk before the shell opens it.
        std::ofstream(root / "in", std::ios::binary) << input;
        // The redirections belong to the program, after the cd, so all three names are relative to
        // root. args goes in unquoted for the shell to split at blanks; an argument containing a
        // blank would need its own quotes.
        const std::string command = std::string("cd '") + root.string() + "' && '" + ONDELIS_OPTICS_BINARY +
                                    "' " + args + " < in > stdout 2> stderr";
        const int status = std::system(command.c_str());
        Outcome result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(root / "stdout");
        result.err = readFile(root / "stderr");
        return result;
    }

    // The point tool's value of the model at each "term alpha u v phi" line.
    std::vector<double> pointValues(const std::vector<std::string>& lines, bool exact) {
        std::string input;
        for (const std::string& line : lines) input += line + "\n";
        // All points go through one run, one line each, so answers match lines by position alone.
        const Outcome answer = run("", input);
        EXPECT_EQ(answer.exitCode, 0) << answer.err;
        std::istringstream in(answer.out);
        std::vector<double> values;
        double defined = 0.0;
        double exactValue = 0.0;
        while (in >> defined >> exactValue) values.push_back(exact ? exactValue : defined);
        // A fatal assertion cannot be used in a function that returns a value, so callers must
        // themselves cope with a short result.
        EXPECT_EQ(values.size(), lines.size());
        return values;
    }

    fs::path root;
};

std::string pointLine(const std::string& term, const std::string& alpha, double u, double v, double phi) {
    char line[160];
    // 17 significant digits bring a double back exactly, so passing points as text adds no error
    // to the comparison. Each number takes at most 24 characters.
    std::snprintf(line, sizeof line, "%s %s %.17g %.17g %.17g", term.c_str(), alpha.c_str(), u, v, phi);
    return line;
}

// The centre of cell k when the span from -extent to extent is cut into n equal cells. With extent
// 4 and n = 4 the centres are -3, -1, 1 and 3; with n odd the middle cell lands exactly on 0.
double coordinate(double extent, int k, int n) { return extent * (2.0 * k + 1 - n) / n; }

std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

struct ImageCase {
    const char* term;       // as given to --term
    const char* pointTerm;  // the same row as the point tool reads it
    // Kept as text so that both ways of running the program parse the same characters.
    const char* alpha;
    double u;
    int pixels;
    double extent;
    bool exact;
};

TEST_F(OpticsGrids, ImageIsThePointToolsValueAtEveryDocumentedPixel) {
    const ImageCase cases[] = {
        {"Z37", "21", "3.7", 0.0, 64, 12.0, true},  // the highest term, where the exact model is hardest
        {"3", "3", "-2", 5.0, 33, 6.0, false},      // odd side: a pixel at the centre
        {"z2", "1", "2", -3.0, 50, 20.0, true},     // tilt moves the spot off the centre
        {"Z10", "6", "1.25", 40.0, 40, 3.0, true},  // far from focus, the second band
    };
    // A fixed seed, so a failing sample comes back on the next run.
    std::mt19937 random(29);
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.term);
        // Only the case with exact false passes --model, so the others also check that exact is
        // the default. The case with alpha -2 checks that a value starting with a dash is taken
        // after a blank.
        const std::string args = std::string("image --term ") + c.term + " --alpha " + c.alpha +
                                 " --u=" + number(c.u) + " --pixels " + std::to_string(c.pixels) +
                                 " --extent " + number(c.extent) + (c.exact ? "" : " --model defined") +
                                 " --out image.npy";
        const Outcome made = run(args);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_EQ(made.err, "");
        Npy npy;
        ASSERT_TRUE(readNpy(readFile(root / "image.npy"), npy));
        EXPECT_EQ(npy.descr, "<f8");
        // The shape must be asserted before the samples index values by c.pixels.
        ASSERT_EQ(npy.rows, c.pixels);
        ASSERT_EQ(npy.columns, c.pixels);
        std::vector<std::string> lines;
        std::vector<double> values;
        for (int sample = 0; sample < 40; ++sample) {
            const int i = static_cast<int>(random() % c.pixels);
            const int j = static_cast<int>(random() % c.pixels);
            const double x = coordinate(c.extent, j, c.pixels);
            const double y = coordinate(c.extent, i, c.pixels);
            // The arguments of atan2 are x first: phi is measured from the positive y axis towards
            // positive x. For x = 3 and y = 4 this gives v = 5 and phi of about 0.6435.
            lines.push_back(pointLine(c.pointTerm, c.alpha, c.u, std::hypot(x, y), std::atan2(x, y)));
            values.push_back(npy.values[static_cast<std::size_t>(i * c.pixels + j)]);
        }
        const std::vector<double> expected = pointValues(lines, c.exact);
        for (std::size_t k = 0; k < expected.size() && k < values.size(); ++k)
            EXPECT_NEAR(values[k], expected[k], 1e-12) << lines[k];
    }
}

TEST_F(OpticsGrids, SectionIsThePointToolsValueWithRowsOfVAndColumnsOfU) {
    struct SectionCase {
        const char* term;
        const char* pointTerm;
        const char* alpha;
        int width;
        int height;
        double uExtent;
        double vExtent;
        bool exact;
    };
    const SectionCase cases[] = {
        {"Z7", "4", "1.5", 31, 20, 20.0, 10.0, true},  // coma: above and below the centre differ
        {"0", "0", "0", 8, 9, 12.0, 5.0, false},       // odd height: the centre row at v = 0
        {"Z37", "21", "-6", 24, 14, 60.0, 30.0, true},
    };
    std::mt19937 random(37);
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.term);
        const std::string args = std::string("section --term=") + c.term + " --alpha " + c.alpha +
                                 " --size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 " --u-extent " + number(c.uExtent) + " --v-extent " + number(c.vExtent) +
                                 (c.exact ? " --model exact" : " --model=defined") + " --out section.npy";
        const Outcome made = run(args);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        Npy npy;
        ASSERT_TRUE(readNpy(readFile(root / "section.npy"), npy));
        ASSERT_EQ(npy.rows, c.height);
        ASSERT_EQ(npy.columns, c.width);
        std::vector<std::string> lines;
        std::vector<double> values;
        // 40 samples are more than the longest side, 31, so the sweep gets through every column
        // and row.
        for (int sample = 0; sample < 40; ++sample) {
            // Every column and row once, then at random.
            const int j = sample < c.width ? sample : static_cast<int>(random() % c.width);
            const int i = sample < c.height ? sample : static_cast<int>(random() % c.height);
            const double y = coordinate(c.vExtent, i, c.height);
            // v is passed as a distance, so the sign of y moves into phi: 0 for y at or above 0,
            // pi below. At height 9 row 4 has y = 0 and so phi = 0.
            lines.push_back(pointLine(c.pointTerm, c.alpha, coordinate(c.uExtent, j, c.width), std::fabs(y),
                                      std::atan2(0.0, y)));
            values.push_back(npy.values[static_cast<std::size_t>(i * c.width + j)]);
        }
        const std::vector<double> expected = pointValues(lines, c.exact);
        for (std::size_t k = 0; k < expected.size() && k < values.size(); ++k)
            EXPECT_NEAR(values[k], expected[k], 1e-12) << lines[k];
    }
    // Coma is not symmetric about the axis: rows above and below the centre
    // (phi = pi and 0) must not be swapped.
    ASSERT_EQ(run("section --term Z7 --alpha 3 --size 2x4 --u-extent 1 --v-extent 4 --out coma.npy").exitCode,
              0);
    Npy coma;
    ASSERT_TRUE(readNpy(readFile(root / "coma.npy"), coma));
    // The first cell of the 2 by 4 grid: u = 1 * (1 - 2) / 2 = -0.5 and y = 4 * (1 - 4) / 4 = -3,
    // hence distance 3 at phi = pi.
    const std::vector<double> above = pointValues({pointLine("4", "3", -0.5, 3, M_PI)}, true);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_NEAR(coma.values[0], above[0], 1e-12);
    // With two columns, index 6 is row 3, column 0: the same u at y = +3. The gap shows that the
    // two rows really differ, without which the comparison above could not detect a swap.
    EXPECT_GT(std::fabs(coma.values[0] - coma.values[6]), 1e-3);
}

TEST_F(OpticsGrids, BadArgumentsGetOneLineAndWriteNothing) {
    // Both leave out --out, so that a case can add it, leave it off or give it without a value.
    const std::string image = "image --term 4 --alpha 1 --u 0 --pixels 8 --extent 5";
    const std::string section = "section --term 4 --alpha 1 --size 8x4 --u-extent 5 --v-extent 5";
    struct BadCase {
        std::string args;
        // Any part of the error line; several cases check only the part that differs.
        std::string message;
    };
    const BadCase cases[] = {
        {"image --term 22 --alpha 1 --u 0 --pixels 8 --extent 5 --out o.npy",
         "--term must be a row of the term table, 0 to 21, or a row's Z number such as Z4, not '22'"},
        {"image --term Z8 --alpha 1 --u 0 --pixels 8 --extent 5 --out o.npy", "not 'Z8'"},
        {"image --term 4 --alpha 20.5 --u 0 --pixels 8 --extent 5 --out o.npy",
         "--alpha must be a number from -20 to 20, not '20.5'"},
        {"image --term 4 --alpha nan --u 0 --pixels 8 --extent 5 --out o.npy", "--alpha must be"},
        {"image --term 4 --alpha 1 --u 2e4 --pixels 8 --extent 5 --out o.npy",
         "--u must be a number from -10000 to 10000, not '2e4'"},
        {"image --term 4 --alpha 1 --u 0 --pixels 0 --extent 5 --out o.npy",
         "--pixels must be a whole number from 1 to 8192, not '0'"},
        {"image --term 4 --alpha 1 --u 0 --pixels 8192 --extent 5 --out o.npy",
         "--pixels must hold at most 16777216 pixels, not 8192"},
        {"image --term 4 --alpha 1 --u 0 --pixels 8 --extent 0 --out o.npy",
         "--extent must be a number more than 0 and at most 3535, not '0'"},
        {"image --term 4 --alpha 1 --u 0 --pixels 8 --extent 5 --model fast --out o.npy",
         "--model must be exact or defined, not 'fast'"},
        {image, "needs --out"},
        {image + " --out o.npy --pixels 9", "--pixels is given twice"},
        {image + " --out o.npy --size 4x4", "unknown option '--size'"},
        {image + " --out", "--out needs a value"},
        {image + " --model= --out o.npy", "--model must be exact or defined, not ''"},
        {image + " --out nowhere/o.npy", "cannot write 'nowhere/o.npy'"},
        {section + " --out . ", "cannot write '.'"},
        {"section --term 4 --alpha 1 --size 8 --u-extent 5 --v-extent 5 --out o.npy",
         "--size must be WxH, each side a whole number from 1 to 8192, not '8'"},
        {"section --term 4 --alpha 1 --size 8x0 --u-extent 5 --v-extent 5 --out o.npy", "not '8x0'"},
        {"section --term 4 --alpha 1 --size 8x4 --u-extent 20000 --v-extent 5 --out o.npy",
         "--u-extent must be a number more than 0 and at most 10000, not '20000'"},
        {"section --term 4 --alpha 1 --size 8x4 --u-extent 5 --v-extent -1 --out o.npy",
         "--v-extent must be a number more than 0 and at most 5000, not '-1'"},
        {section + " --pixels 4 --out o.npy", "unknown option '--pixels'"},
    };
    // Gives the refused runs a file they could damage: truncating it before checking the arguments
    // would lose the text.
    std::ofstream(root / "o.npy") << "old";
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome answer = run(c.args);
        EXPECT_EQ(answer.exitCode, 2);
        EXPECT_NE(answer.err.find(c.message), std::string::npos) << answer.err;
        // The first line break must be the last character. An empty err would pass here, as both
        // sides become npos, but the search for the message above rules it out.
        EXPECT_EQ(answer.err.find('\n'), answer.err.size() - 1) << answer.err;
        EXPECT_EQ(answer.out, "");
        // An existing output stays as it was, and nothing else is left.
        EXPECT_EQ(readFile(root / "o.npy"), "old");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), 4u);  // in, stdout, stderr and o.npy: nothing hidden beside them
    }
    const Outcome help = run("section --help");
    EXPECT_EQ(help.exitCode, 0);
    // The help states the same cell-centre rule that coordinate() computes.
    EXPECT_NE(help.out.find("u = U (2j + 1 - W) / W"), std::string::npos);
}

}  // namespace
}  // namespace ondelis
