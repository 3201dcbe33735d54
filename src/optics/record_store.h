#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/double_bits.h"
#include "optics/system_pages.h"

namespace ondelis {

// Fixed-size records in chunks that never move, so that growing the store
// never copies what is already there; each record is found by the bit
// pattern of the double it was made for.
struct ChunkedStore {
    std::size_t recordDoubles = 0;
    std::size_t recordsPerChunk = 0;
    std::size_t records = 0;
    std::vector<SystemArray<double>> chunks;
    SystemArray<std::uint64_t> keys;  // of each record, room for more
};

// Open-addressing index from a key to its record in a ChunkedStore.
struct BitsIndex {
    SystemArray<std::int32_t> cells;  // record numbers + 1, 0 where empty
    std::size_t used = 0;
};

// An empty index sized for `expected` keys.
void indexReset(BitsIndex& index, std::size_t expected);
void indexRelease(BitsIndex& index);
void indexInsert(BitsIndex& index, const ChunkedStore& store, std::int32_t record);

void storeReset(ChunkedStore& store, std::size_t recordDoubles);
std::size_t storeBytes(const ChunkedStore& store);
void storeReserveKeys(ChunkedStore& store, std::size_t records);
std::int32_t storeAppend(ChunkedStore& store, std::uint64_t key, std::size_t limitBytes);

// Inline, for the lookups of every pixel.
inline std::size_t hashOf(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
}

// The keys live with the records, so the index itself is 4 bytes a cell.
inline std::int32_t indexFind(const BitsIndex& index, const ChunkedStore& store, std::uint64_t key) {
    if (!index.cells) return -1;
    const std::size_t mask = index.cells.size() - 1;
    for (std::size_t at = hashOf(key, mask);; at = (at + 1) & mask) {
        const std::int32_t record = index.cells[at] - 1;
        if (record < 0) return -1;
        if (store.keys[static_cast<std::size_t>(record)] == key) return record;
    }
}

inline double* storeAt(ChunkedStore& store, std::size_t record) {
    return store.chunks[record / store.recordsPerChunk].get() +
           (record % store.recordsPerChunk) * store.recordDoubles;
}

// The record of key, found by the index or appended to the store (made is
// then true); -1 when the store would pass its limit.
inline std::int32_t findOrAppend(BitsIndex& index, ChunkedStore& store, std::uint64_t key,
                                 std::size_t limitBytes, bool& made) {
    made = false;
    std::int32_t record = indexFind(index, store, key);
    if (record >= 0) return record;
    record = storeAppend(store, key, limitBytes);
    if (record < 0) return -1;
    indexInsert(index, store, record);
    made = true;
    return record;
}

}  // namespace ondelis
