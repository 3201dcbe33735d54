#include "optics/line_intensity.h"

#include "optics/line_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "optics/bessel.h"
#include "optics/picture_math.h"
#include "optics/pupil_sums.h"
#include "optics/radial.h"
#include "optics/simd.h"

namespace ondelis {

namespace {

// Doubles in one Bessel row (5 orders for each radial sample) and in one set
// of pupil sums (C and S of the nine pairs, interleaved).
constexpr std::size_t besselRowDoubles = 5 * radialSteps;
constexpr std::size_t pairCount = pupilPairCount;
constexpr std::size_t sumsDoubles = 2 * pairCount;

// What a pixel of a line holds in place of its record (kept-plane lines) or
// of its distinct v (free lines) when it has none.
enum PixelCode : std::int32_t {
    pixelNoNumber = -1,   // its v is no number; it goes the long way
    pixelStoreFull = -2,  // the store is full; its sums are made and let go
    pixelMirrored = -3,   // it takes the intensity of pixel count - k
};

// A distinct v of a free line whose Bessel row is not kept is named by the
// first pixel that has it, as -1 - k, below every row number.
constexpr std::int32_t unkeptSource(std::int32_t pixel) { return -1 - pixel; }
constexpr std::int32_t pixelOfUnkeptSource(std::int32_t source) { return -1 - source; }

// seriesIntensity, with the angular factors kept while phi repeats, as it
// does down a section column (pi above the centre row, 0 from it down).
struct Combiner {
    std::int32_t m;
    PackedSeries packed;
    bool haveAngle = false;
    std::uint64_t phiBits = 0;
    AngularFactors angle{};

    Combiner(std::int32_t m, const PackedSeries& packed) : m(m), packed(packed) {}

