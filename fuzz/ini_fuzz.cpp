// The profile reader and writer on arbitrary files: every key found in the
// file read at several buffer sizes, a write that must change nothing but its
// own key, the same write through a real file, and a load-save-load round
// trip of the six settings.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "settings/ini_profile.h"
#include "settings/settings.h"

using ondelis::IniProfile;
using ondelis::IniText;
using ondelis::fuzz::check;
using ondelis::fuzz::FuzzInput;

namespace {

// The reader's blanks and its case-blind names, for telling which lookups a
// write may change.
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a; }

std::string canonicalName(const std::string& name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && isBlank(static_cast<unsigned char>(name[begin]))) ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(name[end - 1]))) --end;
    std::string result = name.substr(begin, end - begin);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Section and key names worth looking up: what each line looks like it
// names, in the section the lines before it look like they open and in the
// unnamed one, and the six keys of the settings.
std::vector<std::pair<std::string, std::string>> candidateKeys(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* key :
         {"Linear", "Logarithm", "Enlarge Factor", "Display Illustration", "Defocus", "Aberration"})
        pairs.emplace_back(ondelis::defaultSettingsSection, key);
    // The reader takes names as C strings.
    const auto name = [](const std::string& text) { return text.substr(0, text.find('\0')); };
    std::string section;
    std::size_t position = 0;
    while (position < text.size() && pairs.size() < 64) {
        std::size_t end = text.find_first_of("\r\n", position);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(position, end - position);
        const std::size_t open = line.find('[');
        const std::size_t close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            section = name(line.substr(open + 1, close - open - 1));
        const std::string key = name(line.substr(0, line.find('=')));
        pairs.emplace_back(section, key);
        pairs.emplace_back("", key);
        position = end + 1;
    }
    return pairs;
}

std::string readValue(ondelis::ProfileStore& store, const std::string& section, const std::string& key,
                      std::size_t size) {
    // Exactly size bytes, so that the sanitizer sees any write past them.
    std::vector<char> buffer(size);
    const std::size_t copied = store.readString(section.c_str(), key.c_str(), "<none>", buffer.data(), size);
    check(copied < size, "the copy fits with its terminator");
    check(buffer[copied] == '\0' && std::strlen(buffer.data()) == copied,
          "the length returned is the text's");
    return std::string(buffer.data(), copied);
}

// Names the writer may be given: letters, digits and a few marks, never
// empty.
std::string plainName(std::string text) {
    std::string result;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
            c == '.' || c == '_')
            result += c;
    return canonicalName(result).empty() ? "K" : result;
}

// A value without line breaks and zero bytes, as a dialog delivers one.
std::string plainValue(std::string text) {
    std::string result;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') result += c;
    return result;
}

bool sameStored(const ondelis::SaverSettings& a, const ondelis::SaverSettings& b) {
    for (const ondelis::SettingRow& row : ondelis::settingRows) {
        if (row.number ? a.*row.number != b.*row.number : std::strcmp(a.*row.text, b.*row.text) != 0) return false;
    }
    return true;
}

// A reader takes away one pair of quotes around a value and the blanks at its
// end, so a quoted text, or one cut to 127 bytes just after a blank, is no
// fixed point of loading and saving.
bool keepsItsForm(const char* text) {
    const std::size_t length = std::strlen(text);
    return text[0] != '"' && text[0] != '\'' &&
           (length == 0 || !isBlank(static_cast<unsigned char>(text[length - 1])));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string section = plainName(input.text(24));
    const std::string key = plainName(input.text(24));
    const std::string value = plainValue(input.text(160));
    const std::string text = input.rest();

    // Every key at several buffer sizes: each copy is the whole value's
    // prefix.
    IniText profile(text);
    const auto keys = candidateKeys(text);
    std::vector<std::string> before;
    for (const auto& [s, k] : keys) {
        const std::string whole = readValue(profile, s, k, 300);
        for (std::size_t bufferSize : {1, 2, 30, 128}) {
            const std::string cut = readValue(profile, s, k, bufferSize);
            check(cut.size() < bufferSize, "a read fits its buffer");
            check(whole.compare(0, cut.size(), cut) == 0, "a short buffer gets a prefix of the value");
        }
        before.push_back(whole);
        (void)profile.readInt(s.c_str(), k.c_str(), 77);
    }

    // One write: the key reads back as it would from a file of that key
    // alone, and every other lookup is as it was.
    IniText written(text);
    check(written.writeString(section.c_str(), key.c_str(), value.c_str()), "a write in memory succeeds");
    IniText alone("[" + section + "]\r\n" + key + "=" + value + "\r\n");
    check(readValue(written, section, key, 300) == readValue(alone, section, key, 300),
          "the written key reads back");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [s, k] = keys[i];
        if (canonicalName(s) == canonicalName(section) && canonicalName(k) == canonicalName(key)) continue;
        if (readValue(written, s, k, 300) != before[i]) {
            std::fprintf(stderr, "section [%s], key [%s]\n", s.c_str(), k.c_str());
            ondelis::fuzz::fail("a write changes only its own key");
        }
    }

    // The same write through a real file gives the same bytes and leaves no
    // temporary file.
    // In memory where the system has a place for it: a write syncs the file.
    char directory[] = "/dev/shm/ondelis-ini-fuzz-XXXXXX";
    char fallback[] = "/tmp/ondelis-ini-fuzz-XXXXXX";
    char* made = mkdtemp(directory);
    if (made == nullptr) made = mkdtemp(fallback);
    if (made != nullptr) {
        const std::string path = std::string(made) + "/control.ini";
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        check(IniProfile(path).writeString(section.c_str(), key.c_str(), value.c_str()),
              "a file write succeeds");
        std::ifstream in(path, std::ios::binary);
        const std::string onDisk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        check(onDisk == written.text(), "the file holds what the write in memory made");
        unlink(path.c_str());
        check(rmdir(made) == 0, "no temporary file is left behind");
    }

    // Load, save, load: the same six settings, unless a text was quoted.
    ondelis::SaverSettings first;
    ondelis::loadSettings(first, profile, ondelis::defaultSettingsSection);
    IniText saved(text);
    ondelis::saveSettings(first, saved, ondelis::defaultSettingsSection);
    ondelis::SaverSettings second;
    ondelis::loadSettings(second, saved, ondelis::defaultSettingsSection);
    if (keepsItsForm(first.defocusText) && keepsItsForm(first.aberrationText))
        check(sameStored(first, second), "settings survive a save");
    return 0;
}
