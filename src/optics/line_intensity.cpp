#include "optics/line_intensity.h"

#include "optics/line_memory.h"
#include "optics/line_steps.h"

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

// Record layout of the kept sums: one block per distinct source plane, 18
// doubles, or 9 (the C sums) where the sines are all zero.
void layOutKeptPlanes(LineTables& e) {
    std::int32_t offset = 0;
    for (std::size_t b = 0; b < e.recurringPlanes.size(); ++b) {
        RecurringPlane& plane = e.recurringPlanes[b];
        const auto& cs = e.recurringTables[b].products[0];
        plane.source = static_cast<std::int32_t>(b);
        plane.negateSine = false;
        plane.zeroSine = true;
        for (int i = 0; i < radialSteps; ++i) plane.zeroSine = plane.zeroSine && cs[i][1] == 0.0;
        // cos and sin of -delta against those of delta, bit for bit: then
        // every product keeps or flips its sign exactly and so do the sums.
        for (std::size_t a = 0; a < b && plane.source == static_cast<std::int32_t>(b); ++a) {
            if (e.recurringPlanes[a].source != static_cast<std::int32_t>(a)) continue;
            const auto& other = e.recurringTables[a].products[0];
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
                plane.zeroSine = e.recurringPlanes[a].zeroSine;
                plane.offset = e.recurringPlanes[a].offset;
            }
        }
        if (plane.source == static_cast<std::int32_t>(b)) {
            plane.offset = offset;
            offset += plane.zeroSine ? static_cast<std::int32_t>(pairCount)
                                     : static_cast<std::int32_t>(sumsDoubles);
        }
    }
    storeReset(e.sumsStore, static_cast<std::size_t>(offset));
}

void syncTerm(LineTables& e, std::int32_t n, std::int32_t m) {
    if (e.haveTerm && e.n == n && e.m == m) return;
    const bool sameOrders = e.haveTerm && e.m == m;
    e.haveTerm = true;
    e.n = n;
    e.m = m;
    for (int i = 0; i < radialSteps; ++i) {
        const double r1 = radialPolynomial(n, m, rhoAt(i));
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
        e.valueOfRow.clear();
        releaseVector(e.lineV);
    }
    e.lineSumsValid = false;
    for (std::size_t b = 0; b < e.recurringPlanes.size(); ++b) {
        double u;
        std::memcpy(&u, &e.recurringPlanes[b].uBits, sizeof u);
        fillPlane(e.recurringTables[b], u, e.radialPowers);
    }
    forgetSums(e);
}