    double intensity(const PupilSums& sums, double phi) {
        if (!haveAngle || bitsOf(phi) != phiBits) {
            angle = angularFactors(m, phi);
            phiBits = bitsOf(phi);
            haveAngle = true;
        }
        simd::Double2 pairs[pupilPairCount];
        for (std::size_t k = 0; k < pairCount; ++k) pairs[k] = simd::load(sums.pair[k]);
        return packedIntensity(pairs, packed, angle);
    }
};

// ---- term and planes -----------------------------------------------------

// Record layout of the kept sums: one block per distinct source plane, 18
// doubles, or 9 (the C sums) where the sines are all zero.
void layOutKeptPlanes(LineEvaluator& e) {
    std::int32_t offset = 0;
    for (std::size_t b = 0; b < e.keptPlanes.size(); ++b) {
        KeptPlane& plane = e.keptPlanes[b];
        const auto& cs = e.keptTables[b].products[0];
        plane.source = static_cast<std::int32_t>(b);
        plane.negateSine = false;
        plane.zeroSine = true;
        for (int i = 0; i < radialSteps; ++i) plane.zeroSine = plane.zeroSine && cs[i][1] == 0.0;
        // cos and sin of -delta against those of delta, bit for bit: then
        // every product keeps or flips its sign exactly and so do the sums.
        for (std::size_t a = 0; a < b && plane.source == static_cast<std::int32_t>(b); ++a) {
            if (e.keptPlanes[a].source != static_cast<std::int32_t>(a)) continue;
            const auto& other = e.keptTables[a].products[0];
            bool same = true;
            bool mirrored = true;
            for (int i = 0; i < radialSteps; ++i) {
                same = same && bitsOf(cs[i][0]) == bitsOf(other[i][0]) &&
                       bitsOf(cs[i][1]) == bitsOf(other[i][1]);
                mirrored = mirrored && bitsOf(cs[i][0]) == bitsOf(other[i][0]) &&
                           bitsOf(cs[i][1]) == bitsOf(-other[i][1]);
            }
            if (same || mirrored) {
                plane.source = static_cast<std::int32_t>(a);
                plane.negateSine = !same;
                plane.zeroSine = e.keptPlanes[a].zeroSine;
                plane.offset = e.keptPlanes[a].offset;
            }
        }
        if (plane.source == static_cast<std::int32_t>(b)) {
            plane.offset = offset;
            offset += plane.zeroSine ? static_cast<std::int32_t>(pairCount)
                                     : static_cast<std::int32_t>(sumsDoubles);
        }
    }
    storeReset(e.keptSums, static_cast<std::size_t>(offset));
}

void syncTerm(LineEvaluator& e, std::int32_t n, std::int32_t m) {
    if (e.haveTerm && e.n == n && e.m == m) return;
    const bool sameOrders = e.haveTerm && e.m == m;
    e.haveTerm = true;
    e.n = n;
    e.m = m;
    for (int i = 0; i < radialSteps; ++i) {
        const double r1 = radialPolynomial(rhoAt(i), m, n);
        const double r2 = r1 * r1;
        const double r3 = r2 * r1;
        const double r4 = r3 * r1;
        e.radialPowers[0][i] = 1.0;
        e.radialPowers[1][i] = r1;
        e.radialPowers[2][i] = r2;
        e.radialPowers[3][i] = r3;
        e.radialPowers[4][i] = r4;
    }
    for (int t = 0; t < 5; ++t) e.orders[t] = t * m;
    if (!sameOrders) {
        indexRelease(e.besselIndex);
        storeReset(e.besselRows, besselRowDoubles);
        e.lineStamp.clear();
        e.lineSlotOf.clear();
        releaseVector(e.lineV);
    }
    e.lineSumsValid = false;
    for (std::size_t b = 0; b < e.keptPlanes.size(); ++b) {
        double u;
        std::memcpy(&u, &e.keptPlanes[b].uBits, sizeof u);
        fillPlane(e.keptTables[b], u, e.radialPowers);
    }
    forgetKeptSums(e);
}

// The 18 sums of one kept plane, out of a record, a pair to a register: the
// sines 0 (+0, as a sum of zeros from +0 is) or negated where the record
// holds another plane's.
[[gnu::always_inline]] inline void keptPlanePairs(const KeptPlane& plane, const double* record,
                                                  simd::Double2 (&pairs)[pupilPairCount]) {
    const double* block = record + plane.offset;
    if (plane.zeroSine) {
        for (std::size_t k = 0; k < pairCount; ++k) pairs[k] = simd::loadLow(block + k);
    } else if (plane.negateSine) {
        for (std::size_t k = 0; k < pairCount; ++k) pairs[k] = simd::negateHigh(simd::load(block + 2 * k));
    } else {
        for (std::size_t k = 0; k < pairCount; ++k) pairs[k] = simd::load(block + 2 * k);
    }
}

// Sums of every distinct kept plane at v, into a new record. A section
// column that shares a kept plane's u finds its Bessel rows kept already.
void fillKeptRecord(LineEvaluator& e, double v, double* record) {
    const double* row = nullptr;
    const std::int32_t kept = indexFind(e.besselIndex, e.besselRows, bitsOf(v));
    if (kept >= 0) {
        row = storeAt(e.besselRows, static_cast<std::size_t>(kept));
    } else {
        e.besselScratch.resize(besselRowDoubles);
        fillBesselRow(v, e.orders, e.besselScratch.data());
        row = e.besselScratch.data();
    }
    PupilSums sums;
    for (std::size_t b = 0; b < e.keptPlanes.size(); ++b) {
        const KeptPlane& plane = e.keptPlanes[b];
        if (plane.source != static_cast<std::int32_t>(b)) continue;
        pupilSums(e.keptTables[b], row, sums);
        double* block = record + plane.offset;
        for (std::size_t k = 0; k < pairCount; ++k) {
            if (plane.zeroSine) {
                block[k] = sums.pair[k][0];
            } else {
                block[2 * k] = sums.pair[k][0];
                block[2 * k + 1] = sums.pair[k][1];
            }
        }
    }
}

void ensureSumsIndex(LineEvaluator& e) {
    if (e.sumsIndex.slots) return;
    // No more values than the store may hold, whatever the caller expects.
    const std::size_t recordBytes = e.keptSums.recordDoubles * sizeof(double);
    const std::size_t storable = recordBytes == 0 ? 0 : e.sumsLimitBytes / recordBytes + 1;
    const std::size_t expected = e.keptExpected < storable ? e.keptExpected : storable;
    indexReset(e.sumsIndex, expected);
    storeReserveKeys(e.keptSums, expected);
}

// The record of the kept sums at v, made now if it is new: pixelNoNumber for a
// v that is no number, pixelStoreFull when the store is full.
std::int32_t keptSlot(LineEvaluator& e, double v) {
    if (!std::isfinite(v)) return pixelNoNumber;
    bool made = false;
    const std::int32_t slot = findOrAppend(e.sumsIndex, e.keptSums, bitsOf(v), e.sumsLimitBytes, made);
    if (slot < 0) return pixelStoreFull;
    if (made) fillKeptRecord(e, v, storeAt(e.keptSums, static_cast<std::size_t>(slot)));
    return slot;
}

// The kept Bessel row of a finite v, made now if it is new; -1 when the store
// is full.
std::int32_t besselSlot(LineEvaluator& e, double v) {
    bool made = false;
    const std::int32_t row = findOrAppend(e.besselIndex, e.besselRows, bitsOf(v), e.besselLimitBytes, made);
    if (made) fillBesselRow(v, e.orders, storeAt(e.besselRows, static_cast<std::size_t>(row)));
    return row;
}

// A pixel whose line holds, count - k places from its start, the same v and
// the negated phi (a focal row below the centre, mirrored about its middle
// column) has that pixel's intensity: cos(m phi) is even, so the angular
// factors and everything after them are the same bits.
bool mirrorsEarlier(std::int32_t count, const double* v, const double* phi, std::int32_t k) {
    const std::int32_t mirror = count - k;
    return mirror < k && mirror > 0 && bitsOf(v[mirror]) == bitsOf(v[k]) && std::isfinite(phi[k]) &&
           bitsOf(phi[mirror]) == bitsOf(-phi[k]);
}

// The slots of an earlier kept line with this line's length and first v,
// or none.
const std::int32_t* knownKeptLine(const LineEvaluator& e, std::int32_t count, const double* v) {
    const std::uint64_t first = bitsOf(v[0]);
    for (const KeptLineSlots& line : e.keptLines.lines) {
        if (line.count == count && line.firstV == first) return e.keptLines.slots.get() + line.offset;
    }
    return nullptr;
}

void rememberKeptLine(LineEvaluator& e, std::int32_t count, const double* v) {
    KeptLines& kept = e.keptLines;
    const auto length = static_cast<std::size_t>(count);
    if (kept.slots.size() - kept.used < length || kept.lines.size() == kept.lines.capacity()) return;
    std::copy(e.keptPixelSlot.begin(), e.keptPixelSlot.begin() + count, kept.slots.get() + kept.used);
    kept.lines.push_back({count, bitsOf(v[0]), kept.used});
    kept.used += length;
}

bool sameDoubles(const std::vector<double>& kept, std::int32_t count, const double* values) {
    return kept.size() == static_cast<std::size_t>(count) &&
           std::memcmp(kept.data(), values, kept.size() * sizeof(double)) == 0;
}

// Where each pixel's sums are, and its angular factors.
void mapKeptLine(LineEvaluator& e, std::int32_t m, std::int32_t count, const double* v, const double* phi) {
    const auto length = static_cast<std::size_t>(count);
    e.keptPixelSlot.resize(length);
    e.keptLineAngles.resize(length);
    const std::int32_t* known = knownKeptLine(e, count, v);
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t& slot = e.keptPixelSlot[static_cast<std::size_t>(k)];
        if (mirrorsEarlier(count, v, phi, k)) {
            slot = pixelMirrored;
            continue;
        }
        if (known) {
            slot = known[k];
            if (!(slot >= 0 && e.keptSums.keys[static_cast<std::size_t>(slot)] == bitsOf(v[k])))
                slot = keptSlot(e, v[k]);
        } else {
            slot = keptSlot(e, v[k]);
        }
        if (slot != pixelNoNumber) e.keptLineAngles[static_cast<std::size_t>(k)] = angularFactors(m, phi[k]);
    }
    if (!known) rememberKeptLine(e, count, v);
    e.keptLineV.assign(v, v + count);
    e.keptLinePhi.assign(phi, phi + count);
}

void keptLine(LineEvaluator& e, const PupilAberration& aberration, const PackedSeries& series,
              std::size_t planeIndex, double u, std::int32_t count, const double* v, const double* phi,
              double* intensity) {
    const KeptPlane& plane = e.keptPlanes[planeIndex];
    ensureSumsIndex(e);
    // The three focal images meet the same lines: one after the other, each
    // plane takes the map the first one made.
    if (!sameDoubles(e.keptLineV, count, v) || !sameDoubles(e.keptLinePhi, count, phi))
        mapKeptLine(e, aberration.m, count, v, phi);

    PupilSums sums;
    simd::Double2 pairs[pupilPairCount];
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t slot = e.keptPixelSlot[static_cast<std::size_t>(k)];
        if (slot == pixelMirrored) {
            intensity[k] = intensity[count - k];
            continue;
        }
        if (slot == pixelNoNumber) {
            // Only a v that is no number gets here; no layout makes one.
            intensity[k] = diffractionIntensity(u, v[k], phi[k], aberration);
            continue;
        }
        if (slot >= 0) {
            keptPlanePairs(plane, storeAt(e.keptSums, static_cast<std::size_t>(slot)), pairs);
        } else {
            // The cache is full: compute this plane's sums and let them go.
            e.besselScratch.resize(besselRowDoubles);
            fillBesselRow(v[k], e.orders, e.besselScratch.data());
            pupilSums(e.keptTables[planeIndex], e.besselScratch.data(), sums);
            for (std::size_t q = 0; q < pairCount; ++q) pairs[q] = simd::load(sums.pair[q]);
        }
        intensity[k] = packedIntensity(pairs, series, e.keptLineAngles[static_cast<std::size_t>(k)]);
    }
}

