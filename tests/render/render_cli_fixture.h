#pragma once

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
#include <functional>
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
#include "read_file.h"
#include "settings/settings.h"

// What the renderer's command-line tests share: a scratch directory to run
// it in, and the renderer's streams and exit.

namespace ondelis {
namespace test {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;  // -1 when the child ended by a signal
    int signal = 0;     // the signal that ended it, else 0
    std::string out;
    std::string err;
};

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
            if (beforeExec && !beforeExec()) _exit(127);
            if (runAs &&
                (setgroups(0, nullptr) != 0 || setresgid(runAs->second, runAs->second, runAs->second) != 0 ||
                 setresuid(runAs->first, runAs->first, runAs->first) != 0)) {
                _exit(127);
            }
            if (chdir(work.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            for (int descriptor : closedStreams) close(descriptor);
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
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return RunResult();
        return collect(true, status);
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
        return collect(done == child, status);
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

    // The outcome of a child that waitpid reported with status, or of one
    // that never ended by itself (exited false); its streams either way.
    RunResult collect(bool exited, int status) const {
        RunResult result;
        result.exitCode = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = exited && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.out = readFile(capture("stdout"));
        result.err = readFile(capture("stderr"));
        return result;
    }

    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root;
    fs::path work;
    std::optional<std::pair<uid_t, gid_t>> runAs;  // the user and group the renderer runs as, if not ours
    std::vector<int> closedStreams;                // standard descriptors the renderer starts without
    std::function<bool()> beforeExec;              // run in the child, as root where the test is, before exec
    std::string program = ONDELIS_RENDER_BINARY;
};

}  // namespace test
}  // namespace ondelis
