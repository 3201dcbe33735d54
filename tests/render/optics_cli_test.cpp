/*
 * Feeds lines of term, alpha, u, v and phi to the optics program through a shell and compares its
 * answers with values computed in the test. OpticsCli keeps the input and both outputs as files in
 * a temporary directory of its own, and run returns them with the exit code. expectedLine calls
 * the two intensity models directly and prints them as the program should, so the comparison is of
 * exact text. Bad lines are mixed with good ones to show that an error costs only its own line,
 * with exit code 1 at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "optics/exact_point.h"
#include "optics/intensity.h"
#include "optics/terms.h"
#include "read_file.h"

namespace ondelis {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// An exit code of -1 stands for a command that did not end by exiting.
struct Answer {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class OpticsCli : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ondelis-optics-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    Answer run(const std::string& input, const std::string& args = "") {
        // The unnamed stream is closed at the end of this statement, so the input is complete
        // before the command starts. Binary mode keeps carriage returns and zero bytes as given.
        std::ofstream(root / "in", std::ios::binary) << input;
        // The paths are quoted but args is not, so the shell splits it into separate arguments.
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
    double exact = 0.0;
    // The expected values exist only inside the exact model's domain, so a refusal here means that
    // the test's own input is wrong.
    EXPECT_EQ(exactPointIntensity(u, v, phi, aberration, exact), ExactPointRefusal::none);
    char line[80];
    // Seventeen significant digits tell any two doubles apart, so equal text means equal values. A
    // number takes at most 24 characters, so the line needs 24 + 1 + 24 + 1 and the final zero, 51
    // of the 80.
    std::snprintf(line, sizeof line, "%.17g %.17g\n", defined, exact);
    return line;
}

// Six input lines give five answers, as the empty one is passed over without a message. Tabs,
// repeated spaces, a carriage return and a last line without a line break are all accepted.
TEST_F(OpticsCli, AnswersEveryLineWithBothModels) {
    // The term as its index or its Z number, in either case.
    const Answer answer =
        run("0 2 0 0 0\nZ7 2.0 5 2 1.9\n\n  z37\t0.5  -20 28.46 3e-1\r\n3 1 0 3 0.7\nZ4 1 2 3 0");
    EXPECT_EQ(answer.exitCode, 0) << answer.err;
    EXPECT_EQ(answer.err, "");
    EXPECT_EQ(answer.out, expectedLine(0, 2, 0, 0, 0) + expectedLine(4, 2, 5, 2, 1.9) +
                              expectedLine(21, 0.5, -20, 28.46, 0.3) + expectedLine(3, 1, 0, 3, 0.7) +
                              expectedLine(2, 1, 2, 3, 0));
    // The piston's well-known pair: the series' 0.5445 and the true 1.
    const std::string piston = answer.out.substr(0, answer.out.find('\n'));
    // The first number has 19 characters and the space is the 20th, so the second number starts at
    // position 20.
    EXPECT_EQ(piston.substr(0, 20), "0.54449999999999987 ");
    EXPECT_NEAR(std::stod(piston.substr(20)), 1.0, 1e-14);
}

// A standard stream closed at the start is /dev/null: no input, or answers
// and messages that go nowhere, and the status that the lines alone give.
TEST_F(OpticsCli, ClosedStandardStreamsAreEmpty) {
    const std::string out = " > '" + (root / "out").string() + "'";
    const std::string err = " 2> '" + (root / "err").string() + "'";
    // The shell applies redirections from left to right, so <&- closes the input that the command
    // has just opened from the file. Unwritten answers do not count as an error: the second case
    // still exits with 0.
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
        // With standard output closed no new file is made, and one left by the previous case would
        // be read as this one's answers.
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
    // The string with an explicit length of 10 keeps its final zero byte; without the length it
    // would end there and be a valid line.
    const std::string bad[] = {
        "22 1 0 0 0",
        "-1 1 0 0 0",
        "1.5 1 0 0 0",
        "x 1 0 0 0",
        "1 nan 0 0 0",
        "1 1 inf 0 0",
        "1 1 0 -2 0",
        "1 1 0 0",
        "1 1 0 0 0 0",
        "1 1e999 0 0 0",
        "1 1 0 0 0x",
        std::string("1 1 0 0 0\0", 10),
        std::string(2000, '1'),
        "99999999999999999999 1 0 0 0",
        "1 " + std::string(900, 'x') + " 0 0 0",
        "Z38 1 0 0 0",
        "Z 1 0 0 0",
        "Z04x 1 0 0 0",
    };
    std::string input;
    // A good line follows each bad one, so the bad lines are numbers 1, 3, 5 and so on, which is 2
    // * count + 1 below.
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
        // The fields of 2000 and 900 characters must not be repeated whole in the message.
        EXPECT_LT(line.size(), 200u);
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(sizeof bad / sizeof bad[0]));
}

TEST_F(OpticsCli, RefusesLinesOutsideTheDomainNamingTheLimit) {
    // Each just past a limit of the exact model, or where the defined model
    // overflows; each limit itself is answered.
    const struct {
        const char* line;
        const char* reason;
    } refused[] = {
        {"1 2 1e6 0 0", "u must be within -10000 to 10000 for the exact model, not \"1e6\""},
        {"1 2 -10000.001 0 0", "u must be within -10000 to 10000 for the exact model, not \"-10000.001\""},
        {"1 2 0 7000 0", "v must be at most 5000 for the exact model, not \"7000\""},
        {"Z37 -20.5 0 0 0", "alpha must be within -20 to 20 for the exact model, not \"-20.5\""},
        {"1 1e308 0 0 0", "the defined model's value overflows at alpha \"1e308\""},
    };
    std::string input;
    std::string errors;
    int number = 1;
    for (const auto& bad : refused) {
        input += std::string(bad.line) + "\nZ7 2 5 2 1.9\n";
        errors += "ondelis-optics: line " + std::to_string(number) + ": " + bad.reason + "\n";
        number += 2;
    }
    // Here alpha, u and v stand exactly on their limits and phi is huge, and the line still gets
    // an answer.
    input += "21 -20 -1e4 5000 1e100\n";
    const Answer answer = run(input);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.err, errors);
    std::string answers;
    for (std::size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i)
        answers += expectedLine(4, 2, 5, 2, 1.9);
    answers += expectedLine(21, -20, -1e4, 5000, 1e100);
    EXPECT_EQ(answer.out, answers);
    // If both sides had printed nan or inf the comparison above would still pass, so the expected
    // text is searched for them.
    EXPECT_EQ(answers.find("nan"), std::string::npos);
    EXPECT_EQ(answers.find("inf"), std::string::npos);
}

TEST_F(OpticsCli, RefusesArgumentsAndAnswersHelp) {
    const Answer help = run("", "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("term alpha u v phi"), std::string::npos);
    // A bad option gives exit code 2, not the 1 of a bad line, and the valid input line stays
    // unanswered.
    const Answer bad = run("0 1 0 0 0\n", "--frobnicate");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "ondelis-optics: unknown option --frobnicate (see --help)\n");
}

}  // namespace
}  // namespace ondelis