// Which distinct v each pixel of a free line takes (pixelSlot, pixelNoNumber for a v
// that is no number) and where the Bessel values of each distinct v are.
void mapFreeLine(LineEvaluator& e, std::int32_t count, const double* v) {
    ++e.lineCounter;
    if (e.lineCounter == 0) {
        std::fill(e.lineStamp.begin(), e.lineStamp.end(), 0u);
        e.lineCounter = 1;
    }
    e.lineSources.clear();
    e.lineSources.reserve(static_cast<std::size_t>(count));
    e.pixelSlot.resize(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        if (!std::isfinite(v[k])) {
            e.pixelSlot[static_cast<std::size_t>(k)] = pixelNoNumber;
            continue;
        }
        const std::int32_t row = besselSlot(e, v[k]);
        const auto local = static_cast<std::int32_t>(e.lineSources.size());
        if (row >= 0) {
            const auto r = static_cast<std::size_t>(row);
            if (e.lineStamp.size() <= r) {
                e.lineStamp.resize(e.besselRows.records, 0u);
                e.lineSlotOf.resize(e.besselRows.records, 0);
            }
            if (e.lineStamp[r] == e.lineCounter) {
                e.pixelSlot[static_cast<std::size_t>(k)] = e.lineSlotOf[r];
                continue;
            }
            e.lineStamp[r] = e.lineCounter;
            e.lineSlotOf[r] = local;
            e.lineSources.push_back(row);
        } else {
            e.lineSources.push_back(unkeptSource(k));
        }
        e.pixelSlot[static_cast<std::size_t>(k)] = local;
    }
    e.lineV.assign(v, v + count);
}

