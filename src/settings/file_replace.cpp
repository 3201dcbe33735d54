/*
 * Supplies the steps for changing a file's contents through POSIX calls, either by a new file
 * beside it or in place. For a new file, the link chain is followed first, the sibling is created
 * next to the file found, and mode and owner are set on its descriptor before the data is written.
 * Descriptors stay open for the caller to close, on failure too.
 */
#include "settings/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ondelis {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int maxLinks = 40;

// Keeps the slash, so a name can be appended as it is: "a/b" gives "a/", and "b" gives an empty
// text, which means the current directory.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool resolveSymlinks(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hops = 0; hops <= maxLinks; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            // A missing name ends the chain as a valid target, so a link to a file not yet created
            // still resolves.
            if (errno != ENOENT) return false;
            target = current;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = current;
            return true;
        }
        // Some file systems report size 0 for a link, hence the fallback of 255. The extra byte
        // lets a complete read come out shorter than the buffer.
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        for (;;) {
            const ssize_t length = readlink(current.c_str(), link.data(), link.size());
            if (length < 0) return false;
            // readlink cuts a long text without saying so; a full buffer may therefore be a cut
            // one and is read again at twice the size.
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(link.size() * 2);
        }
        const std::string named(link.begin(), link.end());
        // A relative link counts from the directory that holds it: "/etc/a" naming "b" leads to
        // "/etc/b".
        current = !named.empty() && named.front() == '/' ? named : directoryOf(current) + named;
    }
    errno = ELOOP;
    return false;
}

int createSibling(const std::string& target, std::string& temporary) {
    const std::string directory = directoryOf(target);
    const std::string base = target.substr(directory.size());
    // mkstemp fills in the X's in this string, so the caller gets the real name. Staying in the
    // same directory keeps the later rename within it.
    temporary = directory + "." + base + ".XXXXXX";
    int descriptor = mkstemp(temporary.data());
    if (descriptor >= 0 || errno != ENAMETOOLONG) return descriptor;
    // The name itself is too long to carry a suffix.
    temporary = directory + ".ondelis-XXXXXX";
    return mkstemp(temporary.data());
}

bool matchModeAndOwner(int descriptor, const struct stat* existing, bool& ownerKept) {
    ownerKept = true;
    if (existing == nullptr) {
        // umask can be read only by setting it, so the old mask goes straight back. With mask 022
        // the file gets mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(descriptor, 0666 & ~mask) == 0;
    }
    struct stat created {};
    if (fstat(descriptor, &created) != 0) return false;
    if (created.st_uid != existing->st_uid || created.st_gid != existing->st_gid) {
        // Only a privileged process may give a file away; any process may
        // still hand it to one of its own groups.
        if (fchown(descriptor, existing->st_uid, existing->st_gid) != 0) {
            // Stays false even if the group alone can be set below.
            ownerKept = false;
            const bool groupSet = fchown(descriptor, static_cast<uid_t>(-1), existing->st_gid) == 0;
            (void)groupSet;
        }
    }
    // After fchown, which may clear the set-id bits.
    return fchmod(descriptor, existing->st_mode & 07777) == 0;
}

bool isWritableFile(const std::string& path, const struct stat& info) {
    if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    // AT_EACCESS tests the effective ids, which writing uses, rather than the real ones.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool writeAll(int descriptor, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = write(descriptor, data + written, size - written);
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 also ends the loop, which would otherwise make no progress.
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

bool overwriteFile(int descriptor, const char* data, std::size_t size) {
    struct stat before {};
    if (fstat(descriptor, &before) != 0) return false;
    if (size > static_cast<std::size_t>(before.st_size)) {
        const int failed = posix_fallocate(descriptor, 0, static_cast<off_t>(size));
        // A file system that cannot reserve space is written all the same.
        if (failed != 0 && failed != EOPNOTSUPP && failed != EINVAL) {
            // A reservation that ran out part way may have grown the file.
            const int truncated = ftruncate(descriptor, before.st_size);
            static_cast<void>(truncated);
            // posix_fallocate returns its error instead of setting errno, and ftruncate may have
            // changed errno since.
            errno = failed;
            return false;
        }
    }
    // Cutting to size comes after the writing, so a shorter text drops the old tail last.
    return lseek(descriptor, 0, SEEK_SET) == 0 && writeAll(descriptor, data, size) &&
           ftruncate(descriptor, static_cast<off_t>(size)) == 0 && fsync(descriptor) == 0;
}

}  // namespace ondelis
