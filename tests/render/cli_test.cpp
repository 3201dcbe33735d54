/*
 * Runs the renderer as a child process to check what it does besides drawing: exit codes,
 * messages, help and version text, progress reports and the settings files it accepts. A test
 * passes an argument list and judges the RunResult, with listing showing which files are there
 * afterwards. The progress test calls start and finish separately, so that it can watch the
 * child's output while it renders and then end it with SIGTERM. A refused command line is expected
 * to give exit code 2 and a single line on stderr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "optics/terms.h"
#include "render_cli_fixture.h"

namespace ondelis::test {
namespace {

TEST_F(RenderCli, RejectsBadArgumentsWithOneLineAndNoFile) {
    std::ofstream(work / "keep.png") << "keep";
    fs::create_directory(work / "sub");
    // Some values are here for how they could slip through: 4294967296 is 2 to the power 32 and
    // would wrap to term 0 in 32 bits, and the twenty nines do not fit into 64 bits. The arguments
    // with a line break check that the message stays on one line even when the bad text does not.
    // keep.png serves both as an output that must survive and as a parent that is no directory.
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate", "--out", "a.png"},
        {"stray", "--out", "a.png"},
        {"--out"},
        {"--out", "a.png", "--size"},
        {"--term", "3"},
        {"--size", "100", "--out", "a.png"},
        {"--size", "100x", "--out", "a.png"},
        {"--size", "x100", "--out", "a.png"},
        {"--size", "0x100", "--out", "a.png"},
        {"--size", "100x0", "--out", "a.png"},
        {"--size", "-5x10", "--out", "a.png"},
        {"--size", "+5x10", "--out", "a.png"},
        {"--size", " 5x10", "--out", "a.png"},
        {"--size", "5x10 ", "--out", "a.png"},
        {"--size", "5x10x2", "--out", "a.png"},
        {"--size", "5.0x10", "--out", "a.png"},
        {"--size", "16385x10", "--out", "a.png"},
        {"--size", "10x99999999999999999999", "--out", "a.png"},
        {"--term", "22", "--out", "a.png"},
        {"--term", "-1", "--out", "a.png"},
        {"--term", "1.5", "--out", "a.png"},
        {"--term", "", "--out", "a.png"},
        {"--term", "4294967296", "--out", "a.png"},
        {"--term", "Z3", "--out", "a.png"},
        {"--term", "Z", "--out", "a.png"},
        {"--term", "Z04", "--out", "a.png"},
        {"--term", "Z4 ", "--out", "a.png"},
        {"--term", "Y4", "--out", "a.png"},
        {"--dpi", "47", "--out", "a.png"},
        {"--dpi", "961", "--out", "a.png"},
        {"--dpi", "9.6e1", "--out", "a.png"},
        {"--dpi", "", "--out", "a.png"},
        {"--ticks", "-1", "--out", "a.png"},
        {"--ticks", "2e3", "--out", "a.png"},
        {"--ticks", "99999999999999999999", "--out", "a.png"},
        {"--settings", "missing.ini", "--out", "a.png"},
        {"--settings", "sub", "--out", "a.png"},
        {"--out", ""},
        {"--out", "no-such-dir/a.png"},
        {"--out", "keep.png/a.png"},
        {"--out", "sub"},
        {"--out", "sub/"},
        {"--term", "22", "--out", "keep.png"},
        {"--bad\noption", "--out", "a.png"},
        {"--term", "1\n2", "--out", "a.png"},
        {"--optics", "fast", "--out", "a.png"},
        {"--optics", "", "--out", "a.png"},
        {"--optics", "Exact", "--out", "a.png"},
        {"--out", "no-such-dir/\n.png"},
        {"--out", "a.png", "--out", "b.png"},
        {"--out=a.png", "--size=2x2", "--size=3x3"},
        {"--help=1"},
    };
    // Taken after keep.png and sub are made, so that a refused run has to leave exactly these.
    const std::set<std::string> before = listing();
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        // This prefix check also rules out an empty message, which the line-break check after it
        // would let through.
        EXPECT_EQ(result.err.rfind("ondelis-render: ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_EQ(listing(), before);
        EXPECT_TRUE(fs::is_empty(work / "sub"));
    }
    EXPECT_EQ(readFile(work / "keep.png"), "keep");
}

TEST_F(RenderCli, HelpDocumentsEveryOption) {
    const RunResult result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    for (const char* option : {"--size WxH", "--term K", "--ticks N", "--settings FILE", "--optics MODEL",
                               "--out FILE.png", "--help", "--version"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    // Every row of the term table, by index, Z number, n, m and name.
    for (int index = 0; index < aberrationTermCount; ++index) {
        const AberrationTerm& term = aberrationTerms[index];
        std::ostringstream row;
        // The addition is done before the output, so the name is printed from two characters past
        // its first space. Each label in the table therefore needs a space with something after
        // it.
        row << index << " Z" << termZNumber(index) << " " << term.n << " " << term.m << " "
            << std::strchr(term.name, ' ') + 2;
        std::istringstream lines(result.out);
        bool found = false;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string joined;
            // Runs of spaces are reduced to one, so the help may align its columns freely: "2
            // Z4" and "2 Z4" both become "2 Z4".
            for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
            found = found || joined == row.str();
        }
        EXPECT_TRUE(found) << row.str();
    }
    EXPECT_TRUE(listing().empty());
}

TEST_F(RenderCli, VersionIsTheProjectVersion) {
    const RunResult result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("ondelis-render ") + ONDELIS_VERSION + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(listing().empty());
}

// A long render reports its progress after a second: rewritten in place on
// a terminal, as plain lines in a file.
TEST_F(RenderCli, ProgressIsOneLineOnATerminalAndPlainLinesElsewhere) {
    // One percent of 100000000 ticks is a million, so the reports seen in the first moments still
    // say 0%, and the child does not finish before it is killed.
    const std::vector<std::string> endless = {"--size", "1024x768", "--ticks", "100000000", "--out", "x.png"};
    {
        const pid_t child = start(endless);
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The 60 seconds only bound the wait if no report comes. Looking every 20 ms ends the
        // child soon after its first line, so exactly one is expected.
        while (readFile(capture("stderr")).find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(child, SIGTERM);
        const RunResult result = finish(child);
        EXPECT_EQ(result.err, "ondelis-render:   0%\n");
    }
    {
        // The pseudo-terminal makes the child see a terminal. O_NOCTTY keeps it from becoming the
        // test's own controlling terminal, and the slave has to be granted and unlocked before the
        // child can open it.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const pid_t child = start(endless, {}, RLIM_INFINITY, ptsname(master));
        ASSERT_GT(child, 0);
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // An update starts with a carriage return and ends at the percent sign, so "%\r" appears
        // only once a second update has begun.
        while (shown.find("%\r") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait = {master, POLLIN, 0};
            // The 100 ms limit brings the loop back to its deadline check; a plain read would
            // block for as long as the child stays silent.
            if (poll(&wait, 1, 100) != 1) continue;
            char buffer[256];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        kill(child, SIGTERM);
        finish(child);
        close(master);
        // Two updates of the same line, with no line break between them.
        EXPECT_EQ(shown.rfind("\rondelis-render:   0%\rondelis-render:   0%", 0), 0u) << shown;
    }
}

// Only a regular file of at most 1 MiB is read; anything else is refused at
// once, without waiting for a FIFO's writer or reading a device's endless
// bytes.
TEST_F(RenderCli, SettingsMustBeARegularFileOfASaneSize) {
    ASSERT_EQ(mkfifo((work / "fifo.ini").c_str(), 0644), 0);
    // resize_file needs an existing file, so the left side of the comma creates an empty one and
    // the right side passes on its path. The size is 1048577 bytes, one over the limit.
    fs::resize_file((std::ofstream(work / "big.ini"), work / "big.ini"), (1 << 20) + 1);
    for (const char* path : {"fifo.ini", "big.ini", "/dev/zero"}) {
        SCOPED_TRACE(path);
        expectOneLineError(runWithin({"--settings", path, "--size", "16x30", "--out", "a.png"}), 2);
        EXPECT_FALSE(fs::exists(work / "a.png"));
    }
    // One byte less, 1048576, is exactly 1 MiB and has to be accepted, which fixes the limit from
    // both sides.
    fs::resize_file(work / "big.ini", 1 << 20);
    const RunResult result =
        run({"--settings", "big.ini", "--size", "16x30", "--ticks", "1", "--out", "a.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace ondelis::test
