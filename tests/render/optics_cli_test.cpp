#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "optics/exact_intensity.h"
#include "optics/intensity.h"
#include "optics/terms.h"
#include "read_file.h"

namespace ondelis {
namespace {

namespace fs = std::filesystem;
using test::readFile;

struct Answer {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class OpticsCli : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ondelis-optics-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    Answer run(const std::string& input, const std::string& args = "") {
        std::ofstream(root / "in", std::ios::binary) << input;
        const std::string command = std::string("'") + ONDELIS_OPTICS_BINARY + "' " + args + " < '" +
                                    (root / "in").string() + "' > '" + (root / "out").string() + "' 2> '" +
                                    (root / "err").string() + "'";
        const int status = std::system(command.c_str());
        Answer answer;
        answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        answer.out = readFile(root / "out");
        answer.err = readFile(root / "err");
        return answer;
    }

    fs::path root;
};

std::string expectedLine(int term, double alpha, double u, double v, double phi) {
    PupilAberration aberration{aberrationTerms[term].n, aberrationTerms[term].m, alpha};
    const double defined = diffractionIntensity(u, v, phi, aberration);
    aberration.exact = true;
    char line[80];
    std::snprintf(line, sizeof line, "%.17g %.17g\n", defined, exactIntensity(u, v, phi, aberration));
    return line;
}

TEST_F(OpticsCli, AnswersEveryLineWithBothModels) {
    const Answer answer = run("0 2 0 0 0\n4 2.0 5 2 1.9\n\n  21\t0.5  -20 28.46 3e-1\r\n3 1 0 3 0.7");
    EXPECT_EQ(answer.exitCode, 0) << answer.err;
    EXPECT_EQ(answer.err, "");
    EXPECT_EQ(answer.out, expectedLine(0, 2, 0, 0, 0) + expectedLine(4, 2, 5, 2, 1.9) +
                              expectedLine(21, 0.5, -20, 28.46, 0.3) + expectedLine(3, 1, 0, 3, 0.7));
    // The piston's well-known pair: the series' 0.5445 and the true 1.
    EXPECT_EQ(answer.out.substr(0, answer.out.find('\n')), "0.54449999999999987 0.99999999999999956");
}

// A standard stream closed at the start is /dev/null: no input, or answers
// and messages that go nowhere, and the status that the lines alone give.
TEST_F(OpticsCli, ClosedStandardStreamsAreEmpty) {
    const std::string out = " > '" + (root / "out").string() + "'";
    const std::string err = " 2> '" + (root / "err").string() + "'";
    const struct {
        std::string input;
        std::string redirections;
        int exitCode;
        std::string answers;
        bool message;
    } cases[] = {
        {"", " <&-" + out + err, 0, "", false},
        {"0 2 0 0 0\n", " >&-" + err, 0, "", false},
        {"0 2 0 0 0\nx\n", out + " 2>&-", 1, expectedLine(0, 2, 0, 0, 0), false},
        {"0 2 0 0 0\nx\n", out + err, 1, expectedLine(0, 2, 0, 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redirections);
        fs::remove(root / "out");
        fs::remove(root / "err");
        std::ofstream(root / "in") << c.input;
        const std::string command = "'" + std::string(ONDELIS_OPTICS_BINARY) + "' < '" +
                                    (root / "in").string() + "'" + c.redirections;
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode);
        EXPECT_EQ(readFile(root / "out"), c.answers);
        EXPECT_EQ(readFile(root / "err").empty(), !c.message) << readFile(root / "err");
    }
}

TEST_F(OpticsCli, BadLinesGetOneLineEachAndTheOthersAnAnswer) {
    const std::string bad[] = {
        "22 1 0 0 0",           "-1 1 0 0 0",
        "1.5 1 0 0 0",          "x 1 0 0 0",
        "1 nan 0 0 0",          "1 1 inf 0 0",
        "1 1 0 -2 0",           "1 1 0 0",
        "1 1 0 0 0 0",          "1 1e999 0 0 0",
        "1 1 0 0 0x",           std::string("1 1 0 0 0\0", 10),
        std::string(2000, '1'), "99999999999999999999 1 0 0 0",
        "1 " + std::string(900, 'x') + " 0 0 0",
    };
    std::string input;
    for (const std::string& line : bad) input += line + "\n4 2.0 5 2 1.9\n";
    const Answer answer = run(input);
    EXPECT_EQ(answer.exitCode, 1);
    std::string answers;
    for (std::size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) answers += expectedLine(4, 2, 5, 2, 1.9);
    EXPECT_EQ(answer.out, answers);
    std::istringstream errors(answer.err);
    std::string line;
    int count = 0;
    while (std::getline(errors, line)) {
        EXPECT_EQ(line.rfind("ondelis-optics: line " + std::to_string(2 * count + 1) + ": ", 0), 0u) << line;
        EXPECT_LT(line.size(), 200u);
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(sizeof bad / sizeof bad[0]));
}

TEST_F(OpticsCli, RefusesArgumentsAndAnswersHelp) {
    const Answer help = run("", "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("term alpha u v phi"), std::string::npos);
    const Answer bad = run("0 1 0 0 0\n", "--frobnicate");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "ondelis-optics: unknown option --frobnicate (see --help)\n");
}

}  // namespace
}  // namespace ondelis
