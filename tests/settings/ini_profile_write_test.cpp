/*
 * Checks, byte for byte, what IniProfile writes and which files it refuses. The tests set up files
 * in a directory of their own, call writeString, then compare the raw bytes from readFile. Several
 * also stat the file or count the directory's entries, since putting a new file in place of the
 * old could show in links, owner, mode or leftovers. Steps that need root run only when the
 * effective user is root, and the expected entry counts follow suit.
 */
#include "settings/ini_profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ini_profile_rig.h"

namespace ondelis {
namespace {

using namespace std::string_view_literals;
using testing::IniProfileTest;

// A missing file (nullopt), the write, and the bytes of the file afterwards.
// Apart from the key written, the file keeps its bytes; Wine instead writes
// the whole file anew, without blank lines and with blanks around '=' gone.
TEST_F(IniProfileTest, WriteChangesOnlyTheKey) {
    struct {
        // nullopt means no file exists before the write, "" means an empty one; both must end up
        // holding the section and the key.
        std::optional<std::string_view> content;
        // Names match without regard to case, and the first matching section or key wins. Leading
        // blanks of a name are dropped but trailing ones stay, so " B " becomes [B ]. An empty
        // section name puts the key ahead of the first header, after a byte order mark if there is
        // one.
        const char* section;
        const char* key;
        // Leading blanks and control characters go, trailing blanks and quotes stay: " 7 " is
        // stored as "7 ".
        const char* value;
        // A replaced value keeps the text before it and loses the blanks after it: "  k = 1  "
        // becomes "  k = 2". A new key goes below the section's last non-blank line, so the blank
        // line before [B] still separates the sections. Added lines end in LF if the file uses
        // only LF, otherwise in CRLF.
        std::string_view expected;
    } cases[] = {
        {std::nullopt, "ScreenSaver.Ondelis", "Linear", "0", "[ScreenSaver.Ondelis]\r\nLinear=0\r\n"sv},
        {""sv, "A", "k", "v", "[A]\r\nk=v\r\n"sv},
        {"[A]\r\nk=1\r\n"sv, "A", "k", "2", "[A]\r\nk=2\r\n"sv},
        {"[A]\r\nk=1\r\n"sv, "A", "k", "1", "[A]\r\nk=1\r\n"sv},
        {"[A]\r\n  k = 1  \r\n"sv, "A", "k", "2", "[A]\r\n  k = 2\r\n"sv},
        {"[A]\r\nk=\r\n"sv, "A", "k", "2", "[A]\r\nk=2\r\n"sv},
        {"[A]\r\nk=1\r\n"sv, "A", "K", "2", "[A]\r\nk=2\r\n"sv},
        {"[a]\r\nk=1\r\n"sv, "A", "n", "2", "[a]\r\nk=1\r\nn=2\r\n"sv},
        {"[A]\r\nk=1\r\nk=2\r\n"sv, "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"sv},
        {"[A]\r\nk\r\nk=5\r\n"sv, "A", "k", "3", "[A]\r\nk=3\r\nk=5\r\n"sv},
        {"[A]\r\n  k  \r\n"sv, "A", "k", "3", "[A]\r\n  k=3\r\n"sv},
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"sv, "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"sv},
        {"[A]\r\nx=1\r\n;c\r\n\r\n[B]\r\ny=2\r\n"sv, "A", "k", "v",
         "[A]\r\nx=1\r\n;c\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"sv},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n"sv, "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\ny=2\r\nk=v\r\n"sv},
        {"[A]\r\nx=1"sv, "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"sv},
        {"[A]\r\nx=1"sv, "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"sv},
        {"[A]\r\nx=1\r\n\r\n"sv, "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"sv},
        {"[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=9\r\n"sv, "A", "k", "3", "[A]\r\nk=3\r\n[B]\r\n[a]\r\nk=9\r\n"sv},
        {"[A]\r\nk=1\r\n[B]\r\n[a]\r\nm=9\r\n"sv, "A", "m", "3",
         "[A]\r\nk=1\r\nm=3\r\n[B]\r\n[a]\r\nm=9\r\n"sv},
        {"[A]\nx=1\n"sv, "A", "x", "2", "[A]\nx=2\n"sv},
        {"[A]\nx=1\n"sv, "A", "k", "v", "[A]\nx=1\nk=v\n"sv},
        {"[A]\nx=1\n"sv, "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"sv},
        {"[A]\nx=1"sv, "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"sv},
        {"[A]\nx=1\r\n"sv, "B", "k", "v", "[A]\nx=1\r\n[B]\r\nk=v\r\n"sv},
        {"[A]\r\n"sv, "A", "k", "  7", "[A]\r\nk=7\r\n"sv},
        {"[A]\r\n"sv, "A", "k", "\t7", "[A]\r\nk=7\r\n"sv},
        {"[A]\r\n"sv, "A", "k",
         "\x0b\x0c\x1a"
         "7",
         "[A]\r\nk=7\r\n"sv},
        {"[A]\r\n"sv, "A", "k", " 7 ", "[A]\r\nk=7 \r\n"sv},
        {"[A]\r\n"sv, "A", "k", "", "[A]\r\nk=\r\n"sv},
        {"[A]\r\n"sv, "A", "k", "\"q\"", "[A]\r\nk=\"q\"\r\n"sv},
        {"[A]\r\n"sv, " B ", " k\t", "3", "[A]\r\n[B ]\r\nk\t=3\r\n"sv},
        {"[A]\r\n"sv, "", "k", "3", "k=3\r\n[A]\r\n"sv},
        {"k=1\r\n[A]\r\n"sv, "", "k", "3", "k=3\r\n[A]\r\n"sv},
        {"\xEF\xBB\xBF[A]\r\nk=5\r\n"sv, "A", "k", "3", "\xEF\xBB\xBF[A]\r\nk=3\r\n"sv},
        {"\xEF\xBB\xBF[A]\r\n"sv, "", "k", "3", "\xEF\xBB\xBFk=3\r\n[A]\r\n"sv},
        {"; top\r\n\r\n[A]\r\n  x = 1 ; c\r\njunk line\r\n\r\n[B]\r\ny=2\r\n"sv, "B", "y", "3",
         "; top\r\n\r\n[A]\r\n  x = 1 ; c\r\njunk line\r\n\r\n[B]\r\ny=3\r\n"sv},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::string name = "w" + std::to_string(index++) + ".ini";
        std::string path = c.content ? writeFile(name, *c.content) : pathOf(name);
        IniProfile profile(path);
        EXPECT_TRUE(profile.writeString(c.section, c.key, c.value));
        EXPECT_EQ(readFile(path), c.expected) << "file \"" << c.content.value_or("(none)") << "\", section \""
                                              << c.section << "\", key \"" << c.key << "\"";
    }
    // Each case leaves one file, the nullopt case included, so the count must equal the number of
    // cases.
    EXPECT_EQ(entryCount(), static_cast<std::size_t>(index)) << "a temporary file was left behind";
}

TEST_F(IniProfileTest, WrittenValueReadsBack) {
    struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"0", "0"}, {"1.5 mm", "1.5 mm"}, {"  7", "7"}, {"7  ", "7"}, {"a=b", "a=b"},
        {"", ""},   {"x\ty", "x\ty"},
    };
    IniProfile profile(pathOf("round.ini"));
    for (const auto& c : cases) {
        ASSERT_TRUE(profile.writeString("Sec", "Key Name", c.written));
        // "<d>" equals no written value, so a lookup that missed would show; the lower-case names
        // must match "Sec" and "Key Name". The write stores trailing blanks, so it is the read
        // that turns "7  " into "7".
        EXPECT_EQ(readWith(profile, "sec", "key name", "<d>", 128), c.read)
            << "written \"" << c.written << "\"";
    }
    ASSERT_TRUE(profile.writeString("Sec", "Number", "4294967295"));
    // 4294967295 does not fit std::int32_t and wraps modulo 2^32 to -1.
    EXPECT_EQ(profile.readInt("Sec", "Number", 0), -1);
    EXPECT_EQ(readFile(profile.path()), "[Sec]\r\nKey Name=x\ty\r\nNumber=4294967295\r\n");
}

