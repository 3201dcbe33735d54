/*
 * Moves the pupil sums of dropped planes out of the live tables, frees them piece by piece, and
 * counts the bytes held. forgetSums hands the store's chunks, keys and index cells to the retired
 * tables and leaves the live ones empty; repeated giveBackMemory calls then free them. The retired
 * tables hold one dropped set at a time, so a second drop frees what is left of the first at once.
 */
#include "optics/line_memory.h"

#include <utility>

namespace ondelis {

namespace {

void giveBackAll(RetiredTables& retired) {
    releaseVector(retired.chunks);
    retired.keys.reset();
    retired.indexCells.reset();
    retired.lines = LineRecordMaps{};
    retired.chunkBytes = 0;
}

}  // namespace

void forgetSums(LineTables& e) {
    RetiredTables& retired = e.retired;
    ChunkedStore& store = e.sumsStore;
    // With nothing kept, this is skipped, so a set still waiting goes on being freed in slices.
    if (!store.chunks.empty() || store.keys || e.sumsIndex.cells) {
        giveBackAll(retired);
        // Taken before the reset below; one size serves every retired chunk, which is why two sets
        // can't be mixed.
        retired.chunkBytes = store.recordsPerChunk * store.recordDoubles * sizeof(double);
        retired.chunks.swap(store.chunks);
        retired.keys = std::move(store.keys);
        retired.indexCells = std::move(e.sumsIndex.cells);
    }
    // The room for the lines' record maps stays while the planes do.
    e.lineMaps.lines.clear();
    e.lineMaps.used = 0;
    storeReset(store, store.recordDoubles);
    indexRelease(e.sumsIndex);
    // An empty vector fails the size test of sameDoubles for any line with pixels.
    e.lastLineV.clear();  // its records and angular factors are no longer valid
}

// Each call does one step: the exact model's tables first, then keys, index cells, line maps, and
// last the chunks.
void giveBackMemory(LineEvaluator& evaluator, std::size_t bytes) {
    LineTables& e = evaluator.tables_;
    if (exactGiveBackMemory(e.exact, bytes)) return;
    RetiredTables& retired = e.retired;
    if (retired.keys) {
        retired.keys.reset();
    } else if (retired.indexCells) {
        retired.indexCells.reset();
    } else if (retired.lines.records) {
        retired.lines = LineRecordMaps{};
    } else {
        // Whole chunks go, so the amount rounds up: with 3 MiB chunks, a request for 4 MiB frees
        // two.
        for (std::size_t freed = 0; freed < bytes && !retired.chunks.empty(); freed += retired.chunkBytes)
            retired.chunks.pop_back();
        if (retired.chunks.empty()) releaseVector(retired.chunks);
    }
}

namespace {

std::size_t lineMapsBytes(const LineRecordMaps& maps) {
    // Counts the room reserved, not the part in use.
    return maps.lines.capacity() * sizeof(LineRecordMap) + maps.records.size() * sizeof(std::int32_t);
}

}  // namespace

std::size_t LineEvaluator::sumsBytes() const {
    return storeBytes(tables_.sumsStore) + tables_.sumsIndex.cells.size() * sizeof(std::int32_t);
}

std::size_t LineEvaluator::retiredBytes() const {
    const RetiredTables& retired = tables_.retired;
    return retired.chunks.size() * retired.chunkBytes + retired.keys.size() * sizeof(std::uint64_t) +
           retired.indexCells.size() * sizeof(std::int32_t) + lineMapsBytes(retired.lines);
}

std::size_t lineEvaluatorBytes(const LineEvaluator& evaluator) {
    const LineTables& e = evaluator.tables_;
    const auto indexBytes = [](const BitsIndex& index) { return index.cells.size() * sizeof(std::int32_t); };
    // sizeof covers the tables held inline, such as lineTable and radialPowers; the other terms
    // add what lies on the heap, vectors by capacity.
    return sizeof(LineEvaluator) + exactLineEvaluatorBytes(e.exact) + indexBytes(e.besselIndex) +
           storeBytes(e.besselRows) + indexBytes(e.sumsIndex) + storeBytes(e.sumsStore) +
           e.retired.chunks.size() * e.retired.chunkBytes + e.retired.keys.size() * sizeof(std::uint64_t) +
           e.retired.indexCells.size() * sizeof(std::int32_t) + lineMapsBytes(e.lineMaps) +
           lineMapsBytes(e.retired.lines) + e.recurringTables.capacity() * sizeof(PlaneTable) +
           e.recurringPlanes.capacity() * sizeof(RecurringPlane) +
           (e.pixelValue.capacity() + e.valueOfRow.capacity()) * sizeof(std::int32_t) +
           e.lineStamp.capacity() * sizeof(std::uint32_t) + e.lineSums.capacity() * sizeof(PupilSums) +
           e.besselScratch.capacity() * sizeof(double) + e.lineV.capacity() * sizeof(double) +
           e.lineSources.capacity() * sizeof(std::int32_t) +
           (e.lastLineV.capacity() + e.lastLinePhi.capacity()) * sizeof(double) +
           e.lastLineRecords.capacity() * sizeof(std::int32_t) +
           e.lastLineAngles.capacity() * sizeof(AngularFactors);
}

}  // namespace ondelis