// Every pixel of a free line from lineSums.
void combineLine(LineEvaluator& e, const PupilAberration& aberration, const PackedSeries& series, double u,
                 std::int32_t count, const double* v, const double* phi, double* intensity) {
    Combiner combiner(aberration.m, series);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t slot = e.pixelSlot[static_cast<std::size_t>(k)];
        if (slot < 0) {
            intensity[k] = diffractionIntensity(u, v[k], phi[k], aberration);
        } else {
            intensity[k] = combiner.intensity(e.lineSums[static_cast<std::size_t>(slot)], phi[k]);
        }
    }
}

void freeLine(LineEvaluator& e, const PupilAberration& aberration, const PackedSeries& series, double u,
              std::int32_t count, const double* v, const double* phi, double* intensity) {
    fillPlane(e.lineTable, u, e.radialPowers);
    // Kept Bessel rows never move, so the same v values, bit for bit, map
    // to the same rows.
    const bool sameV = sameDoubles(e.lineV, count, v);
    if (!sameV) mapFreeLine(e, count, v);

    // At -u every defocus factor keeps its cosine and negates its sine, bit
    // for bit (cos is even and sin odd by construction, but the table says
    // so itself): each term of a sine sum flips its sign, and so does the
    // sum, except that a sum of zeros is +0 either way, which 0 - S gives.
    bool mirrored = sameV && e.lineSumsValid;
    for (int i = 0; mirrored && i < radialSteps; ++i) {
        mirrored = bitsOf(e.lineTable.products[0][i][0]) == bitsOf(e.lineFactors[i][0]) &&
                   bitsOf(e.lineTable.products[0][i][1]) == bitsOf(-e.lineFactors[i][1]);
    }
    std::memcpy(e.lineFactors, e.lineTable.products[0], sizeof e.lineFactors);
    // Sums made by negation are not negated back: only computed ones are
    // the exact sums of their line.
    e.lineSumsValid = !mirrored;
    if (mirrored) {
        for (PupilSums& sums : e.lineSums) {
            for (auto& pair : sums.pair) pair[1] = 0.0 - pair[1];
        }
    } else {
        e.lineSums.resize(e.lineSources.size());
        for (std::size_t local = 0; local < e.lineSources.size(); ++local) {
            const std::int32_t source = e.lineSources[local];
            if (source >= 0) {
                pupilSums(e.lineTable, storeAt(e.besselRows, static_cast<std::size_t>(source)),
                          e.lineSums[local]);
            } else {
                e.besselScratch.resize(besselRowDoubles);
                fillBesselRow(v[pixelOfUnkeptSource(source)], e.orders, e.besselScratch.data());
                pupilSums(e.lineTable, e.besselScratch.data(), e.lineSums[local]);
            }
        }
    }
    combineLine(e, aberration, series, u, count, v, phi, intensity);
}

}  // namespace