TEST_F(IniProfileTest, FailedWriteLeavesTheFileAsItWas) {
    // A missing directory is not created, a directory is no file to write, and nothing can exist
    // below a regular file. The one entry counted at the end is "plain".
    EXPECT_FALSE(IniProfile(pathOf("missing/x.ini")).writeString("A", "k", "v"));
    EXPECT_FALSE(IniProfile(dir_.string()).writeString("A", "k", "v"));
    std::string plain = writeFile("plain", "text");
    EXPECT_FALSE(IniProfile(plain + "/x.ini").writeString("A", "k", "v"));
    EXPECT_EQ(readFile(plain), "text");
    EXPECT_EQ(entryCount(), 1u);
}

// Read-only files, FIFOs and devices: false at once, and nothing changes.
// (A FIFO without a writer would block a reader.)
TEST_F(IniProfileTest, FilesThatAreNotWritableRegularFilesAreRefused) {
    const std::string original = "[A]\r\nk=1\r\n";
    std::string readOnly = writeFile("ro.ini", original);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    // Root may open a 0444 file for writing, and this check runs for root too, so the refusal
    // cannot rest on open() failing.
    EXPECT_FALSE(IniProfile(readOnly).writeString("A", "k", "2"));
    EXPECT_EQ(readFile(readOnly), original);

    std::string fifo = pathOf("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_FALSE(IniProfile(fifo).writeString("A", "k", "2"));

    std::string device = pathOf("null.ini");
    if (geteuid() == 0) {
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        EXPECT_FALSE(IniProfile(device).writeString("A", "k", "2"));
    }

    struct stat info;
    ASSERT_EQ(stat(readOnly.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    // Had a new file been put in its place, the FIFO would now be a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entryCount(), geteuid() == 0 ? 3u : 2u);
}

// A write changes the value and nothing else about the file: the link that
// names it, its other names, its owner; and it works whatever the length of
// the file's name.
TEST_F(IniProfileTest, WriteKeepsLinksOwnerAndLongNames) {
    std::string real = writeFile("real.ini", "[A]\r\nk=1\r\n");
    std::string linkPath = pathOf("link.ini");
    ASSERT_EQ(symlink("real.ini", linkPath.c_str()), 0);
    ASSERT_TRUE(IniProfile(linkPath).writeString("A", "k", "2"));
    EXPECT_EQ(readFile(real), "[A]\r\nk=2\r\n");
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. Renaming a new file onto the
    // link's path would have left a regular file here.
    ASSERT_EQ(lstat(linkPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // A link to a file not there yet creates that file.
    std::string dangling = pathOf("dangling.ini");
    ASSERT_EQ(symlink("created.ini", dangling.c_str()), 0);
    ASSERT_TRUE(IniProfile(dangling).writeString("A", "k", "3"));
    EXPECT_EQ(readFile(pathOf("created.ini")), "[A]\r\nk=3\r\n");
    ASSERT_EQ(lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    std::string other = pathOf("other.ini");
    ASSERT_EQ(link(real.c_str(), other.c_str()), 0);
    ASSERT_TRUE(IniProfile(other).writeString("A", "k", "4"));
    EXPECT_EQ(readFile(real), "[A]\r\nk=4\r\n");
    struct stat first, second;
    ASSERT_EQ(stat(real.c_str(), &first), 0);
    ASSERT_EQ(stat(other.c_str(), &second), 0);
    // A replaced file would have a new inode under one name while the other name kept the old
    // text, so a file with two names has to be rewritten in place.
    EXPECT_EQ(first.st_ino, second.st_ino);

    if (geteuid() == 0) {
        std::string owned = writeFile("owned.ini", "[A]\r\nk=1\r\n");
        // Giving a file to another user takes root. A file newly made by root would belong to user
        // 0 until its owner was set.
        ASSERT_EQ(chown(owned.c_str(), 4321, 4322), 0);
        ASSERT_TRUE(IniProfile(owned).writeString("A", "k", "5"));
        ASSERT_EQ(stat(owned.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
        EXPECT_EQ(readFile(owned), "[A]\r\nk=5\r\n");
    }

    // No room for a suffix after a name of 254 bytes: the new file gets a
    // shorter one.
    std::string longName = writeFile(std::string(254, 'n'), "[A]\r\nk=1\r\n");
    ASSERT_TRUE(IniProfile(longName).writeString("A", "k", "6"));
    EXPECT_EQ(readFile(longName), "[A]\r\nk=6\r\n");
    EXPECT_EQ(entryCount(), geteuid() == 0 ? 7u : 6u) << "a temporary file was left behind";
}

// A file rewritten in place (it has another name) that would outgrow the
// file-size limit is refused before a byte of it changes.
TEST_F(IniProfileTest, RewriteInPlacePastTheFileSizeLimitLeavesTheFile) {
    const std::string original = "[A]\r\nk=1\r\n" + std::string(100, ';') + "\r\n";
    const std::string path = writeFile("linked.ini", original);
    ASSERT_EQ(link(path.c_str(), pathOf("other.ini").c_str()), 0);
    // The limit and the signal setting hold for a whole process, so a child takes them on and
    // reports by exit code: 0 for a refused write, 1 for one that succeeded, 2 if the limit could
    // not be set.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The original is 112 bytes, so the limit is 122; fifty v's in place of "1" need 161. As
        // the old text fits, a write that began and failed midway would show as changed bytes.
        const rlim_t limit = original.size() + 10;
        const struct rlimit size = {limit, limit};
        // By default SIGXFSZ ends the process; once ignored, a write past the limit fails with
        // EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
        _exit(IniProfile(path).writeString("A", "k", std::string(50, 'v').c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(readFile(path), original);
}

TEST_F(IniProfileTest, WriteKeepsTheFileMode) {
    std::string path = writeFile("mode.ini", "[A]\r\nk=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(IniProfile(path).writeString("A", "k", "2"));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(IniProfileTest, NullNamesReadAsMissingAndAreNotWritten) {
    IniProfile profile(writeFile("a.ini", "[A]\r\nk=1\r\n"));
    EXPECT_EQ(profile.readInt(nullptr, "k", 9), 9);
    EXPECT_EQ(readWith(profile, "A", nullptr, "d", 128), "d");
    EXPECT_FALSE(profile.writeString("A", nullptr, "v"));
    EXPECT_FALSE(profile.writeString(nullptr, "k", "v"));
    // A null value is refused, not taken as a request to delete the key: k=1 remains.
    EXPECT_FALSE(profile.writeString("A", "k", nullptr));
    EXPECT_EQ(readFile(profile.path()), "[A]\r\nk=1\r\n");
}

}  // namespace
}  // namespace ondelis
