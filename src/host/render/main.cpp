// ondelis-render: runs the animation headless on a memory raster for a given
// number of timer ticks and writes the result as a PNG file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/common/font.h"
#include "host/render/options.h"
#include "host/render/png_writer.h"
#include "host/common/random_source.h"
#include "optics/terms.h"
#include "settings/file_replace.h"
#include "settings/ini_profile.h"
#include "settings/settings.h"

namespace ondelis {
namespace {

constexpr const char* programName = "ondelis-render";
constexpr int exitFailure = 1;  // the render ran but its file could not be written
constexpr int exitUsage = 2;    // bad arguments, settings or output path

constexpr const char* usageText =
    "Usage: ondelis-render [OPTION]... --out FILE.png\n"
    "Runs the Ondelis animation headless and writes what it drew as a PNG file.\n"
    "\n"
    "  --size WxH       drawing area in pixels, each side 1 to 16384 (default 1024x768)\n"
    "  --dpi N          the display's dots per inch, 48 to 960, which scale the\n"
    "                   caption band and its text (default 96)\n"
    "  --term K         first term of the table, 0 to 21 (default: chosen at random)\n"
    "  --ticks N        number of timer ticks to run, 0 or more (default: one whole\n"
    "                   cycle of the first term, 8 x halfHeight + 2 x sectionHalfWidth)\n"
    "  --settings FILE  read the six settings from section [ScreenSaver.Ondelis] of\n"
    "                   this INI file, a regular file of at most 1 MiB (default:\n"
    "                   the built-in defaults)\n"
    "  --optics MODEL   exact: the exact diffraction integral; defined: the saver's\n"
    "                   defined approximation (default: as the settings say, defined)\n"
    "  --out FILE.png   the picture to write, a regular file; an existing one is\n"
    "                   replaced only when the render succeeds\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "A render that takes longer than a second shows its progress on stderr.\n"
    "Exit status: 0 on success; 2 for a bad argument, an unreadable settings file or\n"
    "an output path that cannot be written or is no regular file; 1 when writing\n"
    "the picture fails.\n";

void printError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
}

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

void forgetPending() {
    SignalsHeld held;
    if (pendingPath[0] != 0) unlink(pendingPath);
    pendingPath[0] = 0;
}

// Where the picture goes: into the hidden file that then replaces the
// output, or, where that file could not take the output's owner and group,
// into the output itself once the render is done.
struct Output {
    int descriptor = -1;
    bool inPlace = false;
    std::string target;  // the file the output names, through any symbolic links
};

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
        error = prefix + std::strerror(EACCES);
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
bool writeOutput(const MemoryRaster& raster, const Output& output) {
    if (!output.inPlace) {
        std::FILE* stream = fdopen(output.descriptor, "wb");
        if (stream == nullptr) {
            const int error = errno;
            close(output.descriptor);
            forgetPending();
            errno = error;
            return false;
        }
        bool ok = writePng(raster, stream) && fsync(fileno(stream)) == 0;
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
    bool ok = memory != nullptr && writePng(raster, memory);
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

// The render's progress, once it has taken a second. On a terminal one line
// is rewritten in place, at most four times a second; anywhere else, such as
// a log, each report is a line of its own, one per tenth of the work.
class Progress {
public:
    explicit Progress(std::int64_t total)
        : total_(total), start_(Clock::now()), last_(start_), terminal_(isatty(STDERR_FILENO) == 1) {}

    void update(std::int64_t done) {
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1)) return;
        if (terminal_ ? shown_ && now - last_ < std::chrono::milliseconds(250)
                      : shown_ && percentOf(done) < lastPercent_ + 10) {
            return;
        }
        last_ = now;
        show(done);
    }

    void finish() {
        if (!shown_) return;
        if (!terminal_ && lastPercent_ == 100) return;
        show(total_);
        if (terminal_) std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;

    int percentOf(std::int64_t done) const {
        return total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
    }

    void show(std::int64_t done) {
        lastPercent_ = percentOf(done);
        if (terminal_) {
            std::fprintf(stderr, "\r%s: %3d%%", programName, lastPercent_);
        } else {
            std::fprintf(stderr, "%s: %3d%%\n", programName, lastPercent_);
        }
        std::fflush(stderr);
        shown_ = true;
    }

    std::int64_t total_;
    Clock::time_point start_;
    Clock::time_point last_;
    bool terminal_;
    bool shown_ = false;
    int lastPercent_ = 0;
};

int run(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!parseRenderArguments(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        printError(error);
        return exitUsage;
    }
    if (options.help || options.version) {
        if (options.help) {
            std::fputs(usageText, stdout);
        } else {
            std::printf("%s %s\n", programName, ONDELIS_VERSION);
        }
        return std::fflush(stdout) == 0 ? 0 : exitFailure;
    }

    SaverSettings settings;
    if (options.settingsGiven) {
        // The profile reader takes a missing or unreadable file for an empty
        // one; a file named on the command line must be there.
        std::string text;
        if (!readSettingsFile(options.settingsPath, text, error)) {
            printError(error);
            return exitUsage;
        }
        IniText profile(std::move(text));
        loadSettings(settings, profile, defaultSettingsSection);
    }
    if (options.optics >= 0) settings.exactOptics = options.optics;

    installCleanupOnSignals();
    Output output;
    if (!openOutput(options.outPath, output, error)) {
        printError(error);
        return exitUsage;
    }

    std::int64_t ticks = options.ticks;
    if (!options.ticksGiven) {
        const std::int64_t cycle = ticksPerTerm(computeLayout(options.width, options.height, options.dpi));
        ticks = cycle > 0 ? cycle : 0;
    }

    MemoryRaster raster(options.width, options.height, colorBlack);
    std::unique_ptr<FreeTypeFont> font = FreeTypeFont::openSansWithGreek(captionCellHeightAt(options.dpi));
    if (font == nullptr) printError("warning: no sans font with Greek letters found; captions stay blank");
    raster.setFont(font.get());

    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
    const std::int32_t firstTerm = options.termGiven ? options.term : pickRandomTerm(randomValue());
    animationCreate(animation, raster, options.width, options.height, firstTerm, options.dpi);
    Progress progress(ticks);
    for (std::int64_t tick = 0; tick < ticks; ++tick) {
        animationTick(animation);
        progress.update(tick + 1);
    }
    progress.finish();
    animationDestroy(animation);

    if (!writeOutput(raster, output)) {
        printError("cannot write " + quotedArgument(options.outPath) + ": " + std::strerror(errno));
        return exitFailure;
    }
    return 0;
}

}  // namespace
}  // namespace ondelis

int main(int argc, char** argv) {
    // The one failure the core can raise: a raster too large for the memory
    // at hand. It must not leave the hidden file behind.
    try {
        return ondelis::run(argc, argv);
    } catch (const std::bad_alloc&) {
        ondelis::forgetPending();
        ondelis::printError("out of memory");
        return ondelis::exitFailure;
    }
}
