/*
 * Reads what a command-line program is given and reports what goes wrong. readSettingsFile quotes
 * the path through quotedArgument and hands its message back in error, leaving the printing to the
 * caller. runUnlessOutOfMemory wraps the whole program and reports through printProgramError.
 */
#include "host/common/arguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace ondelis {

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

std::string quotedArgument(const std::string& text) {
    std::string shown = "'";
    // The unsigned type matters: as a signed char, a UTF-8 byte from 0x80 up would be negative,
    // fall below 0x20 and turn into '?'.
    for (unsigned char c : text) shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    return shown + "'";
}

namespace {

// Larger than any settings file the saver writes by far, small enough to read
// at once.
constexpr off_t maxSettingsBytes = 1 << 20;

}  // namespace

bool readSettingsFile(const std::string& path, std::string& text, std::string& error) {
    const std::string prefix = "cannot read settings file " + quotedArgument(path) + ": ";
    struct stat info {};
    // Checked before opening too, as opening some devices has effects.
    if (stat(path.c_str(), &info) != 0) {
        error = prefix + std::strerror(errno);
        return false;
    }
    // The path may name something else by now, so O_NONBLOCK keeps a FIFO from blocking the open
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int descriptor = S_ISREG(info.st_mode) ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY) : -1;
    // From here info describes the opened file itself, not the path. Mode 0 is neither a directory
    // nor a regular file, so a failed fstat is refused below.
    if (descriptor >= 0 && fstat(descriptor, &info) != 0) info.st_mode = 0;
    bool ok = false;
    if (S_ISDIR(info.st_mode)) {
        error = prefix + "it is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        error = prefix + "it is not a regular file";
    } else if (descriptor < 0) {
        // Reached only when stat saw a regular file and open failed, so errno is the one open
        // left.
        error = prefix + std::strerror(errno);
    } else if (info.st_size > maxSettingsBytes) {
        error = prefix + "it is larger than 1 MiB";
    } else {
        // The size may change while the file is read; no more than the limit
        // is ever read.
        text.clear();
        char chunk[65536];
        // Earlier refusals leave text untouched, but a failure from here on can leave part of the
        // file in it.
        ok = true;
        for (;;) {
            const ssize_t count = read(descriptor, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                error = prefix + std::strerror(errno);
                ok = false;
                break;
            }
            if (count == 0) break;
            text.append(chunk, static_cast<std::size_t>(count));
            if (text.size() > static_cast<std::size_t>(maxSettingsBytes)) {
                error = prefix + "it is larger than 1 MiB";
                ok = false;
                break;
            }
        }
    }
    if (descriptor >= 0) close(descriptor);
    return ok;
}

void printProgramError(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

int runUnlessOutOfMemory(const char* program, int (*run)(int, char**), int argc, char** argv,
                         void (*forget)()) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwinding has already destroyed run's locals here, so forget can rely only on state that
        // lives outside them.
        if (forget) forget();
        printProgramError(program, "out of memory");
        return 1;
    }
}

}  // namespace ondelis
