#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "settings/settings.h"

namespace ondelis {

// A private-profile file read and written the way the Windows profile
// functions do it, for hosts that have none. The file is read afresh on every
// call and never kept open.
//
// Reading: lines end in CRLF, LF or CR; blanks (and ^Z) around names and
// values are ignored; section and key names compare without regard to ASCII
// case; the first matching section and, inside it, the first matching key
// count. A line without '=' names a key without a value, which reads as the
// default. A value between a pair of matching quotes is read without them.
//
// Writing: replaces the first matching key's value in place, or adds the key
// after the last line of its section, or adds the section at the end of the
// file. Every other byte of the file stays as it was; new lines end in CRLF
// unless the file uses plain LF throughout. A write through a symbolic link
// changes the file it names; a file that is read-only, or no regular file,
// is not written (false). A new file replaces the old one only once it is
// complete, with the old one's mode and owner; where the owner cannot be kept
// or the file has further hard links, the file is rewritten in place instead.
class IniProfile final : public ProfileStore {
public:
    explicit IniProfile(std::string path) : path_(std::move(path)) {}

    std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue) override;
    std::size_t readString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           std::size_t size) override;
    bool writeString(const char* section, const char* key, const char* value) override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The same reader over a text held in memory, for a caller that reads a file
// once and looks up every key in it. Writes change only the text held.
class IniText final : public ProfileStore {
public:
    explicit IniText(std::string text) : text_(std::move(text)) {}

    std::int32_t readInt(const char* section, const char* key, std::int32_t defaultValue) override;
    std::size_t readString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           std::size_t size) override;
    bool writeString(const char* section, const char* key, const char* value) override;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace ondelis
