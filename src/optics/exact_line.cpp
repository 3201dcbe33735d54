/*
 * Turns a line of pixels at one defocus u into intensities, reusing work from earlier lines. A
 * line whose u is bit-equal to one of the kept planes reads per-v records holding the finished
 * sums of every plane; other lines sum afresh from stored Bessel rows, or conjugate the last line
 * when just the sign of u changed. Both paths end in exactFromSums, which adds the azimuth. The
 * cached state lives in the evaluator's ExactTables and belongs to one aberration term, so
 * syncTerm has to run before the tables are read.
 */
#include "optics/exact_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "optics/exact_store.h"
#include "optics/picture_math.h"
#include "optics/record_store.h"

namespace ondelis {

// Starts a new set of up to n values without wiping the table: raising the generation number
// outdates the old stamps, so a line costs no clearing.
void LineDistinct::begin(std::size_t n) {
    // A power of two of at least 2n slots leaves the table at most half full: n = 100 gives 64,
    // 128, then 256, while n = 32 stays at 64.
    std::size_t size = 64;
    while (size < 2 * n) size *= 2;
    if (key.size() != size) {
        key.assign(size, 0);
        at.assign(size, 0);
        stamp.assign(size, 0);
        current = 0;
    }
    // Fresh stamps are 0, so the generation must not be 0. When the counter wraps round, stamps
    // from long ago could match again; they are wiped and counting restarts at 1.
    if (++current == 0) {
        std::fill(stamp.begin(), stamp.end(), 0u);
        current = 1;
    }
}

namespace {

// Has to run before exactSyncTerm overwrites the term, since that call does not report whether
// anything changed. The coefficient is compared by its bits, so 0.0 and -0.0 count as different
// terms.
void syncTerm(ExactTables& e, const PupilAberration& aberration) {
    const bool same = e.term.valid && e.term.n == aberration.n && e.term.m == aberration.m &&
                      e.term.alphaBits == bitsOf(aberration.coefficient);
    if (same) return;
    exactSyncTerm(e.term, aberration);
    // Rows carry the node weights and kept records carry sums over them, so both are tied to the
    // old n, m and alpha. The defocus factors go too, as the node count, and with it the nodes,
    // depends on the term.
    storeDrop(e.rows, e);
    storeDrop(e.kept, e);
    e.keptFactors.clear();
    e.lineValid = false;
    for (bool& valid : e.lineFactorsValid) valid = false;
}

std::size_t rowSize(const ExactNodes& nodes) {
    return static_cast<std::size_t>(nodes.count) * static_cast<std::size_t>(nodes.harmonics);
}

// The Bessel row of v in band `band`, kept when there is room; the first
// double of a kept record is its band.
const double* besselRow(ExactTables& e, std::int32_t band, double v, bool keep, bool* full) {
    const ExactNodes& nodes = exactNodes(e.term, band);
    const std::uint64_t key = bitsOf(v);
    if (double* found = storeFind(e.rows, key)) {
        // Rows are keyed by v alone, but the band also depends on u: v = 10 is in band 0 at u = 5
        // and in band 2 at u = 50 (50 / 20 = 2.5, above 2). A row stored for another band has the
        // wrong nodes, so the row is computed in scratch and the stored one stays; this does not
        // count as a full store.
        if (found[0] == static_cast<double>(band)) return found + 1;
    } else if (keep) {
        if (double* record = storeAdd(e.rows, key, rowSize(nodes) + 1, e.rowsLimitBytes)) {
            record[0] = static_cast<double>(band);
            exactBesselRow(nodes, e.term.m, v, record + 1);
            return record + 1;
        }
        if (full) *full = true;
    }
    // The scratch row lasts until the next call that needs it, so a caller must use the returned
    // pointer before asking for another row.
    e.scratchRow.resize(rowSize(nodes));
    exactBesselRow(nodes, e.term.m, v, e.scratchRow.data());
    return e.scratchRow.data();
}

const double* keptFactors(ExactTables& e, std::int32_t band, std::size_t plane) {
    const std::size_t planes = e.keptU.size();
    // One slot for each band and plane, filled on first use: with 3 planes, band 2 and plane 1
    // share slot 2 * 3 + 1 = 7. The layout depends on the number of planes, so the table is
    // cleared when the planes change.
    if (e.keptFactors.empty()) e.keptFactors.resize(planes * exactBandCount);
    std::vector<double>& factors = e.keptFactors[static_cast<std::size_t>(band) * planes + plane];
    if (factors.empty()) {
        const ExactNodes& nodes = exactNodes(e.term, band);
        factors.resize(2 * static_cast<std::size_t>(nodes.count));
        exactDefocusFactors(nodes, e.keptU[plane], factors.data());
    }
    return factors.data();
}

// A kept record: for each plane its band (as a double) and 2 x harmonics sums.
std::size_t keptRecordSize(ExactTables& e, double v) {
    std::size_t size = 0;
    for (double u : e.keptU)
        size += 1 + 2 * static_cast<std::size_t>(exactNodes(e.term, exactBand(u, v)).harmonics);
    return size;
}

// Writes exactly keptRecordSize(e, v) doubles, planes in the order of keptU. That order is what
// lets a reader step from one plane to the next.
void fillKeptRecord(ExactTables& e, double v, double* record) {
    std::int32_t rowBand = -1;
    std::vector<double> row;
    for (std::size_t p = 0; p < e.keptU.size(); ++p) {
        const std::int32_t band = exactBand(e.keptU[p], v);
        const ExactNodes& nodes = exactNodes(e.term, band);
        // The Bessel row does not depend on u, so neighbouring planes in the same band share it.
        // Starting from band -1 forces the first plane to compute one.
        if (band != rowBand) {
            row.resize(rowSize(nodes));
            exactBesselRow(nodes, e.term.m, v, row.data());
            rowBand = band;
        }
        record[0] = static_cast<double>(band);
        exactSums(nodes, row.data(), keptFactors(e, band, p), record + 1);
        record += 1 + 2 * static_cast<std::size_t>(nodes.harmonics);
    }
}

const double* keptRecord(ExactTables& e, double v, bool* full) {
    const std::uint64_t key = bitsOf(v);
    if (const double* found = storeFind(e.kept, key)) return found;
    const std::size_t size = keptRecordSize(e, v);
    double* record = storeAdd(e.kept, key, size, e.keptLimitBytes);
    if (!record) {
        // With no room left the sums still get computed, into scratch that the next such call
        // overwrites. The flag tells the caller that this v was not stored.
        if (full) *full = true;
        e.scratchSums.resize(size);
        record = e.scratchSums.data();
    }
    fillKeptRecord(e, v, record);
    return record;
}

std::int32_t keptPlaneAt(const ExactTables& e, double u) {
    for (std::size_t p = 0; p < e.keptU.size(); ++p) {
        // Bit equality means a plane kept as 0.0 is not found by -0.0, and a u that differs in its
        // last bit takes the uncached path. If a plane is listed twice, the first one answers.
        if (bitsOf(e.keptU[p]) == bitsOf(u)) return static_cast<std::int32_t>(p);
    }
    return -1;
}

void keptLine(ExactTables& e, std::size_t plane, std::int32_t count, const double* v, const double* phi,
              double* intensity) {
    const std::int32_t m = e.term.m;
    const auto n = static_cast<std::size_t>(count);
    // Angles are compared as raw bytes, so the cosines of m phi are taken again just when some phi
    // changes in any bit.
    const bool sameAngles =
        e.anglePhi.size() == n && std::memcmp(e.anglePhi.data(), phi, n * sizeof(double)) == 0;
    if (!sameAngles) {
        e.anglePhi.assign(phi, phi + n);
        e.angleCos.resize(n);
        for (std::size_t k = 0; k < n; ++k) e.angleCos[k] = cosine(static_cast<double>(m) * phi[k]);
    }
    // The same line at the next plane finds its records where they were.
    const bool sameLine = sameAngles && e.keptLineValid && e.keptLineV.size() == n &&
                          std::memcmp(e.keptLineV.data(), v, n * sizeof(double)) == 0;
    if (!sameLine) {
        e.keptLineV.assign(v, v + n);
        e.keptLineRecords.assign(n, nullptr);
        e.keptLineValid = true;
        // Each pixel's record from the store, or made there; past a full
        // store, made for this line alone, once for each distinct v (the
        // mirrored columns), and kept for the line at the next planes.
        e.keptLocalOf.assign(n, -1);
        e.keptLocalFirst.clear();
        e.keptSeen.begin(n);
        std::size_t localTotal = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t key = bitsOf(v[k]);
            if (const double* found = storeFind(e.kept, key)) {
                e.keptLineRecords[k] = found;
                continue;
            }
            const std::size_t recordSize = keptRecordSize(e, v[k]);
            if (double* record = storeAdd(e.kept, key, recordSize, e.keptLimitBytes)) {
                fillKeptRecord(e, v[k], record);
                e.keptLineRecords[k] = record;
                continue;
            }
            // A repeated v takes the offset of its first pixel, already set because pixels are
            // visited in order. Three pixels a, b, a with records of 30 and 42 doubles get offsets
            // 0, 30, 0 and a total of 72.
            const std::int32_t seen =
                e.keptSeen.findOrAdd(key, static_cast<std::int32_t>(k), [](std::int32_t) { return true; });
            if (seen >= 0) {
                e.keptLocalOf[k] = e.keptLocalOf[static_cast<std::size_t>(seen)];
                continue;
            }
            e.keptLocalFirst.push_back(static_cast<std::int32_t>(k));
            e.keptLocalOf[k] = static_cast<std::int64_t>(localTotal);
            localTotal += recordSize;
        }
        if (localTotal > 0) {
            // Offsets are gathered first and turned into pointers after this resize, because
            // growing the arena can move it and would leave earlier pointers dangling.
            e.keptArena.resize(localTotal);
            for (std::int32_t first : e.keptLocalFirst) {
                const auto k = static_cast<std::size_t>(first);
                fillKeptRecord(e, v[k], e.keptArena.data() + e.keptLocalOf[k]);
            }
            for (std::size_t k = 0; k < n; ++k) {
                if (e.keptLocalOf[k] >= 0) e.keptLineRecords[k] = e.keptArena.data() + e.keptLocalOf[k];
            }
        }
    }
    for (std::int32_t k = 0; k < count; ++k) {
        const double* record = e.keptLineRecords[static_cast<std::size_t>(k)];
        // Planes have unequal lengths, so the wanted one is reached by stepping over those before
        // it: each leading double names the band, whose harmonic count gives the length to skip.
        // Band numbers 0 to 7 are exact as doubles.
        for (std::size_t p = 0; p < plane; ++p) {
            const auto band = static_cast<std::int32_t>(record[0]);
            record += 1 + 2 * static_cast<std::size_t>(exactNodes(e.term, band).harmonics);
        }
        const auto band = static_cast<std::int32_t>(record[0]);
        const std::int32_t harmonics = exactNodes(e.term, band).harmonics;
        intensity[k] = exactFromSums(m, harmonics, record + 1, e.angleCos[static_cast<std::size_t>(k)]);
    }
}

const double* lineFactorsFor(ExactTables& e, std::int32_t band, double u) {
    std::vector<double>& factors = e.lineFactors[band];
    // Each band remembers the factors of one u, so they are computed once for all pixels of a line
    // in that band, and again when u changes.
    if (!e.lineFactorsValid[band] || e.lineFactorsU[band] != bitsOf(u)) {
        const ExactNodes& nodes = exactNodes(e.term, band);
        factors.resize(2 * static_cast<std::size_t>(nodes.count));
        exactDefocusFactors(nodes, u, factors.data());
        e.lineFactorsU[band] = bitsOf(u);
        e.lineFactorsValid[band] = true;
    }
    return factors.data();
}

void freeLine(ExactTables& e, double u, std::int32_t count, const double* v, const double* phi,
              double* intensity) {
    const std::int32_t m = e.term.m;
    const auto n = static_cast<std::size_t>(count);
    const bool sameV =
        e.lineValid && e.lineV.size() == n && std::memcmp(e.lineV.data(), v, n * sizeof(double)) == 0;
    // The same v at -u: every sum is the conjugate of the last line's, and
    // every pixel keeps its band (it depends on |u|).
    const bool mirror = sameV && bitsOf(u) == bitsOf(-e.lineU);
    if (!mirror) {
        if (!sameV) {
            e.lineV.assign(v, v + n);
            e.lineBand.resize(n);
            std::size_t stride = 0;
            for (std::size_t k = 0; k < n; ++k) {
                e.lineBand[k] = exactBand(u, v[k]);
                const std::size_t size =
                    2 * static_cast<std::size_t>(exactNodes(e.term, e.lineBand[k]).harmonics);
                if (size > stride) stride = size;
            }
            e.lineStride = stride;
            e.lineSums.resize(n * stride);
        } else {
            for (std::size_t k = 0; k < n; ++k) e.lineBand[k] = exactBand(u, v[k]);
        }
        // Rows r and -r of a section column meet the same v: each distinct v
        // (and band) is summed once, found again through a small index.
        e.lineSeen.begin(n);
        for (std::size_t k = 0; k < n; ++k) {
            double* sums = e.lineSums.data() + k * e.lineStride;
            const std::int32_t seen = e.lineSeen.findOrAdd(bitsOf(v[k]), static_cast<std::int32_t>(k),
                                                           [&e, k](std::int32_t at) {
                                                               return e.lineBand[static_cast<std::size_t>(at)] ==
                                                                      e.lineBand[k];
                                                           });
            if (seen >= 0) {
                std::memcpy(sums, e.lineSums.data() + static_cast<std::size_t>(seen) * e.lineStride,
                            e.lineStride * sizeof(double));
                continue;
            }
            const std::int32_t band = e.lineBand[k];
            const ExactNodes& nodes = exactNodes(e.term, band);
            // Asking to keep the row lets later lines at another u reuse it. A full store needs no
            // report here: exactSums consumes the row before the next pixel can overwrite the
            // scratch copy.
            const double* row = besselRow(e, band, v[k], true, nullptr);
            exactSums(nodes, row, lineFactorsFor(e, band, u), sums);
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            double* sums = e.lineSums.data() + k * e.lineStride;
            const std::int32_t harmonics = exactNodes(e.term, e.lineBand[k]).harmonics;
            // Source and target may be the same array, since each value is read and written at its
            // own index. Bands stay as they were, so the harmonic counts still fit the stored
            // sums.
            exactMirrorSums(harmonics, sums, sums);
        }
    }
    // The sums now belong to this u, mirrored or not; the next line's mirror test relies on it.
    e.lineU = u;
    e.lineValid = true;
    // A section column has two azimuths, 0 and pi: each cosine is taken once.
    std::uint64_t lastPhi = 0;
    double lastCos = 0.0;
    // The flag is needed because the bits of phi = 0.0 are 0, equal to the initial lastPhi;
    // without it a first pixel at azimuth 0 would take the cosine as 0 instead of 1.
    bool haveCos = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t harmonics = exactNodes(e.term, e.lineBand[k]).harmonics;
        if (!haveCos || bitsOf(phi[k]) != lastPhi) {
            lastPhi = bitsOf(phi[k]);
            lastCos = cosine(static_cast<double>(m) * phi[k]);
            haveCos = true;
        }
        intensity[k] = exactFromSums(m, harmonics, e.lineSums.data() + k * e.lineStride, lastCos);
    }
}

}  // namespace

