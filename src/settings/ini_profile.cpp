#include "settings/ini_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "settings/file_replace.h"

namespace ondelis {

namespace {

constexpr std::size_t noLine = static_cast<std::size_t>(-1);

// The integer reader copies the value into a buffer of this size first, so
// only its first 29 bytes take part.
constexpr std::size_t intTextSize = 30;

// isspace in the C locale, and ^Z, which old editors left at the end of files.
bool isProfileBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isProfileBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isProfileBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string_view withoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && isProfileBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text;
}

unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(static_cast<unsigned char>(a[i])) != asciiLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

enum class LineKind { blank, section, key };

// One line of the file, as offsets into its text. end stops before the line
// break and next starts after it (next == end on a last line without one).
struct ProfileLine {
    LineKind kind = LineKind::blank;
    std::size_t end = 0;
    std::size_t next = 0;
    std::string_view name;
    std::size_t nameEnd = 0;  // only for a key without a value
    bool hasValue = false;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

// A UTF-8 byte order mark is skipped, not taken as part of the first line.
std::size_t bodyStart(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

ProfileLine parseLine(std::string_view text, std::size_t begin, std::size_t end) {
    ProfileLine line;
    line.end = end;
    std::string_view raw = text.substr(begin, end - begin);
    std::string_view content = trimmed(raw);
    if (content.empty()) return line;
    std::size_t contentBegin = begin + static_cast<std::size_t>(content.data() - raw.data());

    // "[A] note" names section A; the name runs to the last ']', so "[A]x]"
    // names "A]x". A '[' without any ']' starts an ordinary line.
    if (content.front() == '[') {
        std::size_t close = content.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            line.kind = LineKind::section;
            line.name = trimmed(content.substr(1, close - 1));
            return line;
        }
    }

    line.kind = LineKind::key;
    std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        line.name = content;
        line.nameEnd = contentBegin + content.size();
        return line;
    }
    line.name = trimmed(content.substr(0, equals));
    std::string_view value = trimmed(content.substr(equals + 1));
    line.hasValue = true;
    line.valueBegin =
        value.empty() ? contentBegin + equals + 1 : static_cast<std::size_t>(value.data() - text.data());
    line.valueEnd = line.valueBegin + value.size();
    return line;
}

std::vector<ProfileLine> parseLines(std::string_view text) {
    std::vector<ProfileLine> lines;
    std::size_t position = bodyStart(text);
    while (position < text.size()) {
        std::size_t end = text.find_first_of("\r\n", position);
        std::size_t next = end;
        if (end == std::string_view::npos) {
            end = next = text.size();
        } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            next = end + 2;
        } else {
            next = end + 1;
        }
        ProfileLine line = parseLine(text, position, end);
        line.next = next;
        lines.push_back(line);
        position = next;
    }
    return lines;
}

// Where a key is, or would go. Lines before the first section header form a
// section without a name, which an empty section name finds first.
struct ProfileSpot {
    bool sectionFound = false;
    std::size_t lastLine = noLine;  // last line of the section that is not blank
    std::size_t keyLine = noLine;
};

ProfileSpot findKey(const std::vector<ProfileLine>& lines, std::string_view section, std::string_view key) {
    ProfileSpot spot;
    bool inSection = section.empty();
    spot.sectionFound = inSection;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ProfileLine& line = lines[i];
        if (line.kind == LineKind::section) {
            // Only the first section of a name counts; a later one of the
            // same name is neither read nor written.
            if (spot.sectionFound) break;
            if (sameName(line.name, section)) {
                inSection = spot.sectionFound = true;
                spot.lastLine = i;
            }
            continue;
        }
        if (!inSection || line.kind == LineKind::blank) continue;
        spot.lastLine = i;
        if (spot.keyLine == noLine && sameName(line.name, key)) spot.keyLine = i;
    }
    return spot;
}

