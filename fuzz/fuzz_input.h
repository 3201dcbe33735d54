#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ondelis::fuzz {

// Takes the fuzzer's bytes apart from the front: small numbers first, the
// rest as text.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }

    // Up to maxLength bytes, ending early at a zero byte, which is consumed.
    std::string text(std::size_t maxLength) {
        std::string result;
        while (size_ > 0 && result.size() < maxLength) {
            const char c = static_cast<char>(byte());
            if (c == '\0') break;
            result += c;
        }
        return result;
    }

    std::string rest() {
        std::string result(reinterpret_cast<const char*>(data_), size_);
        data_ += size_;
        size_ = 0;
        return result;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A broken property: reported like a crash, so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace ondelis::fuzz
