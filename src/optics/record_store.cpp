#include "optics/record_store.h"

#include <algorithm>
#include <utility>

namespace ondelis {

// The system's pages come zero-filled, so a new index is empty without a
// pass over it, and its pages are written only as the cells fill.
void indexReset(BitsIndex& index, std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected + expected / 2) capacity <<= 1;
    index.cells = SystemArray<std::int32_t>(capacity);
    index.used = 0;
}

void indexRelease(BitsIndex& index) {
    index.cells.reset();
    index.used = 0;
}

namespace {

void indexPlace(BitsIndex& index, std::uint64_t key, std::int32_t record) {
    const std::size_t mask = index.cells.size() - 1;
    std::size_t at = hashOf(key, mask);
    while (index.cells[at] != 0) at = (at + 1) & mask;
    index.cells[at] = record + 1;
    ++index.used;
}

}  // namespace

void indexInsert(BitsIndex& index, const ChunkedStore& store, std::int32_t record) {
    if (!index.cells || (index.used + 1) * 10 > index.cells.size() * 7) {
        BitsIndex bigger;
        indexReset(bigger, index.cells.size());
        for (std::size_t at = 0; at < index.cells.size(); ++at) {
            const std::int32_t old = index.cells[at] - 1;
            if (old >= 0) indexPlace(bigger, store.keys[static_cast<std::size_t>(old)], old);
        }
        index = std::move(bigger);
    }
    indexPlace(index, store.keys[static_cast<std::size_t>(record)], record);
}

// ---- chunked records -----------------------------------------------------

void storeReset(ChunkedStore& store, std::size_t recordDoubles) {
    store.chunks.clear();
    store.keys.reset();
    store.records = 0;
    store.recordDoubles = recordDoubles;
    // A chunk holds at most 512 KiB, so that it fills its pages (and under
    // Windows its 64 KiB units of address space) with no page over.
    store.recordsPerChunk =
        recordDoubles == 0 ? 0 : std::max<std::size_t>(1, (std::size_t{1} << 16) / recordDoubles);
}

std::size_t storeBytes(const ChunkedStore& store) {
    return store.chunks.size() * store.recordsPerChunk * store.recordDoubles * sizeof(double) +
           store.keys.size() * sizeof(std::uint64_t);
}

// Room for at least `records` keys; what is there moves to the larger block.
void storeReserveKeys(ChunkedStore& store, std::size_t records) {
    if (store.keys.size() >= records) return;
    SystemArray<std::uint64_t> larger(records);
    std::copy(store.keys.get(), store.keys.get() + store.records, larger.get());
    store.keys = std::move(larger);
}

// A new record for key, or none when the store would pass its limit.
std::int32_t storeAppend(ChunkedStore& store, std::uint64_t key, std::size_t limitBytes) {
    if (store.records % store.recordsPerChunk == 0) {
        const std::size_t chunkBytes = store.recordsPerChunk * store.recordDoubles * sizeof(double);
        if (storeBytes(store) + chunkBytes > limitBytes) return -1;
        store.chunks.emplace_back(store.recordsPerChunk * store.recordDoubles);
    }
    if (store.records == store.keys.size())
        storeReserveKeys(store, std::max<std::size_t>(1024, 2 * store.records));
    store.keys[store.records] = key;
    return static_cast<std::int32_t>(store.records++);
}

}  // namespace ondelis
