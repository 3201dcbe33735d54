#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/ini_profile.h"
#include "temp_dir.h"

namespace ondelis::testing {

// A profile's tests, each in a fresh directory.
class IniProfileTest : public TempDirTest {
protected:
    // "[S]" with one key K0, K1, ... per value.
    std::string writeKeys(const std::vector<const char*>& values) {
        std::string text = "[S]\r\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += "K" + std::to_string(i) + "=" + values[i] + "\r\n";
        }
        return writeFile("keys.ini", text);
    }

    // The string read, checked for its terminator, its length as returned
    // and for not touching the buffer past size.
    static std::string readWith(IniProfile& profile, const char* section, const char* key,
                                const char* defaultValue, std::size_t size) {
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        std::size_t copied = profile.readString(section, key, defaultValue, buffer, size);
        EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
        EXPECT_EQ(copied, std::strlen(buffer));
        return std::string(buffer, copied);
    }
};

}  // namespace ondelis::testing
