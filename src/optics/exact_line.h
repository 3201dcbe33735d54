#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/exact_intensity.h"
#include "optics/system_pages.h"

namespace ondelis {

// One slot of ExactStore's index: the bits of a v, and where its record is
// (chunk << 32 | offset, + 1; 0 where empty).
struct ExactSlot {
    std::uint64_t key;
    std::int64_t place;
};

// Variable-length records of doubles in chunks that never move, found by the
// bits of the v they were made for through an open-addressing index. The
// index lies in pages of 1 MiB, so that it goes back to the system a page at
// a time.
struct ExactStore {
    std::vector<SystemArray<double>> chunks;
    std::size_t used = 0;  // doubles used in the last chunk
    std::vector<SystemArray<ExactSlot>> pages;
    std::size_t slots = 0;  // a power of two, or 0
    std::size_t entries = 0;
    std::size_t bytes = 0;
};

// The distinct v of one line, each found again by its bits through a small
// open-addressing index that a new line empties by a stamp.
struct LineDistinct {
    std::vector<std::uint64_t> key;
    std::vector<std::int32_t> at;  // the line's first pixel with that v
    std::vector<std::uint32_t> stamp;
    std::uint32_t current = 0;

    // Empties the index for a line of n pixels.
    void begin(std::size_t n);
    // The first pixel before k whose v has these bits and for which same(it)
    // holds; else -1, and k is that pixel from now on.
    template <typename Same>
    std::int32_t findOrAdd(std::uint64_t bits, std::int32_t k, Same same);
};

// Everything the exact model's line evaluator holds: its own, behind
// ExactLineEvaluator.
struct ExactTables {
    std::size_t rowsLimitBytes = std::size_t{32} << 20;
    std::size_t keptLimitBytes = std::size_t{192} << 20;

    ExactTerm term;
    ExactStore rows;
    // Kept planes: their u, and for each band the defocus factors of each.
    std::vector<double> keptU;
    std::vector<std::vector<double>> keptFactors;  // [band * planes + plane]
    std::size_t keptExpected = 0;
    ExactStore kept;
    std::vector<SystemArray<double>> retired;  // chunks let go, given back a few a tick
    std::vector<SystemArray<ExactSlot>> retiredPages;

    // The last free line: its u and v, and the sums of each pixel.
    std::vector<double> lineV;
    double lineU = 0.0;
    bool lineValid = false;
    std::vector<std::int32_t> lineBand;
    std::vector<double> lineSums;  // pixel k at k * stride
    std::size_t lineStride = 0;
    LineDistinct lineSeen;  // the line's distinct v and band
    std::vector<double> lineFactors[exactBandCount];
    std::uint64_t lineFactorsU[exactBandCount] = {};
    bool lineFactorsValid[exactBandCount] = {};
    // The last kept-plane line's phi and cos(m phi), its v and each pixel's record.
    std::vector<double> anglePhi;
    std::vector<double> angleCos;
    std::vector<double> keptLineV;
    std::vector<const double*> keptLineRecords;
    std::vector<std::int64_t> keptLocalOf;     // past a full store: each pixel's record in keptArena, or -1
    std::vector<std::int32_t> keptLocalFirst;  // the pixels that fill those records
    LineDistinct keptSeen;                     // the distinct v of those pixels
    std::vector<double> keptArena;
    bool keptLineValid = false;
    std::vector<double> scratchRow;
    std::vector<double> scratchFactors;
    std::vector<double> scratchSums;
};

// The exact model's side of the line evaluator, with the same sharing as the
// defined one: the Bessel rows of each v (every column of the section meets
// the same v values), the sums of the kept planes for each v (the three focal
// images, rows r and -r), the mirrored section column at -u (its sums are the
// conjugates), and cos(m phi) of a line shared by its planes. Every pixel
// gets exactly the bits of exactIntensity.
class ExactLineEvaluator {
public:
    // Bounds on the Bessel rows and on the kept planes' records; past them a
    // value is computed and used but not kept.
    void setLimitBytes(std::size_t rowsBytes, std::size_t recordsBytes) {
        tables_.rowsLimitBytes = rowsBytes;
        tables_.keptLimitBytes = recordsBytes;
    }

private:
    ExactTables tables_;

    friend void exactKeepPlanes(ExactLineEvaluator&, const double*, std::int32_t, std::size_t);
    friend void exactReleasePlanes(ExactLineEvaluator&);
    friend bool exactPrepareLine(ExactLineEvaluator&, const PupilAberration&, double, std::int32_t,
                                 const double*);
    friend void exactEvaluateLine(ExactLineEvaluator&, const PupilAberration&, double, std::int32_t,
                                  const double*, const double*, double*);
    friend bool exactGiveBackMemory(ExactLineEvaluator&, std::size_t);
    friend std::size_t exactLineEvaluatorBytes(const ExactLineEvaluator&);
};

void exactKeepPlanes(ExactLineEvaluator& evaluator, const double* u, std::int32_t count,
                     std::size_t expectedValues);
void exactReleasePlanes(ExactLineEvaluator& evaluator);
bool exactPrepareLine(ExactLineEvaluator& evaluator, const PupilAberration& aberration, double u,
                      std::int32_t count, const double* v);
void exactEvaluateLine(ExactLineEvaluator& evaluator, const PupilAberration& aberration, double u,
                       std::int32_t count, const double* v, const double* phi, double* intensity);
// Gives back to the system about `bytes` of what was let go; false when nothing was left.
bool exactGiveBackMemory(ExactLineEvaluator& evaluator, std::size_t bytes);
std::size_t exactLineEvaluatorBytes(const ExactLineEvaluator& evaluator);

}  // namespace ondelis
