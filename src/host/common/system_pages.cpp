/*
 * Takes zeroed memory in whole blocks from the system, or from calloc in builds with
 * AddressSanitizer, for Emscripten and on other platforms. The choice is made at compile time, so
 * a block is released by the counterpart of the call that made it. Both directions update plain
 * shared counters, so calls must not overlap between threads.
 */
#include "optics/system_pages.h"

#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDELIS_HEAP_PAGES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ONDELIS_HEAP_PAGES 1
#endif

#if defined(ONDELIS_HEAP_PAGES) || defined(__EMSCRIPTEN__) || !(defined(_WIN32) || defined(__unix__))
#include <cstdlib>
#define ONDELIS_PAGES_FROM_HEAP 1
#elif defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace ondelis {

namespace {
std::uint64_t blocksTaken = 0;
std::size_t bytesHeld = 0;
}  // namespace

void* systemPagesAllocate(std::size_t bytes) {
    if (bytes == 0) return nullptr;
#if defined(ONDELIS_PAGES_FROM_HEAP)
    void* pages = std::calloc(1, bytes);
    if (!pages) throw std::bad_alloc();
#elif defined(_WIN32)
    void* pages = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages) throw std::bad_alloc();
#else
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
#endif
    // Counted only after success; a failed request has already thrown.
    ++blocksTaken;
    bytesHeld += bytes;
    return pages;
}

void systemPagesRelease(void* pages, std::size_t bytes) noexcept {
    if (!pages) return;
    // bytes must be the size asked for at allocation, or this total drifts and munmap covers the
    // wrong range.
    bytesHeld -= bytes;
#if defined(ONDELIS_PAGES_FROM_HEAP)
    static_cast<void>(bytes);
    std::free(pages);
#elif defined(_WIN32)
    static_cast<void>(bytes);
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, bytes);
#endif
}

std::uint64_t systemPagesTaken() { return blocksTaken; }

std::size_t systemPagesHeld() { return bytesHeld; }

}  // namespace ondelis
