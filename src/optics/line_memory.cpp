#include "optics/line_memory.h"

#include <utility>

namespace ondelis {

namespace {

void giveBackAll(RetiredTables& retired) {
    releaseVector(retired.chunks);
    retired.keys.reset();
    retired.slots.reset();
    retired.lines = KeptLines{};
    retired.chunkBytes = 0;
}

}  // namespace

void forgetKeptSums(LineEvaluator& e) {
    RetiredTables& retired = e.retired;
    ChunkedStore& store = e.keptSums;
    if (!store.chunks.empty() || store.keys || e.sumsIndex.slots) {
        giveBackAll(retired);
        retired.chunkBytes = store.recordsPerChunk * store.recordDoubles * sizeof(double);
        retired.chunks.swap(store.chunks);
        retired.keys = std::move(store.keys);
        retired.slots = std::move(e.sumsIndex.slots);
    }
    // The room for the lines' slots stays while the planes do.
    e.keptLines.lines.clear();
    e.keptLines.used = 0;
    storeReset(store, store.recordDoubles);
    indexRelease(e.sumsIndex);
    e.keptLineV.clear();  // its slots and angular factors are no longer valid
}

void giveBackMemory(LineEvaluator& e, std::size_t bytes) {
    if (exactGiveBackMemory(e.exact, bytes)) return;
    RetiredTables& retired = e.retired;
    if (retired.keys) {
        retired.keys.reset();
    } else if (retired.slots) {
        retired.slots.reset();
    } else if (retired.lines.slots) {
        retired.lines = KeptLines{};
    } else {
        for (std::size_t freed = 0; freed < bytes && !retired.chunks.empty(); freed += retired.chunkBytes)
            retired.chunks.pop_back();
        if (retired.chunks.empty()) releaseVector(retired.chunks);
    }
}

void clearLineEvaluator(LineEvaluator& e) {
    const std::size_t besselLimit = e.besselLimitBytes;
    const std::size_t sumsLimit = e.sumsLimitBytes;
    const std::size_t lineSlotsLimit = e.lineSlotsLimitBytes;
    e = LineEvaluator{};
    e.besselLimitBytes = besselLimit;
    e.sumsLimitBytes = sumsLimit;
    e.lineSlotsLimitBytes = lineSlotsLimit;
}

namespace {

std::size_t keptLinesBytes(const KeptLines& kept) {
    return kept.lines.capacity() * sizeof(KeptLineSlots) + kept.slots.size() * sizeof(std::int32_t);
}

}  // namespace

std::size_t lineEvaluatorBytes(const LineEvaluator& e) {
    const auto indexBytes = [](const BitsIndex& index) { return index.slots.size() * sizeof(std::int32_t); };
    return sizeof(LineEvaluator) + exactLineEvaluatorBytes(e.exact) + indexBytes(e.besselIndex) +
           storeBytes(e.besselRows) + indexBytes(e.sumsIndex) + storeBytes(e.keptSums) +
           e.retired.chunks.size() * e.retired.chunkBytes + e.retired.keys.size() * sizeof(std::uint64_t) +
           e.retired.slots.size() * sizeof(std::int32_t) + keptLinesBytes(e.keptLines) +
           keptLinesBytes(e.retired.lines) + e.keptTables.capacity() * sizeof(PlaneTable) +
           e.keptPlanes.capacity() * sizeof(KeptPlane) +
           (e.pixelSlot.capacity() + e.lineSlotOf.capacity()) * sizeof(std::int32_t) +
           e.lineStamp.capacity() * sizeof(std::uint32_t) + e.lineSums.capacity() * sizeof(PupilSums) +
           e.besselScratch.capacity() * sizeof(double) + e.lineV.capacity() * sizeof(double) +
           e.lineSources.capacity() * sizeof(std::int32_t) +
           (e.keptLineV.capacity() + e.keptLinePhi.capacity()) * sizeof(double) +
           e.keptPixelSlot.capacity() * sizeof(std::int32_t) +
           e.keptLineAngles.capacity() * sizeof(AngularFactors);
}

}  // namespace ondelis
