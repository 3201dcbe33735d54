/*
 * Gives each test its own directory under the system's temporary path, with helpers that make,
 * read and count files in it. Text passes through in binary, so line endings arrive unchanged.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace ondelis::testing {

// A fresh directory for each test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ondelis-settings-XXXXXX").string();
        // mkdtemp replaces the X's in pattern itself, so dir_ can only be set afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string pathOf(std::string_view name) const { return (dir_ / name).string(); }

    std::string writeFile(std::string_view name, std::string_view content) const {
        std::string path = pathOf(name);
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }

    static std::string readFile(const std::string& path) {
        // A missing file reads as empty text.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::size_t entryCount() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
    }

    std::filesystem::path dir_;
};

}  // namespace ondelis::testing
