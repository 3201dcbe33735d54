#pragma once

// The exact model's store: records of doubles in 1 MiB chunks, found by the
// bits of the double they were made for through an open-addressing index in
// pages.

#include <cstddef>
#include <cstdint>

#include "optics/exact_line.h"

namespace ondelis {

inline constexpr std::size_t chunkDoubles = std::size_t{1} << 17;  // 1 MiB

inline std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
}

template <typename Same>
std::int32_t LineDistinct::findOrAdd(std::uint64_t bits, std::int32_t k, Same same) {
    const std::size_t mask = key.size() - 1;
    std::size_t i = slotOf(bits, mask);
    for (; stamp[i] == current; i = (i + 1) & mask) {
        if (key[i] == bits && same(at[i])) return at[i];
    }
    stamp[i] = current;
    key[i] = bits;
    at[i] = k;
    return -1;
}

inline constexpr std::size_t pageShift = 16;  // 65536 slots of 16 bytes: 1 MiB
inline constexpr std::size_t pageSlots = std::size_t{1} << pageShift;

inline ExactSlot& slotAt(const ExactStore& store, std::size_t i) {
    return store.pages[i >> pageShift][i & (pageSlots - 1)];
}

// The chunks and the index go back to the system a few a tick (freeing tens
// of MiB at once would take milliseconds).
void storeDrop(ExactStore& store, ExactTables& e);

void storeIndex(ExactStore& store, std::size_t expected);

inline double* storeFind(const ExactStore& store, std::uint64_t key) {
    if (store.slots == 0) return nullptr;
    const std::size_t mask = store.slots - 1;
    for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        const ExactSlot& slot = slotAt(store, i);
        if (slot.place == 0) return nullptr;
        if (slot.key == key) {
            const std::int64_t at = slot.place - 1;
            return store.chunks[static_cast<std::size_t>(at >> 32)].get() + (at & 0xffffffff);
        }
    }
}

void storePlace(ExactStore& store, std::uint64_t key, std::int64_t place);

// Room for a record of `size` doubles under `key`, or none past the limit.
double* storeAdd(ExactStore& store, std::uint64_t key, std::size_t size, std::size_t limitBytes);

std::size_t storeBytes(const ExactStore& store);

}  // namespace ondelis
