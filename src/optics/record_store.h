#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "optics/system_pages.h"

namespace ondelis {

inline std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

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
// The record of key, or -1.
std::int32_t indexFind(const BitsIndex& index, const ChunkedStore& store, std::uint64_t key);
void indexInsert(BitsIndex& index, const ChunkedStore& store, std::int32_t record);

void storeReset(ChunkedStore& store, std::size_t recordDoubles);
std::size_t storeBytes(const ChunkedStore& store);
void storeReserveKeys(ChunkedStore& store, std::size_t records);
double* storeAt(ChunkedStore& store, std::size_t record);
std::int32_t storeAppend(ChunkedStore& store, std::uint64_t key, std::size_t limitBytes);

std::int32_t findOrAppend(BitsIndex& index, ChunkedStore& store, std::uint64_t key, std::size_t limitBytes,
                          bool& made);

}  // namespace ondelis