// False when the file exists but cannot be read; a missing file reads as
// empty.
bool readProfileText(const std::string& path, std::string& text, bool& exists) {
    text.clear();
    exists = false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return errno == ENOENT;
    exists = true;
    char chunk[4096];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

bool lookUpValue(std::string_view text, const char* section, const char* key, std::string& value) {
    if (section == nullptr || key == nullptr) return false;
    std::vector<ProfileLine> lines = parseLines(text);
    ProfileSpot spot = findKey(lines, trimmed(section), trimmed(key));
    if (spot.keyLine == noLine || !lines[spot.keyLine].hasValue) return false;
    const ProfileLine& line = lines[spot.keyLine];
    value.assign(text, line.valueBegin, line.valueEnd - line.valueBegin);
    return true;
}

// A value between matching quotes loses them. The closing quote is dropped
// only as the last byte copied, when the buffer holds at least the value
// without its opening quote; a value that is exactly one byte too long for
// the buffer therefore loses its last byte of text instead, as it does on
// Windows.
std::size_t copyProfileEntry(const char* value, char* buffer, std::size_t size) {
    std::size_t length = std::strlen(value);
    bool quoted = length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0];
    if (quoted) {
        ++value;
        --length;
    }
    std::size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, value, copied);
    buffer[copied] = '\0';
    if (quoted && size >= length && copied > 0) buffer[--copied] = '\0';
    return std::strlen(buffer);
}

// Blanks first, then one sign, then "0x", "0o" or "0b" (lower case only) for
// bases 16, 8 and 2, then digits up to the first that does not belong; the
// number wraps modulo 2^32. A text without digits gives 0.
std::int32_t parseProfileInt(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0 && *p <= ' ') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'o' || p[1] == 'b')) {
        base = p[1] == 'x' ? 16 : p[1] == 'o' ? 8 : 2;
        p += 2;
    }
    std::uint32_t value = 0;
    for (;; ++p) {
        std::uint32_t digit;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (*p >= 'a' && *p <= 'z') {
            digit = *p - 'a' + 10u;
        } else if (*p >= 'A' && *p <= 'Z') {
            digit = *p - 'A' + 10u;
        } else {
            break;
        }
        if (digit >= base) break;
        value = value * base + digit;
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string_view lineBreakOf(std::string_view text) {
    bool hasLf = text.find('\n') != std::string_view::npos;
    bool hasCr = text.find('\r') != std::string_view::npos;
    return hasLf && !hasCr ? "\n" : "\r\n";
}

// The text with the key set. Names and values lose their leading blanks on
// the way in, as Windows stores them; an existing key keeps its own spelling.
std::string withSetting(const std::string& text, const char* section, const char* key, const char* value) {
    std::vector<ProfileLine> lines = parseLines(text);
    ProfileSpot spot = findKey(lines, trimmed(section), trimmed(key));
    std::string_view newValue = withoutLeadingBlanks(value);
    std::string_view eol = lineBreakOf(text);
    std::string entry(withoutLeadingBlanks(key));
    entry += '=';
    entry += newValue;

    std::string result = text;
    if (spot.keyLine != noLine) {
        const ProfileLine& line = lines[spot.keyLine];
        if (line.hasValue) {
            result.replace(line.valueBegin, line.end - line.valueBegin, newValue);
        } else {
            result.replace(line.nameEnd, line.end - line.nameEnd, "=" + std::string(newValue));
        }
    } else if (spot.sectionFound) {
        std::string addition = entry + std::string(eol);
        if (spot.lastLine == noLine) {
            result.insert(bodyStart(text), addition);
        } else if (lines[spot.lastLine].next == lines[spot.lastLine].end) {
            result.insert(lines[spot.lastLine].end, std::string(eol) + addition);
        } else {
            result.insert(lines[spot.lastLine].next, addition);
        }
    } else {
        if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += eol;
        result += '[';
        result += withoutLeadingBlanks(section);
        result += ']';
        result += eol;
        result += entry;
        result += eol;
    }
    return result;
}

// The key's value, or the default, into the buffer of size bytes (size > 0).
std::size_t readProfileString(std::string_view text, const char* section, const char* key,
                              const char* defaultValue, char* buffer, std::size_t size) {
    std::string value;
    if (lookUpValue(text, section, key, value)) return copyProfileEntry(value.c_str(), buffer, size);
    // The default loses trailing spaces (not other blanks), down to one byte.
    std::string fallback = defaultValue != nullptr ? defaultValue : "";
    while (fallback.size() > 1 && fallback.back() == ' ') fallback.pop_back();
    return copyProfileEntry(fallback.c_str(), buffer, size);
}

// Writes the text into a new file beside target and renames it over target,
// so that a failure at any point leaves the old file whole; existing is null
// for a new file. For an existing file it gives up before anything changed
// (false, failed clear) where the new file cannot be made beside it or
// cannot take its mode and owner, and the caller rewrites it in place;
// failed is set when the write itself failed.
bool replaceAtomically(const std::string& target, const struct stat* existing, const std::string& text,
                       bool& failed) {
    failed = false;
    std::string temporary;
    const int descriptor = createSibling(target, temporary);
    if (descriptor < 0) {
        failed = existing == nullptr;
        return false;
    }
    bool ownerKept = true;
    if (!matchModeAndOwner(descriptor, existing, ownerKept) || !ownerKept) {
        close(descriptor);
        unlink(temporary.c_str());
        failed = existing == nullptr;
        return false;
    }
    bool ok = writeAll(descriptor, text.data(), text.size()) && fsync(descriptor) == 0;
    if (close(descriptor) != 0) ok = false;
    if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        failed = true;
    }
    return ok;
}

