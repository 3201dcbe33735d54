#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace ondelis {

// A file is replaced by writing a hidden file beside it and renaming that over
// it, so that readers see the old file or the new one and never a part. These
// helpers keep such a replacement from changing what it should not: the link
// that names the file, its mode and its owner.

// The file that a write to path reaches: the end of path's chain of symbolic
// links, which need not exist yet. False (errno set) for a loop or a link that
// cannot be read.
bool resolveSymlinks(const std::string& path, std::string& target);

// Creates a new, empty, private file in the directory of target, named after
// target when the name leaves room for that and with a short name otherwise.
// Returns its descriptor and puts its name in temporary; -1 with errno set.
int createSibling(const std::string& target, std::string& temporary);

// Gives the new file the mode of the file it replaces, or the usual mode of a
// created file when existing is null, and the old file's owner and group
// where the process may set them. False when the mode could not be set;
// ownerKept tells whether the new file's owner and group are the old ones.
bool matchModeAndOwner(int descriptor, const struct stat* existing, bool& ownerKept);

// Whether an existing file may be replaced or rewritten: a regular file that
// is not read-only and that the process may write. A privileged process
// could write a read-only file; it is refused all the same. False with errno
// set to the reason, such as EROFS for a file on a read-only mount.
bool isWritableFile(const std::string& path, const struct stat& info);

// Writes all size bytes at the descriptor's offset, retrying short writes.
bool writeAll(int descriptor, const char* data, std::size_t size);

// Makes the open regular file hold exactly size bytes of data. Room for them
// is taken first, so that a full file system or a file-size limit fails
// before anything has changed; once the writing has begun, a failure may
// leave the file part old, part new.
bool overwriteFile(int descriptor, const char* data, std::size_t size);

}  // namespace ondelis