// The 18 sums of one kept plane, out of a record, a pair to a register: the
// sines 0 (+0, as a sum of zeros from +0 is) or negated where the record
// holds another plane's.
[[gnu::always_inline]] inline void recurringPlanePairs(const RecurringPlane& plane, const double* record,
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
void fillSumsRecord(LineTables& e, double v, double* record) {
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
    for (std::size_t b = 0; b < e.recurringPlanes.size(); ++b) {
        const RecurringPlane& plane = e.recurringPlanes[b];
        if (plane.source != static_cast<std::int32_t>(b)) continue;
        pupilSums(e.recurringTables[b], row, sums);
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

void ensureSumsIndex(LineTables& e) {
    if (e.sumsIndex.cells) return;
    // No more values than the store may hold, whatever the caller expects.
    const std::size_t recordBytes = e.sumsStore.recordDoubles * sizeof(double);
    const std::size_t storable = recordBytes == 0 ? 0 : e.sumsLimitBytes / recordBytes + 1;
    const std::size_t expected = e.recurringValuesExpected < storable ? e.recurringValuesExpected : storable;
    indexReset(e.sumsIndex, expected);
    storeReserveKeys(e.sumsStore, expected);
}

// The record of the kept sums at v, made now if it is new: pixelNoNumber for a
// v that is no number, pixelStoreFull when the store is full.
std::int32_t sumsRecordOf(LineTables& e, double v) {
    if (!std::isfinite(v)) return pixelNoNumber;
    bool made = false;
    const std::int32_t record = findOrAppend(e.sumsIndex, e.sumsStore, bitsOf(v), e.sumsLimitBytes, made);
    if (record < 0) return pixelStoreFull;
    if (made) fillSumsRecord(e, v, storeAt(e.sumsStore, static_cast<std::size_t>(record)));
    return record;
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

// The records of an earlier recurring line with this line's length and first v,
// or none.
const std::int32_t* knownLineMap(const LineTables& e, std::int32_t count, const double* v) {
    const std::uint64_t first = bitsOf(v[0]);
    for (const LineRecordMap& line : e.lineMaps.lines) {
        if (line.count == count && line.firstV == first) return e.lineMaps.records.get() + line.offset;
    }
    return nullptr;
}

void rememberLineMap(LineTables& e, std::int32_t count, const double* v) {
    LineRecordMaps& maps = e.lineMaps;
    const auto length = static_cast<std::size_t>(count);
    if (maps.records.size() - maps.used < length || maps.lines.size() == maps.lines.capacity()) return;
    std::copy(e.lastLineRecords.begin(), e.lastLineRecords.begin() + count, maps.records.get() + maps.used);
    maps.lines.push_back({count, bitsOf(v[0]), maps.used});
    maps.used += length;
}

// Where each pixel's sums are, and its angular factors.
void mapRecurringLine(LineTables& e, std::int32_t m, std::int32_t count, const double* v, const double* phi) {
    const auto length = static_cast<std::size_t>(count);
    e.lastLineRecords.resize(length);
    e.lastLineAngles.resize(length);
    const std::int32_t* known = knownLineMap(e, count, v);
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t& record = e.lastLineRecords[static_cast<std::size_t>(k)];
        if (mirrorsEarlier(count, v, phi, k)) {
            record = pixelMirrored;
            continue;
        }
        if (known) {
            record = known[k];
            if (!(record >= 0 && e.sumsStore.keys[static_cast<std::size_t>(record)] == bitsOf(v[k])))
                record = sumsRecordOf(e, v[k]);
        } else {
            record = sumsRecordOf(e, v[k]);
        }
        if (record != pixelNoNumber)
            e.lastLineAngles[static_cast<std::size_t>(k)] = angularFactors(m, phi[k]);
    }
    if (!known) rememberLineMap(e, count, v);
    e.lastLineV.assign(v, v + count);
    e.lastLinePhi.assign(phi, phi + count);
}

void recurringPlaneLine(LineTables& e, const PupilAberration& aberration, const PackedSeries& lineSeries,
                        std::size_t planeIndex, double u, std::int32_t count, const double* v,
                        const double* phi, double* intensity) {
    // A copy of its own, which the stores to intensity cannot alias.
    const PackedSeries series = lineSeries;
    const RecurringPlane& plane = e.recurringPlanes[planeIndex];
    ensureSumsIndex(e);
    // The three focal images meet the same lines: one after the other, each
    // plane takes the map the first one made.
    if (!sameDoubles(e.lastLineV, count, v) || !sameDoubles(e.lastLinePhi, count, phi))
        mapRecurringLine(e, aberration.m, count, v, phi);

    PupilSums sums;
    simd::Double2 pairs[pupilPairCount];
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t record = e.lastLineRecords[static_cast<std::size_t>(k)];
        if (record == pixelMirrored) {
            intensity[k] = intensity[count - k];
            continue;
        }
        if (record == pixelNoNumber) {
            // Only a v that is no number gets here; no layout makes one.
            intensity[k] = diffractionIntensity(u, v[k], phi[k], aberration);
            continue;
        }
        if (record >= 0) {
            recurringPlanePairs(plane, storeAt(e.sumsStore, static_cast<std::size_t>(record)), pairs);
        } else {
            // The cache is full: compute this plane's sums and let them go.
            e.besselScratch.resize(besselRowDoubles);
            fillBesselRow(v[k], e.orders, e.besselScratch.data());
            pupilSums(e.recurringTables[planeIndex], e.besselScratch.data(), sums);
            for (std::size_t q = 0; q < pairCount; ++q) pairs[q] = simd::load(sums.pair[q]);
        }
        intensity[k] = packedIntensity(pairs, series, e.lastLineAngles[static_cast<std::size_t>(k)]);
    }
}

}  // namespace

void keepPlanes(LineEvaluator& evaluator, const double* u, std::int32_t count, std::size_t expectedValues) {
    LineTables& e = evaluator.tables_;
    bool same = e.recurringPlanes.size() == static_cast<std::size_t>(count);
    for (std::int32_t b = 0; same && b < count; ++b)
        same = e.recurringPlanes[static_cast<std::size_t>(b)].uBits == bitsOf(u[b]);
    exactKeepPlanes(e.exact, u, count, expectedValues);
    if (same) return;
    forgetSums(e);
    if (e.lineMaps.records) {
        std::swap(e.retired.lines, e.lineMaps);
        e.lineMaps = LineRecordMaps{};
    }
    e.recurringPlanes.assign(static_cast<std::size_t>(count), RecurringPlane{});
    e.recurringTables.resize(static_cast<std::size_t>(count));
    for (std::int32_t b = 0; b < count; ++b) {
        e.recurringPlanes[static_cast<std::size_t>(b)].uBits = bitsOf(u[b]);
        fillPlane(e.recurringTables[static_cast<std::size_t>(b)], u[b], e.radialPowers);
    }
    e.recurringValuesExpected = expectedValues;
    layOutKeptPlanes(e);
    forgetSums(e);
    if (count > 0) ensureSumsIndex(e);
}

void keepLines(LineEvaluator& evaluator, std::int32_t lines, std::int32_t length) {
    LineTables& e = evaluator.tables_;
    LineRecordMaps& maps = e.lineMaps;
    if (lines <= 0 || length <= 0 || maps.records) return;
    const std::size_t lineBytes =
        static_cast<std::size_t>(length) * sizeof(std::int32_t) + sizeof(LineRecordMap);
    const std::size_t room = std::min(static_cast<std::size_t>(lines), e.lineMapsLimitBytes / lineBytes);
    if (room == 0) return;
    maps.lines.reserve(room);
    maps.records = SystemArray<std::int32_t>(room * static_cast<std::size_t>(length));
}

void releasePlanes(LineEvaluator& evaluator) {
    LineTables& e = evaluator.tables_;
    exactReleasePlanes(e.exact);
    keepPlanes(evaluator, nullptr, 0, 0);
    releaseVector(e.recurringTables);
    releaseVector(e.recurringPlanes);
}

namespace {

// The tables hold the orders up to 4m = 20; a term outside the table's range
// of m goes the long way.
bool tabulated(const PupilAberration& aberration) {
    return aberration.m >= 0 && 4 * aberration.m <= besselMaxOrder;
}

// The kept plane at u, or -1.
std::int32_t recurringPlaneAt(const LineTables& e, double u) {
    const std::uint64_t uBits = bitsOf(u);
    for (std::size_t b = 0; b < e.recurringPlanes.size(); ++b) {
        if (e.recurringPlanes[b].uBits == uBits) return static_cast<std::int32_t>(b);
    }
    return -1;
}

}  // namespace

bool prepareLine(LineEvaluator& evaluator, const PupilAberration& aberration, double u, std::int32_t count,
                 const double* v) {
    LineTables& e = evaluator.tables_;
    if (count <= 0) return true;
    if (aberration.exact) return exactPrepareLine(e.exact, aberration, u, count, v);
    if (!tabulated(aberration)) return false;
    syncTerm(e, aberration.n, aberration.m);
    if (recurringPlaneAt(e, u) >= 0) {
        ensureSumsIndex(e);
        for (std::int32_t k = 0; k < count; ++k) {
            if (sumsRecordOf(e, v[k]) == pixelStoreFull) return false;
        }
    } else {
        for (std::int32_t k = 0; k < count; ++k) {
            if (std::isfinite(v[k]) && besselRecordOf(e, v[k]) < 0) return false;
        }
    }
    return true;
}

void evaluateLine(LineEvaluator& evaluator, const PupilAberration& aberration, double u, std::int32_t count,
                  const double* v, const double* phi, double* intensity) {
    LineTables& e = evaluator.tables_;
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
    const std::int32_t plane = recurringPlaneAt(e, u);
    if (plane >= 0) {
        recurringPlaneLine(e, aberration, series, static_cast<std::size_t>(plane), u, count, v, phi,
                           intensity);
    } else {
        freeLine(e, aberration, series, u, count, v, phi, intensity);
    }
}

}  // namespace ondelis
