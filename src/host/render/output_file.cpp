// The renderer's output file: written whole beside the output and renamed
// over it, and removed again by any signal that ends the render first.

#include "host/render/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "host/common/arguments.h"
#include "settings/file_replace.h"

namespace ondelis {

namespace {

// The picture is written to a hidden file beside the output and renamed over
// it only when complete, so a failed or interrupted render leaves no partial
// picture and keeps an existing one.
char pendingPath[4096];

// Every signal whose default action ends the process, but those that cannot
// be caught: each one takes the hidden file with it.
sigset_t endingSignals;

bool endsTheProcess(int number) {
    switch (number) {
        case SIGKILL:
        case SIGSTOP:
        case SIGCHLD:
        case SIGCONT:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGURG:
        case SIGWINCH:
            return false;
        default:
            return true;
    }
}

void removePendingOnSignal(int number, siginfo_t* info, void*) {
    // The file-size limit sends SIGXFSZ to the process itself; the write
    // that passed the limit then fails (EFBIG) and is reported as a failed
    // write. A SIGXFSZ from anyone else ends the render like any signal.
    if (number == SIGXFSZ && info->si_code == SI_USER && info->si_pid == getpid()) return;
    if (pendingPath[0] != 0) unlink(pendingPath);
    // Ends by the signal itself, so that whoever waits sees which one.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace

// Signals that whoever started the renderer ignored (as nohup does) stay
// ignored.
void installCleanupOnSignals() {
    sigemptyset(&endingSignals);
    struct sigaction action {};
    action.sa_sigaction = removePendingOnSignal;
    action.sa_flags = SA_SIGINFO;
    for (int number = 1; number <= SIGRTMAX; ++number) {
        if (!endsTheProcess(number)) continue;
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        sigaddset(&endingSignals, number);
    }
    action.sa_mask = endingSignals;
    for (int number = 1; number <= SIGRTMAX; ++number) {
        if (sigismember(&endingSignals, number) == 1) sigaction(number, &action, nullptr);
    }
}

namespace {

// While the hidden file is made or renamed, and while a picture is
// rewritten in place, a signal waits until the step is done.
class SignalsHeld {
public:
    SignalsHeld() { sigprocmask(SIG_BLOCK, &endingSignals, &previous_); }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void forgetPending() {
    SignalsHeld held;
    if (pendingPath[0] != 0) unlink(pendingPath);
    pendingPath[0] = 0;
}

// Opens the hidden file beside the file that the output names (through any
// symbolic links, which stay), with that file's mode and owner; or, where
// only the process itself could own the hidden file, that file for writing.
// False and an error message when the output is no writable regular file or
// its directory does not take the hidden file; a device or FIFO named there
// is never opened.
bool openOutput(const std::string& outPath, Output& output, std::string& error) {
    const std::string prefix = "cannot write " + quotedArgument(outPath) + ": ";
    if (outPath.back() == '/') {
        error = prefix + "it is a directory";
        return false;
    }
    std::string& target = output.target;
    if (!resolveSymlinks(outPath, target)) {
        error = prefix + std::strerror(errno);
        return false;
    }
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        error = prefix + std::strerror(errno);
        return false;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        error = prefix + "it is a directory";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        error = prefix + "it is not a regular file";
        return false;
    }
    if (exists && (existing.st_mode & 0222) == 0) {
        error = prefix + "it is read-only";
        return false;
    }
    if (exists && !isWritableFile(target, existing)) {
        error = prefix + std::strerror(errno);
        return false;
    }
    std::string temporary;
    int descriptor = -1;
    {
        SignalsHeld held;
        descriptor = createSibling(target, temporary);
        if (descriptor >= 0 && temporary.size() < sizeof pendingPath) {
            std::memcpy(pendingPath, temporary.c_str(), temporary.size() + 1);
        }
    }
    if (descriptor < 0) {
        error = prefix + std::strerror(errno);
        return false;
    }
    if (temporary.size() >= sizeof pendingPath) {
        close(descriptor);
        unlink(temporary.c_str());
        error = prefix + "the path is too long";
        return false;
    }
    bool ownerKept = true;
    if (!matchModeAndOwner(descriptor, exists ? &existing : nullptr, ownerKept)) {
        error = prefix + std::strerror(errno);
        close(descriptor);
        forgetPending();
        return false;
    }
    if (ownerKept) {
        output.descriptor = descriptor;
        return true;
    }
    close(descriptor);
    forgetPending();
    // Without waiting, in case something other than the file checked above
    // has taken its name since.
    descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = prefix + std::strerror(errno);
        return false;
    }
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || opened.st_dev != existing.st_dev ||
        opened.st_ino != existing.st_ino) {
        close(descriptor);
        error = prefix + "it was replaced while it was opened";
        return false;
    }
    output.descriptor = descriptor;
    output.inPlace = true;
    return true;
}

// Writes the picture where openOutput said and closes the descriptor. False
// with errno set when that failed; an existing output then stays as it was,
// but for a rewrite in place that failed after it had begun.
bool writeOutputWith(const Output& output, const std::function<bool(std::FILE*)>& write) {
    if (!output.inPlace) {
        std::FILE* stream = fdopen(output.descriptor, "wb");
        if (stream == nullptr) {
            const int error = errno;
            close(output.descriptor);
            forgetPending();
            errno = error;
            return false;
        }
        bool ok = write(stream) && fsync(fileno(stream)) == 0;
        int error = errno;
        if (std::fclose(stream) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (ok) {
            SignalsHeld held;
            ok = std::rename(pendingPath, output.target.c_str()) == 0;
            error = errno;
            if (ok) pendingPath[0] = 0;
        }
        if (!ok) forgetPending();
        errno = error;
        return ok;
    }
    // The whole picture is made before the output is touched.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    bool ok = memory != nullptr && write(memory);
    int error = errno;
    if (memory != nullptr && std::fclose(memory) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        SignalsHeld held;
        ok = overwriteFile(output.descriptor, buffer, size);
        error = errno;
    }
    std::free(buffer);
    if (close(output.descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
}

}  // namespace ondelis
