#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/common/font.h"
#include "settings/settings.h"

namespace ondelis {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;  // -1 when the child ended by a signal
    int signal = 0;     // the signal that ended it, else 0
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A scratch directory: the renderer runs inside work/, its output streams go
// to capture/ so that work/ holds only what the renderer leaves there.
class RenderCli : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ondelis-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        work = root / "work";
        fs::create_directory(work);
        fs::create_directory(root / "capture");
    }
    void TearDown() override { fs::remove_all(root); }

    // environment: NAME=VALUE entries added to the renderer's environment.
    // fileSizeLimit: the renderer's RLIMIT_FSIZE in bytes, or none.
    // stderrPath: where the renderer's stderr goes instead of capture/stderr.
    pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                rlim_t fileSizeLimit = RLIM_INFINITY, const std::string& stderrPath = "") {
        const pid_t child = fork();
        if (child == 0) {
            const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
            // A signal that dumps core must not leave a core file in work/.
            const struct rlimit noCore = {0, 0};
            if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(127);
            for (const std::string& entry : environment) {
                const std::size_t equals = entry.find('=');
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
            const int out = open(capture("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = stderrPath.empty()
                                ? open(capture("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                : open(stderrPath.c_str(), O_WRONLY | O_NOCTTY);
            if (out < 0 || err < 0) _exit(127);
            if (runAs &&
                (setgroups(0, nullptr) != 0 || setresgid(runAs->second, runAs->second, runAs->second) != 0 ||
                 setresuid(runAs->first, runAs->first, runAs->first) != 0)) {
                _exit(127);
            }
            if (chdir(work.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            std::string program = this->program;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (std::string& arg : copies) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return child;
    }

    // The exit code, or -1 when the child did not exit by itself.
    RunResult finish(pid_t child) {
        RunResult result;
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.out = readFile(capture("stdout"));
        result.err = readFile(capture("stderr"));
        return result;
    }

    RunResult run(const std::vector<std::string>& args) { return finish(start(args)); }

    // As finish, but a renderer still running after a minute is killed and
    // counts as failed.
    RunResult finishWithin(pid_t child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        pid_t done = 0;
        while (child > 0 && (done = waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (child > 0 && done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        RunResult result;
        result.exitCode = done == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = done == child && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.out = readFile(capture("stdout"));
        result.err = readFile(capture("stderr"));
        return result;
    }

    RunResult runWithin(const std::vector<std::string>& args) { return finishWithin(start(args)); }

    // A one-line message from the renderer and nothing on stdout.
    static void expectOneLineError(const RunResult& result, int exitCode) {
        EXPECT_EQ(result.exitCode, exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("ondelis-render: ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }

    fs::path capture(const char* name) const { return root / "capture" / name; }

    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root;
    fs::path work;
    std::optional<std::pair<uid_t, gid_t>> runAs;  // the user and group the renderer runs as, if not ours
    std::string program = ONDELIS_RENDER_BINARY;
};

TEST_F(RenderCli, RejectsBadArgumentsWithOneLineAndNoFile) {
    std::ofstream(work / "keep.png") << "keep";
    fs::create_directory(work / "sub");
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
    };
    const std::set<std::string> before = listing();
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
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
    EXPECT_TRUE(listing().empty());
}

TEST_F(RenderCli, VersionIsTheProjectVersion) {
    const RunResult result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("ondelis-render ") + ONDELIS_VERSION + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(listing().empty());
}

// Whatever signal ends a render, the hidden file goes with it, the old
// picture stays, and the renderer still ends by that signal.
TEST_F(RenderCli, InterruptedRenderLeavesNoFile) {
    const int signals[] = {SIGHUP,    SIGINT,   SIGQUIT,      SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,    SIGUSR1,  SIGSEGV,      SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                           SIGSTKFLT, SIGXCPU,  SIGXFSZ,      SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
                           SIGSYS,    SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    std::ofstream(work / "keep.png") << "keep";
    for (const int number : signals) {
        SCOPED_TRACE(strsignal(number));
        const pid_t child = start({"--size", "1024x768", "--ticks", "100000000", "--out", "keep.png"});
        ASSERT_GT(child, 0);
        // The hidden file appears before the first tick.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (listing().size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(listing().size(), 2u);
        kill(child, number);
        const RunResult result = finishWithin(child);
        EXPECT_EQ(result.signal, number) << "exit status " << result.exitCode;
        EXPECT_EQ(listing(), std::set<std::string>{"keep.png"});
        EXPECT_EQ(readFile(work / "keep.png"), "keep");
        // What one signal left must not count against the next.
        for (const std::string& name : listing()) {
            if (name != "keep.png") fs::remove(work / name);
        }
    }
}

// A signal ignored by whoever started the renderer (nohup, say) stays
// ignored.
TEST_F(RenderCli, InheritedIgnoredSignalLetsTheRenderFinish) {
    ASSERT_NE(std::signal(SIGHUP, SIG_IGN), SIG_ERR);
    const pid_t child = start({"--size", "1024x768", "--ticks", "1500", "--term", "3", "--out", "a.png"});
    std::signal(SIGHUP, SIG_DFL);
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (listing().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGHUP);
    const RunResult result = finishWithin(child);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(listing(), std::set<std::string>{"a.png"});
}

// A long render reports its progress after a second: rewritten in place on
// a terminal, as plain lines in a file.
TEST_F(RenderCli, ProgressIsOneLineOnATerminalAndPlainLinesElsewhere) {
    const std::vector<std::string> endless = {"--size", "1024x768", "--ticks", "100000000", "--out", "x.png"};
    {
        const pid_t child = start(endless);
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readFile(capture("stderr")).find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(child, SIGTERM);
        const RunResult result = finish(child);
        EXPECT_EQ(result.err, "ondelis-render:   0%\n");
    }
    {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const pid_t child = start(endless, {}, RLIM_INFINITY, ptsname(master));
        ASSERT_GT(child, 0);
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (shown.find("%\r") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait = {master, POLLIN, 0};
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

// The renderer never opens what --out names: a FIFO, a socket or a device
// there stays as it was.
TEST_F(RenderCli, OutputThatIsNoRegularFileIsRefused) {
    ASSERT_EQ(mkfifo((work / "fifo.png").c_str(), 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (work / "socket.png").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> names = {"fifo.png", "socket.png"};
    if (geteuid() == 0) {
        // A null device of its own, so that the system's stays out of reach.
        ASSERT_EQ(mknod((work / "null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        names.push_back("null.png");
        fs::create_symlink("null.png", work / "link.png");
        names.push_back("link.png");
    }
    const std::set<std::string> before = listing();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        expectOneLineError(run({"--size", "16x30", "--ticks", "1", "--out", name}), 2);
        EXPECT_EQ(listing(), before);
    }
    close(sock);
    EXPECT_EQ(fs::status(work / "fifo.png").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(work / "socket.png").type(), fs::file_type::socket);
    if (geteuid() == 0) {
        struct stat info {};
        ASSERT_EQ(stat((work / "null.png").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(info.st_rdev, makedev(1, 3));
    }
}

// A link is followed and stays; the file it names keeps its mode and owner.
TEST_F(RenderCli, OutputThroughALinkKeepsTheLinkModeAndOwner) {
    fs::create_directory(work / "sub");
    const fs::path real = work / "sub" / "real.png";
    std::ofstream(real) << "old";
    ASSERT_EQ(chmod(real.c_str(), 0604), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(real.c_str(), 4321, 4322), 0);
    }
    fs::create_symlink("sub/real.png", work / "out.png");

    const RunResult result = run({"--size", "16x30", "--ticks", "1", "--out", "out.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(work / "out.png"));
    EXPECT_EQ(readFile(real).substr(0, 4), "\x89PNG");
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"out.png", "sub"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "sub"), fs::directory_iterator()), 1);
}

// Another member of the group that shares a directory renders over a
// picture there: the picture keeps its owner, group and mode (rewritten in
// place, as the renderer may not give a new file away), or is refused where
// that member may not write it.
TEST_F(RenderCli, OutputOfAnotherOwnerKeepsItsOwnerOrIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NE(nogroup, nullptr);
    const uid_t owner = 4321;
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chown(work.c_str(), 0, nogroup->gr_gid), 0);
    ASSERT_EQ(chmod(work.c_str(), 02775), 0);
    runAs = std::make_pair(nobody->pw_uid, nogroup->gr_gid);
    // A copy that the other user reaches whatever the build tree's own
    // permissions.
    program = (root / "ondelis-render").string();
    fs::copy_file(ONDELIS_RENDER_BINARY, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);

    const struct {
        const char* name;
        mode_t mode;
        int exitCode;
    } cases[] = {
        {"shared.png", 0664, 0},   // the group may write it
        {"private.png", 0644, 2},  // only its owner may
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = work / c.name;
        std::ofstream(path) << "old";
        ASSERT_EQ(chown(path.c_str(), owner, nogroup->gr_gid), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        const RunResult result = run({"--size", "64x48", "--ticks", "10", "--out", c.name});
        if (c.exitCode == 0) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(readFile(path).substr(0, 4), "\x89PNG");
        } else {
            expectOneLineError(result, c.exitCode);
            EXPECT_EQ(readFile(path).substr(0, 4), "old");
        }
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, owner);
        EXPECT_EQ(after.st_gid, nogroup->gr_gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"private.png", "shared.png"}));
}

// A read-only picture is refused, as the settings writer refuses a
// read-only profile, even where the process could replace it.
TEST_F(RenderCli, ReadOnlyOutputIsRefused) {
    std::ofstream(work / "ro.png") << "old";
    ASSERT_EQ(chmod((work / "ro.png").c_str(), 0444), 0);
    fs::create_symlink("ro.png", work / "link.png");
    for (const char* name : {"ro.png", "link.png"}) {
        SCOPED_TRACE(name);
        const RunResult result = run({"--size", "16x30", "--ticks", "1", "--out", name});
        expectOneLineError(result, 2);
        EXPECT_NE(result.err.find("read-only"), std::string::npos) << result.err;
        EXPECT_EQ(readFile(work / "ro.png").substr(0, 4), "old");
        EXPECT_EQ(fs::status(work / "ro.png").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(listing(), (std::set<std::string>{"link.png", "ro.png"}));
    }
}

// A name too long for a suffix still gets its picture.
TEST_F(RenderCli, OutputWithTheLongestNameIsWritten) {
    const std::string name(255, 'p');
    const RunResult result = run({"--size", "16x30", "--ticks", "1", "--out", name});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(listing(), std::set<std::string>{name});
}

// The file-size limit stops the write: a failed write like any other.
TEST_F(RenderCli, WriteStoppedByTheFileSizeLimitLeavesNothing) {
    std::ofstream(work / "keep.png") << "keep";
    const RunResult result = finish(start({"--size", "320x240", "--out", "keep.png"}, {}, 1024));
    expectOneLineError(result, 1);
    EXPECT_EQ(listing(), std::set<std::string>{"keep.png"});
    EXPECT_EQ(readFile(work / "keep.png"), "keep");
}

// Only a regular file of at most 1 MiB is read; anything else is refused at
// once, without waiting for a FIFO's writer or reading a device's endless
// bytes.
TEST_F(RenderCli, SettingsMustBeARegularFileOfASaneSize) {
    ASSERT_EQ(mkfifo((work / "fifo.ini").c_str(), 0644), 0);
    fs::resize_file((std::ofstream(work / "big.ini"), work / "big.ini"), (1 << 20) + 1);
    for (const char* path : {"fifo.ini", "big.ini", "/dev/zero"}) {
        SCOPED_TRACE(path);
        expectOneLineError(runWithin({"--settings", path, "--size", "16x30", "--out", "a.png"}), 2);
        EXPECT_FALSE(fs::exists(work / "a.png"));
    }
    fs::resize_file(work / "big.ini", 1 << 20);
    const RunResult result =
        run({"--settings", "big.ini", "--size", "16x30", "--ticks", "1", "--out", "a.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

std::vector<Color> readPng(const fs::path& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<Color> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = rgb[i * 3] | (rgb[i * 3 + 1] << 8) | (static_cast<Color>(rgb[i * 3 + 2]) << 16);
    }
    return pixels;
}

// The animation run here through the core's own functions, as a host would.
std::vector<Color> renderInProcess(int width, int height, int term, std::int64_t ticks,
                                   SaverSettings settings = {}, bool withFont = true, int dpi = 96) {
    MemoryRaster raster(width, height, colorBlack);
    std::unique_ptr<FreeTypeFont> font =
        withFont ? FreeTypeFont::openSansWithGreek(captionCellHeightAt(dpi)) : nullptr;
    raster.setFont(font.get());
    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
    animationCreate(animation, raster, width, height, term, dpi);
    for (std::int64_t i = 0; i < ticks; ++i) animationTick(animation);
    animationDestroy(animation);
    return raster.pixels();
}

// 152 x 112: unitX 25, unitY 23, disc radius 18 at (25, 43), half height 22.
constexpr int smallWidth = 152;
constexpr int smallHeight = 112;
constexpr std::int64_t smallCycle = 8 * 22 + 2 * 49;

TEST_F(RenderCli, RendersAWholeCycleByDefault) {
    const RunResult result = run({"--size", "152x112", "--term", "0", "--out", "bias.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(listing(), std::set<std::string>{"bias.png"});
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "bias.png", width, height);
    ASSERT_EQ(width, smallWidth);
    ASSERT_EQ(height, smallHeight);
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 0, smallCycle));

    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
    // The preview-sized disc is round and whole: radius 18 under a half
    // height of 22.
    for (int r = -18; r < 18; ++r) {
        for (int c = -18; c < 18; ++c) {
            if (c * c + r * r <= 18 * 18) {
                ASSERT_EQ(at(25 + c, 43 + r), 0x000000FFu) << c << "," << r;
            }
        }
    }
    // The end of the cycle blanked the caption band's rows 0 to 18.
    for (int y = 0; y <= 18; ++y) {
        for (int x = 0; x < width; ++x) ASSERT_EQ(at(x, y), colorBlack) << x << "," << y;
    }
}

TEST_F(RenderCli, FirstTickWritesCaptionsAndReplacesTheOutput) {
    std::ofstream(work / "first.png") << "old";
    const mode_t mask = umask(022);
    const RunResult result = run({"--size", "152x112", "--term", "5", "--ticks", "1", "--out", "first.png"});
    umask(mask);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(listing(), std::set<std::string>{"first.png"});
    EXPECT_EQ(
        fs::status(work / "first.png").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "first.png", width, height);
    ASSERT_EQ(width, smallWidth);
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 5, 1));

    // The name, in yellow, lies in its cell: rows 1 to 16 of columns 0 to 48.
    int yellow = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 49; ++x) {
            const Color c = pixels[static_cast<std::size_t>(y) * width + x];
            if (c == colorYellow) ++yellow;
            if (y == 0 || y >= 17) {
                EXPECT_EQ(c, colorBlack) << x << "," << y;
            }
        }
    }
    EXPECT_GT(yellow, 0);
}

// The band and its text grow with the resolution and the text stays inside
// the band; at 96 the picture is the default one.
TEST_F(RenderCli, DpiScalesTheCaptionBand) {
    ASSERT_EQ(run({"--size", "1024x768", "--term", "5", "--ticks", "1", "--dpi", "96", "--out", "96.png"})
                  .exitCode,
              0);
    const RunResult result =
        run({"--size", "1024x768", "--term", "5", "--ticks", "1", "--dpi", "192", "--out", "192.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int width = 0;
    int height = 0;
    EXPECT_EQ(readPng(work / "96.png", width, height), renderInProcess(1024, 768, 5, 1));
    const std::vector<Color> pixels = readPng(work / "192.png", width, height);
    EXPECT_EQ(pixels, renderInProcess(1024, 768, 5, 1, {}, true, 192));
    // The text rectangle covers rows 0 to 37 of the 40-row band: the ink
    // reaches below the 96-DPI cell and stays above row 38.
    int lowestInk = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<std::size_t>(y) * width + x] == colorYellow) lowestInk = y;
    EXPECT_GT(lowestInk, 20);
    EXPECT_LT(lowestInk, 38);
}

// Areas too small for the pictures still give a picture of the asked size;
// where the layout's cycle is not positive the default runs no ticks.
TEST_F(RenderCli, RendersAreasTooSmallForThePictures) {
    const struct {
        const char* size;
        const char* ticks;
        int width;
        int height;
    } cases[] = {
        {"1x1", nullptr, 1, 1}, {"6x10", nullptr, 6, 10}, {"6x10", "40", 6, 10}, {"152x21", "40", 152, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string> args = {"--size", c.size, "--term", "3", "--out", "tiny.png"};
        if (c.ticks != nullptr) args.insert(args.end(), {"--ticks", c.ticks});
        const RunResult result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0;
        int height = 0;
        const std::vector<Color> pixels = readPng(work / "tiny.png", width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const std::int64_t ticks = c.ticks != nullptr ? std::stoll(c.ticks) : 0;
        EXPECT_EQ(pixels, renderInProcess(c.width, c.height, 3, ticks));
    }
}

TEST_F(RenderCli, RendersWithoutCaptionsWhenNoFontIsFound) {
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const RunResult result =
        finish(start({"--size", "152x112", "--term", "5", "--ticks", "1", "--out", "bare.png"},
                     {"FONTCONFIG_FILE=" + (root / "fonts.conf").string()}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.rfind("ondelis-render: warning: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "bare.png", width, height);
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 5, 1, {}, false));
}

TEST_F(RenderCli, ReadsTheSettingsFile) {
    std::ofstream(work / "control.ini") << "[ScreenSaver.Ondelis]\nDisplay Illustration=0\n";
    const RunResult result = run({"--size", "152x112", "--term", "5", "--ticks", "1", "--settings",
                                  "control.ini", "--out", "plain.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "plain.png", width, height);
    SaverSettings settings;
    settings.displayIllustration = 0;
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 5, 1, settings));
    for (int i = 0; i < 20 * width; ++i) ASSERT_EQ(pixels[static_cast<std::size_t>(i)], colorBlack) << i;
}

// --optics chooses the model over the settings file's Exact Optics key.
TEST_F(RenderCli, DrawsTheModelThatOpticsOrTheSettingsChoose) {
    std::ofstream(work / "exact.ini") << "[ScreenSaver.Ondelis]\nExact Optics=1\n";
    SaverSettings defined;
    SaverSettings exact;
    exact.exactOptics = 1;
    const std::int64_t cycle = ticksPerTerm(computeLayout(smallWidth, smallHeight)) - 1;
    const std::vector<Color> exactPixels = renderInProcess(smallWidth, smallHeight, 4, cycle, exact);
    EXPECT_NE(exactPixels, renderInProcess(smallWidth, smallHeight, 4, cycle, defined));
    const std::string ticks = std::to_string(cycle);
    const struct {
        std::vector<std::string> args;
        const SaverSettings& settings;
    } cases[] = {
        {{"--optics", "exact"}, exact},
        {{"--settings", "exact.ini"}, exact},
        {{"--settings", "exact.ini", "--optics", "defined"}, defined},
        {{"--optics", "defined"}, defined},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--size",  "152x112", "--term", "4",
                                         "--ticks", ticks,     "--out",  "o.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0;
        int height = 0;
        EXPECT_EQ(readPng(work / "o.png", width, height),
                  renderInProcess(smallWidth, smallHeight, 4, cycle, c.settings));
    }
}

}  // namespace
}  // namespace ondelis
