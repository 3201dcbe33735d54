// ondelis-render: runs the animation headless on a memory raster for a given
// number of timer ticks and writes the result as a PNG file.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "animation/layout.h"
#include "animation/memory_raster.h"
#include "host/common/arguments.h"
#include "host/common/font.h"
#include "host/common/random_source.h"
#include "host/common/standard_streams.h"
#include "host/common/term_list.h"
#include "host/render/options.h"
#include "host/render/output_file.h"
#include "optics/terms.h"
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
    "  --term K         first term, a row index 0 to 21 or its Z number such as Z4\n"
    "                   (the list below; default: chosen at random)\n"
    "  --ticks N        number of timer ticks to run, 0 or more (default: one whole\n"
    "                   cycle of the first term but its last tick, which blanks the\n"
    "                   caption: 8 x halfHeight + 2 x sectionHalfWidth - 1)\n"
    "  --settings FILE  read the settings from section [ScreenSaver.Ondelis] of\n"
    "                   this INI file, a regular file of at most 1 MiB (default:\n"
    "                   the built-in defaults)\n"
    "  --optics MODEL   exact: the exact diffraction integral; defined: the saver's\n"
    "                   defined approximation (default: as the settings say, defined)\n"
    "  --out FILE.png   the picture to write, a regular file; an existing one is\n"
    "                   replaced only when the render succeeds\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Each option is written --NAME VALUE or --NAME=VALUE, and at most once; a\n"
    "size may also be written WXH.\n"
    "\n"
    "A render that takes longer than a second shows its progress on stderr.\n"
    "Exit status: 0 on success; 2 for a bad argument, an unreadable settings file or\n"
    "an output path that cannot be written or is no regular file; 1 when writing\n"
    "the picture fails.\n";

void printError(const std::string& message) { printProgramError(programName, message); }

// The render's progress, once it has taken a second. On a terminal one line
// is rewritten in place, at most four times a second; anywhere else, such as
// a log, each report is a line of its own, one per tenth of the work.
class Progress {
public:
    // The terminal is looked up once, so the style of the reports stays the same for the whole
    // run.
    explicit Progress(std::int64_t total)
        : total_(total), start_(Clock::now()), last_(start_), terminal_(isatty(STDERR_FILENO) == 1) {}

    void update(std::int64_t done) {
        const Clock::time_point now = Clock::now();
        // A render that ends within the first second never gets past this line, and finish() then
        // stays silent too.
        if (now - start_ < std::chrono::seconds(1)) return;
        // The first report is not held back, as shown_ is still false. In a log, a first report at
        // 37% is followed by the next one at 47% or later.
        if (terminal_ ? shown_ && now - last_ < std::chrono::milliseconds(250)
                      : shown_ && percentOf(done) < lastPercent_ + 10) {
            return;
        }
        last_ = now;
        show(done);
    }

    void finish() {
        if (!shown_) return;
        // The last update may have logged 100% already, and a second such line would only repeat
        // it. On a terminal the line is still open and needs its newline.
        if (!terminal_ && lastPercent_ == 100) return;
        show(total_);
        if (terminal_) std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;

    int percentOf(std::int64_t done) const {
        // Division rounds down, so 1999 of 2000 ticks is 99% and 100 appears only when all are
        // done. A total of 0 counts as finished, which also avoids dividing by zero.
        return total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
    }

    void show(std::int64_t done) {
        lastPercent_ = percentOf(done);
        if (terminal_) {
            // The carriage return goes back to the start of the line, and the fixed width of the
            // number lets each report cover the one before.
            std::fprintf(stderr, "\r%s: %3d%%", programName, lastPercent_);
        } else {
            std::fprintf(stderr, "%s: %3d%%\n", programName, lastPercent_);
        }
        std::fflush(stderr);
        shown_ = true;
    }

    std::int64_t total_;
    Clock::time_point start_;
    // Must stay declared after start_: members are initialised in declaration order and last_
    // copies start_.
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
            std::printf("\n%s", termListText().c_str());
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

    // By default the cycle but its last tick, which blanks the caption band:
    // the caption still names the term of the pictures, all of them drawn
    // but the third focal image's last row and centre mark, which that tick
    // draws too.
    std::int64_t ticks = options.ticks;
    if (!options.ticksGiven) {
        const std::int64_t cycle = ticksPerTerm(computeLayout(options.width, options.height, options.dpi));
        ticks = cycle > 1 ? cycle - 1 : 0;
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
    if (!ondelis::fillClosedStandardStreams(ondelis::programName)) return ondelis::exitFailure;
    // Running out of memory must not leave the hidden file behind.
    return ondelis::runUnlessOutOfMemory(ondelis::programName, ondelis::run, argc, argv,
                                         ondelis::forgetPending);
}
