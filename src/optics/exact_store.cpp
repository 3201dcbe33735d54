#include "optics/exact_store.h"

#include <utility>

namespace ondelis {

// The chunks and the index go back to the system a few a tick (freeing tens
// of MiB at once would take milliseconds).
void storeDrop(ExactStore& store, ExactTables& e) {
    e.keptLineValid = false;
    for (auto& chunk : store.chunks) e.retired.push_back(std::move(chunk));
    for (auto& page : store.pages) e.retiredPages.push_back(std::move(page));
    store = ExactStore{};
}

void storeIndex(ExactStore& store, std::size_t expected) {
    std::size_t size = 1024;
    while (size < 2 * expected) size *= 2;
    store.pages.clear();
    for (std::size_t first = 0; first < size; first += pageSlots)
        store.pages.emplace_back(size - first < pageSlots ? size - first : pageSlots);
    store.slots = size;
}

void storePlace(ExactStore& store, std::uint64_t key, std::int64_t place) {
    const std::size_t mask = store.slots - 1;
    std::size_t i = slotOf(key, mask);
    while (slotAt(store, i).place != 0) i = (i + 1) & mask;
    slotAt(store, i) = ExactSlot{key, place};
}

// Room for a record of `size` doubles under `key`, or none past the limit.
double* storeAdd(ExactStore& store, std::uint64_t key, std::size_t size, std::size_t limitBytes) {
    if (size > chunkDoubles) return nullptr;
    if (store.slots == 0) storeIndex(store, 0);
    if (2 * (store.entries + 1) > store.slots) {
        // Grow the index; the records stay where they are.
        if (store.bytes + 3 * store.slots * sizeof(ExactSlot) > limitBytes) return nullptr;
        ExactStore old;
        old.pages = std::move(store.pages);
        old.slots = store.slots;
        storeIndex(store, old.slots);
        for (std::size_t j = 0; j < old.slots; ++j) {
            const ExactSlot& slot = slotAt(old, j);
            if (slot.place != 0) storePlace(store, slot.key, slot.place);
        }
    }
    if (store.chunks.empty() || store.used + size > chunkDoubles) {
        if (store.bytes + chunkDoubles * sizeof(double) > limitBytes) return nullptr;
        store.chunks.emplace_back(chunkDoubles);
        store.bytes += chunkDoubles * sizeof(double);
        store.used = 0;
    }
    const std::size_t chunk = store.chunks.size() - 1;
    double* record = store.chunks[chunk].get() + store.used;
    storePlace(store, key,
               (static_cast<std::int64_t>(chunk) << 32 | static_cast<std::int64_t>(store.used)) + 1);
    store.used += size;
    ++store.entries;
    return record;
}

std::size_t storeBytes(const ExactStore& store) { return store.bytes + store.slots * sizeof(ExactSlot); }

}  // namespace ondelis