// Rewrites the file itself: the way to keep its other names (hard links) and
// an owner that the process may not give away, at the price of atomicity.
bool rewriteInPlace(const std::string& target, const std::string& text) {
    const int descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool ok = overwriteFile(descriptor, text.data(), text.size());
    if (close(descriptor) != 0) ok = false;
    return ok;
}

}  // namespace

std::int32_t IniProfile::readInt(const char* section, const char* key, std::int32_t defaultValue) {
    char text[intTextSize];
    if (readString(section, key, "", text, sizeof text) == 0) return defaultValue;
    return parseProfileInt(text);
}

std::size_t IniProfile::readString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    std::string text;
    bool exists;
    if (!readProfileText(path_, text, exists)) text.clear();
    return readProfileString(text, section, key, defaultValue, buffer, size);
}

bool IniProfile::writeString(const char* section, const char* key, const char* value) {
    // Null names and values delete or list entries on Windows; the saver
    // never asks for that, so they are refused here.
    if (section == nullptr || key == nullptr || value == nullptr) return false;
    // Through a symbolic link the file it names is written, and the link
    // stays a link.
    std::string target;
    if (!resolveSymlinks(path_, target)) return false;
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !isWritableFile(target, info)) return false;

    std::string text;
    bool readable;
    if (!readProfileText(target, text, readable)) return false;
    std::string updated = withSetting(text, section, key, value);
    if (exists && updated == text) return true;

    bool failed = false;
    if ((!exists || info.st_nlink == 1) &&
        replaceAtomically(target, exists ? &info : nullptr, updated, failed))
        return true;
    if (failed) return false;
    return rewriteInPlace(target, updated);
}

std::int32_t IniText::readInt(const char* section, const char* key, std::int32_t defaultValue) {
    char text[intTextSize];
    if (readString(section, key, "", text, sizeof text) == 0) return defaultValue;
    return parseProfileInt(text);
}

std::size_t IniText::readString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    return readProfileString(text_, section, key, defaultValue, buffer, size);
}

bool IniText::writeString(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) return false;
    text_ = withSetting(text_, section, key, value);
    return true;
}

}  // namespace ondelis
