#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include "render_cli_fixture.h"

namespace ondelis::test {
namespace {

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

// In a mount namespace of the calling process's own, the directory made a
// read-only view of itself; false where that is not allowed.
bool mountReadOnly(const fs::path& directory) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// A writable picture on a read-only mount is refused with the system's own
// reason, not a permission that the file does have.
TEST_F(RenderCli, OutputOnAReadOnlyMountGivesThatReason) {
    const fs::path mounted = work / "ro";
    fs::create_directory(mounted);
    std::ofstream(mounted / "old.png") << "old";
    const pid_t probe = fork();
    if (probe == 0) _exit(mountReadOnly(mounted) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no mount namespace may be made here";

    beforeExec = [mounted] { return mountReadOnly(mounted); };
    const RunResult result = run({"--size", "16x30", "--ticks", "1", "--out", "ro/old.png"});
    expectOneLineError(result, 2);
    EXPECT_EQ(result.err, "ondelis-render: cannot write 'ro/old.png': Read-only file system\n");
    EXPECT_EQ(readFile(mounted / "old.png"), "old");
}

// A standard stream closed at the start is /dev/null to the renderer: the
// hidden file never takes its number, and no message (here the warning of
// a system without fonts) ends up in the picture.
TEST_F(RenderCli, ClosedStandardStreamsStayOutOfThePicture) {
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const std::vector<std::string> noFonts = {"FONTCONFIG_FILE=" + (root / "fonts.conf").string()};
    const std::vector<std::string> picture = {"--size",  "64x48", "--term", "5",
                                              "--ticks", "3",     "--out",  "p.png"};
    ASSERT_EQ(finish(start(picture, noFonts)).exitCode, 0);
    const std::string expected = readFile(work / "p.png");
    for (int closed : {0, 1, 2}) {
        SCOPED_TRACE(closed);
        closedStreams = {closed};
        const pid_t child = start({"--size", "64x48", "--ticks", "100000000", "--out", "long.png"});
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (listing().size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::error_code error;
        const fs::path stream =
            fs::read_symlink("/proc/" + std::to_string(child) + "/fd/" + std::to_string(closed), error);
        kill(child, SIGTERM);
        EXPECT_EQ(finish(child).signal, SIGTERM);
        EXPECT_EQ(stream, "/dev/null");

        const RunResult result = finish(start(picture, noFonts));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(readFile(work / "p.png"), expected);
        EXPECT_EQ(listing(), std::set<std::string>{"p.png"});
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

}  // namespace
}  // namespace ondelis::test