void keepPlanes(LineEvaluator& e, const double* u, std::int32_t count, std::size_t expectedValues) {
    bool same = e.keptPlanes.size() == static_cast<std::size_t>(count);
    for (std::int32_t b = 0; same && b < count; ++b)
        same = e.keptPlanes[static_cast<std::size_t>(b)].uBits == bitsOf(u[b]);
    exactKeepPlanes(e.exact, u, count, expectedValues);
    if (same) return;
    forgetKeptSums(e);
    if (e.keptLines.slots) {
        std::swap(e.retired.lines, e.keptLines);
        e.keptLines = KeptLines{};
    }
    e.keptPlanes.assign(static_cast<std::size_t>(count), KeptPlane{});
    e.keptTables.resize(static_cast<std::size_t>(count));
    for (std::int32_t b = 0; b < count; ++b) {
        e.keptPlanes[static_cast<std::size_t>(b)].uBits = bitsOf(u[b]);
        fillPlane(e.keptTables[static_cast<std::size_t>(b)], u[b], e.radialPowers);
    }
    e.keptExpected = expectedValues;
    layOutKeptPlanes(e);
    forgetKeptSums(e);
    if (count > 0) ensureSumsIndex(e);
}

void keepLines(LineEvaluator& e, std::int32_t lines, std::int32_t length) {
    KeptLines& kept = e.keptLines;
    if (lines <= 0 || length <= 0 || kept.slots) return;
    const std::size_t lineBytes =
        static_cast<std::size_t>(length) * sizeof(std::int32_t) + sizeof(KeptLineSlots);
    const std::size_t room = std::min(static_cast<std::size_t>(lines), e.lineSlotsLimitBytes / lineBytes);
    if (room == 0) return;
    kept.lines.reserve(room);
    kept.slots = SystemArray<std::int32_t>(room * static_cast<std::size_t>(length));
}

