#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace ondelis {

// Memory taken straight from the system's pages and handed back to it the
// moment it is released. The large tables go through it so that letting one
// go costs in proportion to its own pages, whatever the C library's heap would
// do with a block of that size: a heap may keep freed blocks and later return
// tens of MiB of them to the system inside a single free. The pages come
// zero-filled and are left unwritten until used, so a large block costs
// nothing until its pages are written. Where the platform has no such call
// (and under the address sanitizer, which watches only the heap) the blocks
// come zero-filled from the heap.
void* systemPagesAllocate(std::size_t bytes);  // throws std::bad_alloc
void systemPagesRelease(void* pages, std::size_t bytes) noexcept;

// Blocks taken so far in this process, and the bytes held now: what the
// tests that count allocations and returns read.
std::uint64_t systemPagesTaken();
std::size_t systemPagesHeld();

// An array of plain values, all zero at first, in its own block of system
// pages; move-only.
template <typename T>
class SystemArray {
    static_assert(std::is_trivial<T>::value, "the pages hold plain values, never constructed");

public:
    SystemArray() = default;
    explicit SystemArray(std::size_t count)
        : data_(static_cast<T*>(systemPagesAllocate(bytesFor(count)))), count_(data_ ? count : 0) {}
    SystemArray(SystemArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    SystemArray& operator=(SystemArray&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    SystemArray(const SystemArray&) = delete;
    SystemArray& operator=(const SystemArray&) = delete;
    ~SystemArray() { reset(); }

    void reset() noexcept {
        if (data_) systemPagesRelease(data_, count_ * sizeof(T));
        data_ = nullptr;
        count_ = 0;
    }
    T* get() const { return data_; }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    // Zero elements take no block; a count whose bytes overflow asks for
    // more than any system has.
    static std::size_t bytesFor(std::size_t count) {
        return count > static_cast<std::size_t>(-1) / sizeof(T) ? static_cast<std::size_t>(-1)
                                                                : count * sizeof(T);
    }

    T* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace ondelis
