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
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/render/font.h"
#include "host/render/png_writer.h"
#include "optics/terms.h"
#include "settings/ini_profile.h"
#include "settings/settings.h"

namespace ondelis {
namespace {

constexpr const char* programName = "ondelis-render";
constexpr int exitFailure = 1;  // the render ran but its file could not be written
constexpr int exitUsage = 2;    // bad arguments, settings or output path
constexpr std::int64_t maxSide = 16384;
constexpr std::int64_t maxTicks = INT64_MAX;

constexpr const char* usageText =
    "Usage: ondelis-render [OPTION]... --out FILE.png\n"
    "Runs the Ondelis animation headless and writes what it drew as a PNG file.\n"
    "\n"
    "  --size WxH       drawing area in pixels, each side 1 to 16384 (default 1024x768)\n"
    "  --term K         first term of the table, 0 to 21 (default: chosen at random)\n"
    "  --ticks N        number of timer ticks to run, 0 or more (default: one whole\n"
    "                   cycle of the first term, 8 x halfHeight + 2 x sectionHalfWidth)\n"
    "  --settings FILE  read the six settings from section [ScreenSaver.Ondelis] of\n"
    "                   this INI file (default: the built-in defaults)\n"
    "  --out FILE.png   the picture to write; an existing file is replaced only when\n"
    "                   the render succeeds\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "A render that takes longer than a second shows its progress on stderr.\n"
    "Exit status: 0 on success; 2 for a bad argument, an unreadable settings file or\n"
    "an output path that cannot be written; 1 when writing the picture fails.\n";

struct RenderOptions {
    std::int32_t width = 1024;
    std::int32_t height = 768;
    bool termGiven = false;
    std::int32_t term = 0;
    bool ticksGiven = false;
    std::int64_t ticks = 0;
    bool settingsGiven = false;
    std::string settingsPath;
    std::string outPath;
    bool help = false;
    bool version = false;
};

void printError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
}

// An argument as it appears in a message: quoted, on one line, with control
// characters shown as '?' so that no terminal sequence passes through.
std::string quoted(const std::string& text) {
    std::string shown = "'";
    for (unsigned char c : text) shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    return shown + "'";
}

// Decimal digits only, no sign or blanks, at most limit.
bool parseCount(const std::string& text, std::int64_t limit, std::int64_t& value) {
    if (text.empty()) return false;
    std::int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        if (result > (limit - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool parseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (!parseCount(text.substr(0, cross), maxSide, w) || !parseCount(text.substr(cross + 1), maxSide, h)) {
        return false;
    }
    if (w < 1 || h < 1) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

bool parseArguments(int argc, char** argv, RenderOptions& options, std::string& error) {
    bool outGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            options.help = true;
            return true;
        }
        if (option == "--version") {
            options.version = true;
            return true;
        }
        if (option != "--size" && option != "--term" && option != "--ticks" && option != "--settings" &&
            option != "--out") {
            error = option.rfind('-', 0) == 0 ? "unknown option " + quoted(option) + " (see --help)"
                                              : "unexpected argument " + quoted(option) + " (see --help)";
            return false;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value (see --help)";
            return false;
        }
        const std::string value = argv[++i];
        std::int64_t number = 0;
        if (option == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size needs WxH, two whole numbers from 1 to 16384, not " + quoted(value);
                return false;
            }
        } else if (option == "--term") {
            if (!parseCount(value, aberrationTermCount - 1, number)) {
                error = "--term needs a whole number from 0 to 21, not " + quoted(value);
                return false;
            }
            options.termGiven = true;
            options.term = static_cast<std::int32_t>(number);
        } else if (option == "--ticks") {
            if (!parseCount(value, maxTicks, number)) {
                error = "--ticks needs a whole number of 0 or more, not " + quoted(value);
                return false;
            }
            options.ticksGiven = true;
            options.ticks = number;
        } else if (option == "--settings") {
            options.settingsGiven = true;
            options.settingsPath = value;
        } else {
            if (value.empty()) {
                error = "--out needs a file name";
                return false;
            }
            outGiven = true;
            options.outPath = value;
        }
    }
    if (!outGiven) {
        error = "missing --out FILE.png (see --help)";
        return false;
    }
    return true;
}

// The picture is written to a hidden file beside the output and renamed over
// it only when complete, so a failed or interrupted render leaves no partial
// picture and keeps an existing one.
char pendingPath[4096];

void removePendingOnSignal(int signalNumber) {
    if (pendingPath[0] != 0) unlink(pendingPath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void forgetPending() {
    if (pendingPath[0] != 0) unlink(pendingPath);
    pendingPath[0] = 0;
}

// Opens the hidden file; -1 and an error message when the output's directory
// does not take it or the output is not a file.
int openPending(const std::string& outPath, std::string& error) {
    struct stat existing {};
    if (outPath.back() == '/' || (stat(outPath.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
        error = "cannot write " + quoted(outPath) + ": it is a directory";
        return -1;
    }
    const std::size_t slash = outPath.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : outPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? outPath : outPath.substr(slash + 1);
    std::string pattern = (slash == std::string::npos ? "" : directory) + "." + base + ".XXXXXX";
    if (pattern.size() >= sizeof pendingPath) {
        error = "cannot write " + quoted(outPath) + ": the path is too long";
        return -1;
    }
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    const int descriptor = mkstemp(pendingPath);
    if (descriptor < 0) {
        error = "cannot write " + quoted(outPath) + ": " + std::strerror(errno);
        pendingPath[0] = 0;
        return -1;
    }
    // mkstemp makes the file private; the picture gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    return descriptor;
}

// A percentage on one line, rewritten in place, once the render has taken a
// second; at most four updates a second.
class Progress {
public:
    explicit Progress(std::int64_t total) : total_(total), start_(Clock::now()), last_(start_) {}

    void update(std::int64_t done) {
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) ||
            (shown_ && now - last_ < std::chrono::milliseconds(250))) {
            return;
        }
        last_ = now;
        show(done);
    }

    void finish() {
        if (!shown_) return;
        show(total_);
        std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;

    void show(std::int64_t done) {
        const int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
        std::fprintf(stderr, "\r%s: %3d%%", programName, percent);
        std::fflush(stderr);
        shown_ = true;
    }

    std::int64_t total_;
    Clock::time_point start_;
    Clock::time_point last_;
    bool shown_ = false;
};

int run(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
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
        if (!isReadableFile(options.settingsPath.c_str())) {
            printError("cannot read settings file " + quoted(options.settingsPath));
            return exitUsage;
        }
        IniProfile profile(options.settingsPath);
        loadSettings(settings, profile, defaultSettingsSection);
    }

    std::signal(SIGINT, removePendingOnSignal);
    std::signal(SIGTERM, removePendingOnSignal);
    std::signal(SIGHUP, removePendingOnSignal);
    const int descriptor = openPending(options.outPath, error);
    if (descriptor < 0) {
        printError(error);
        return exitUsage;
    }
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        printError("cannot write " + quoted(options.outPath) + ": " + std::strerror(errno));
        close(descriptor);
        forgetPending();
        return exitUsage;
    }

    std::int64_t ticks = options.ticks;
    if (!options.ticksGiven) {
        const std::int64_t cycle = ticksPerTerm(computeLayout(options.width, options.height));
        ticks = cycle > 0 ? cycle : 0;
    }

    MemoryRaster raster(options.width, options.height, colorBlack);
    std::unique_ptr<FreeTypeFont> font = FreeTypeFont::openSansWithGreek(16);
    if (font == nullptr) printError("warning: no sans font with Greek letters found; captions stay blank");
    raster.setFont(font.get());

    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
    const std::int32_t firstTerm = options.termGiven ? options.term : pickRandomTerm();
    animationCreate(animation, raster, options.width, options.height, firstTerm);
    Progress progress(ticks);
    for (std::int64_t tick = 0; tick < ticks; ++tick) {
        animationTick(animation);
        progress.update(tick + 1);
    }
    progress.finish();
    animationDestroy(animation);

    const bool written = writePng(raster, stream) && fsync(fileno(stream)) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!written || !closed) {
        printError("cannot write " + quoted(options.outPath) + ": " +
                   std::strerror(written ? errno : writeError));
        forgetPending();
        return exitFailure;
    }
    if (std::rename(pendingPath, options.outPath.c_str()) != 0) {
        printError("cannot write " + quoted(options.outPath) + ": " + std::strerror(errno));
        forgetPending();
        return exitFailure;
    }
    pendingPath[0] = 0;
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