// Sets the planes whose sums are kept together. Repeating the same list, bit for bit and in the
// same order, keeps the records; a different list drops them, because each record holds one
// section per plane.
void exactKeepPlanes(ExactLineEvaluator& evaluator, const double* u, std::int32_t count,
                     std::size_t expectedValues) {
    ExactTables& e = evaluator.tables_;
    bool same = e.keptU.size() == static_cast<std::size_t>(count);
    for (std::int32_t p = 0; same && p < count; ++p)
        same = bitsOf(e.keptU[static_cast<std::size_t>(p)]) == bitsOf(u[p]);
    if (same) return;
    storeDrop(e.kept, e);
    e.keptU.assign(u, u + count);
    e.keptFactors.clear();
    e.keptExpected = expectedValues;
}

void exactReleasePlanes(ExactLineEvaluator& evaluator) {
    ExactTables& e = evaluator.tables_;
    // An empty plane list drops the kept records, and later lines find no plane and take the
    // uncached path. Clearing a vector keeps its capacity, hence the shrink requests that follow.
    exactKeepPlanes(evaluator, nullptr, 0, 0);
    e.keptU.shrink_to_fit();
    e.keptFactors.shrink_to_fit();
}

// Fills the stores ahead of evaluation and stops at the first value that finds no room, returning
// false. Values handled before that stay stored, and evaluation still works for the rest, just
// with less reuse.
bool exactPrepareLine(ExactLineEvaluator& evaluator, const PupilAberration& aberration, double u,
                      std::int32_t count, const double* v) {
    ExactTables& e = evaluator.tables_;
    if (count <= 0) return true;
    syncTerm(e, aberration);
    bool full = false;
    if (keptPlaneAt(e, u) >= 0) {
        if (e.kept.slots == 0) storeIndex(e.kept, e.keptExpected);
        for (std::int32_t k = 0; k < count && !full; ++k) keptRecord(e, v[k], &full);
    } else {
        for (std::int32_t k = 0; k < count && !full; ++k) {
            // A v that is infinite or NaN gets no row here and does not affect the result.
            if (std::isfinite(v[k])) besselRow(e, exactBand(u, v[k]), v[k], true, &full);
        }
    }
    return !full;
}

