#include "optics/line_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondelis {

namespace {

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

// Which distinct v each pixel of a free line takes (pixelValue, pixelNoNumber for a v
// that is no number) and where the Bessel values of each distinct v are.
void mapFreeLine(LineTables& e, std::int32_t count, const double* v) {
    ++e.lineCounter;
    if (e.lineCounter == 0) {
        std::fill(e.lineStamp.begin(), e.lineStamp.end(), 0u);
        e.lineCounter = 1;
    }
    e.lineSources.clear();
    e.lineSources.reserve(static_cast<std::size_t>(count));
    e.pixelValue.resize(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        if (!std::isfinite(v[k])) {
            e.pixelValue[static_cast<std::size_t>(k)] = pixelNoNumber;
            continue;
        }
        const std::int32_t row = besselRecordOf(e, v[k]);
        const auto local = static_cast<std::int32_t>(e.lineSources.size());
        if (row >= 0) {
            const auto r = static_cast<std::size_t>(row);
            if (e.lineStamp.size() <= r) {
                e.lineStamp.resize(e.besselRows.records, 0u);
                e.valueOfRow.resize(e.besselRows.records, 0);
            }
            if (e.lineStamp[r] == e.lineCounter) {
                e.pixelValue[static_cast<std::size_t>(k)] = e.valueOfRow[r];
                continue;
            }
            e.lineStamp[r] = e.lineCounter;
            e.valueOfRow[r] = local;
            e.lineSources.push_back(row);
        } else {
            e.lineSources.push_back(unkeptSource(k));
        }
        e.pixelValue[static_cast<std::size_t>(k)] = local;
    }
    e.lineV.assign(v, v + count);
}

// Every pixel of a free line from lineSums.
void combineLine(LineTables& e, const PupilAberration& aberration, const PackedSeries& series, double u,
                 std::int32_t count, const double* v, const double* phi, double* intensity) {
    Combiner combiner(aberration.m, series);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t record = e.pixelValue[static_cast<std::size_t>(k)];
        if (record < 0) {
            intensity[k] = diffractionIntensity(u, v[k], phi[k], aberration);
        } else {
            intensity[k] = combiner.intensity(e.lineSums[static_cast<std::size_t>(record)], phi[k]);
        }
    }
}

}  // namespace

std::int32_t besselRecordOf(LineTables& e, double v) {
    bool made = false;
    const std::int32_t row = findOrAppend(e.besselIndex, e.besselRows, bitsOf(v), e.besselLimitBytes, made);
    if (made) fillBesselRow(v, e.orders, storeAt(e.besselRows, static_cast<std::size_t>(row)));
    return row;
}

void freeLine(LineTables& e, const PupilAberration& aberration, const PackedSeries& series, double u,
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

}  // namespace ondelis