void releasePlanes(LineEvaluator& e) {
    exactReleasePlanes(e.exact);
    keepPlanes(e, nullptr, 0, 0);
    releaseVector(e.keptTables);
    releaseVector(e.keptPlanes);
}

namespace {

// The tables hold the orders up to 4m = 20; a term outside the table's range
// of m goes the long way.
bool tabulated(const PupilAberration& aberration) {
    return aberration.m >= 0 && 4 * aberration.m <= besselMaxOrder;
}

// The kept plane at u, or -1.
std::int32_t keptPlaneAt(const LineEvaluator& e, double u) {
    const std::uint64_t uBits = bitsOf(u);
    for (std::size_t b = 0; b < e.keptPlanes.size(); ++b) {
        if (e.keptPlanes[b].uBits == uBits) return static_cast<std::int32_t>(b);
    }
    return -1;
}

}  // namespace

bool prepareLine(LineEvaluator& e, const PupilAberration& aberration, double u, std::int32_t count,
                 const double* v) {
    if (count <= 0) return true;
    if (aberration.exact) return exactPrepareLine(e.exact, aberration, u, count, v);
    if (!tabulated(aberration)) return false;
    syncTerm(e, aberration.n, aberration.m);
    if (keptPlaneAt(e, u) >= 0) {
        ensureSumsIndex(e);
        for (std::int32_t k = 0; k < count; ++k) {
            if (keptSlot(e, v[k]) == pixelStoreFull) return false;
        }
    } else {
        for (std::int32_t k = 0; k < count; ++k) {
            if (std::isfinite(v[k]) && besselSlot(e, v[k]) < 0) return false;
        }
    }
    return true;
}

void evaluateLine(LineEvaluator& e, const PupilAberration& aberration, double u, std::int32_t count,
                  const double* v, const double* phi, double* intensity) {
    if (count <= 0) return;
    if (aberration.exact) {
        exactEvaluateLine(e.exact, aberration, u, count, v, phi, intensity);
        return;
    }
    if (!tabulated(aberration)) {
        for (std::int32_t k = 0; k < count; ++k)
            intensity[k] = diffractionIntensity(u, v[k], phi[k], aberration);
        return;
    }
    syncTerm(e, aberration.n, aberration.m);
    // The aberration's series factors, once for the whole line.
    const PackedSeries series(seriesFactors(aberration));
    const std::int32_t plane = keptPlaneAt(e, u);
    if (plane >= 0) {
        keptLine(e, aberration, series, static_cast<std::size_t>(plane), u, count, v, phi, intensity);
    } else {
        freeLine(e, aberration, series, u, count, v, phi, intensity);
    }
}

}  // namespace ondelis