void exactEvaluateLine(ExactLineEvaluator& evaluator, const PupilAberration& aberration, double u,
                       std::int32_t count, const double* v, const double* phi, double* intensity) {
    ExactTables& e = evaluator.tables_;
    if (count <= 0) return;
    syncTerm(e, aberration);
    const std::int32_t plane = keptPlaneAt(e, u);
    if (plane >= 0) {
        // The index is set up from the expected number of values before the first lookup, while
        // the store still has no slots.
        if (e.kept.slots == 0) storeIndex(e.kept, e.keptExpected);
        keptLine(e, static_cast<std::size_t>(plane), count, v, phi, intensity);
    } else {
        freeLine(e, u, count, v, phi, intensity);
    }
}

// Frees retired memory alone, leaving the live stores intact. Retired index pages go first, one
// per call whatever the requested size; then whole chunks until the request is covered, so one
// byte more than a chunk frees two. False means nothing retired was left.
bool exactGiveBackMemory(ExactLineEvaluator& evaluator, std::size_t bytes) {
    ExactTables& e = evaluator.tables_;
    if (!e.retiredPages.empty()) {
        e.retiredPages.pop_back();
        if (e.retiredPages.empty()) e.retiredPages.shrink_to_fit();
        return true;
    }
    if (e.retired.empty()) return false;
    for (std::size_t freed = 0; freed < bytes && !e.retired.empty(); freed += chunkDoubles * sizeof(double))
        e.retired.pop_back();
    if (e.retired.empty()) e.retired.shrink_to_fit();
    return true;
}

// Retired chunks and pages count until exactGiveBackMemory releases them. Vectors count by
// capacity, since a shortened vector still holds its memory.
std::size_t exactLineEvaluatorBytes(const ExactLineEvaluator& evaluator) {
    const ExactTables& e = evaluator.tables_;
    std::size_t bytes =
        storeBytes(e.rows) + storeBytes(e.kept) + e.retired.size() * chunkDoubles * sizeof(double);
    for (const auto& page : e.retiredPages) bytes += page.size() * sizeof(ExactSlot);
    bytes += (e.lineV.capacity() + e.lineSums.capacity() + e.anglePhi.capacity() + e.angleCos.capacity() +
              e.scratchRow.capacity() + e.scratchSums.capacity()) *
             sizeof(double);
    return bytes;
}

}  // namespace ondelis
