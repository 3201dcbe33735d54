#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/exact_line.h"
#include "optics/intensity.h"
#include "optics/packed_series.h"
#include "optics/pupil_sums.h"
#include "optics/record_store.h"
#include "optics/system_pages.h"

namespace ondelis {

// Where the pupil sums of one kept plane live within a record.
struct RecurringPlane {
    std::uint64_t uBits = 0;
    std::int32_t source = 0;  // the plane whose sums it shares
    std::int32_t offset = 0;  // of that plane's sums in a record
    bool negateSine = false;  // its sine sums are the source's negated
    bool zeroSine = false;    // its sine sums are all zero and not stored
};

// The record of sums of each pixel of a kept-plane line, found again when a
// line with the same v values comes back (rows r and -r of a focal image, and
// the same row of the other images); every pixel is checked against its
// record's key before it is used.
struct LineRecordMap {
    std::int32_t count = 0;
    std::uint64_t firstV = 0;  // bits of the line's first v
    std::size_t offset = 0;    // of its records in LineRecordMaps::records
};

// Room for the record maps of the lines that will come back, reserved once
// (keepLines) so that the lines themselves allocate nothing.
struct LineRecordMaps {
    std::vector<LineRecordMap> lines;
    SystemArray<std::int32_t> records;  // the room reserved
    std::size_t used = 0;
};

// Tables let go but not yet given back to the system: freeing a hundred MiB
// at once takes some 15 ms, so it goes back in slices.
struct RetiredTables {
    std::vector<SystemArray<double>> chunks;
    std::size_t chunkBytes = 0;
    SystemArray<std::uint64_t> keys;
    SystemArray<std::int32_t> indexCells;
    LineRecordMaps lines;
};

// Everything the line evaluator holds: its own, behind LineEvaluator.
struct LineTables {
    // Bounds on what the caches may hold; past them a value is computed and
    // used but not kept.
    std::size_t besselLimitBytes = std::size_t{32} << 20;
    std::size_t sumsLimitBytes = std::size_t{192} << 20;
    std::size_t lineMapsLimitBytes = std::size_t{16} << 20;

    // The term the tables are for.
    bool haveTerm = false;
    std::int32_t n = 0;
    std::int32_t m = 0;
    std::int32_t orders[5] = {0, 0, 0, 0, 0};  // 0, m, 2m, 3m, 4m
    double radialPowers[5][radialSteps] = {};  // R^1 .. R^4 in rows 1 .. 4

    // Lines whose v values recur at other u (the section's columns): the
    // Bessel values of each v, 5 orders x 100 samples.
    BitsIndex besselIndex;
    ChunkedStore besselRows;

    // Planes whose lines recur with the same v values (the focal images): the
    // sums of every kept plane for every v seen, computed together.
    std::vector<RecurringPlane> recurringPlanes;
    std::size_t recurringValuesExpected = 0;
    std::vector<PlaneTable> recurringTables;
    BitsIndex sumsIndex;
    ChunkedStore sumsStore;
    LineRecordMaps lineMaps;
    // The last kept-plane line: its v and phi, each pixel's record (or a
    // pixel code: no number, past a full store, or mirroring an earlier
    // pixel) and angular factors, for the same line at the next plane.
    std::vector<double> lastLineV;
    std::vector<double> lastLinePhi;
    std::vector<std::int32_t> lastLineRecords;
    std::vector<AngularFactors> lastLineAngles;
    RetiredTables retired;  // kept sums of planes no longer kept

    // Per-line scratch.
    PlaneTable lineTable;
    std::vector<std::int32_t> pixelValue;
    // A free line with the same v values as the one before it (every column
    // of the section) takes that line's pixelValue and lineSources as they are.
    std::vector<double> lineV;
    std::vector<std::int32_t>
        lineSources;  // per distinct v: its Bessel row, or unkeptSource(its first pixel)
    // lineSums are those of the last free line, whose defocus factors these
    // are, while valid: a line at -u with the same v values takes them with
    // the sine sums negated.
    bool lineSumsValid = false;
    double lineFactors[radialSteps][2] = {};
    std::vector<std::int32_t> valueOfRow;
    std::vector<std::uint32_t> lineStamp;
    std::uint32_t lineCounter = 0;
    std::vector<PupilSums> lineSums;
    std::vector<double> besselScratch;

    // The exact model's tables, used for an aberration marked exact.
    ExactLineEvaluator exact;
};

// Intensities of whole lines of pixels, each bit for bit what
// diffractionIntensity gives for that pixel. The 18 pupil sums depend on u and
// v only, the Bessel values on v only and the radial powers on the term only;
// the evaluator keeps each where it repeats and computes every sum in the
// defining order, pixel by pixel (never regrouping a sum over rho). Single
// threaded; all work happens inside the calls, a line or a slice of one at a
// time.
class LineEvaluator {
public:
    // Bounds on what the caches may hold; past them a value is computed and
    // used but not kept.
    void setBesselLimitBytes(std::size_t bytes) { tables_.besselLimitBytes = bytes; }
    void setSumsLimitBytes(std::size_t bytes) { tables_.sumsLimitBytes = bytes; }
    // The same for the exact model's tables: its Bessel rows and its records.
    void setExactLimitBytes(std::size_t rowsBytes, std::size_t recordsBytes) {
        tables_.exact.setLimitBytes(rowsBytes, recordsBytes);
    }

    // Bessel rows and records of sums kept now.
    std::size_t besselRowCount() const { return tables_.besselRows.records; }
    std::size_t sumsRecordCount() const { return tables_.sumsStore.records; }
    std::size_t recurringPlaneCount() const { return tables_.recurringPlanes.size(); }
    // Bytes of the sums store and its index, and of the tables let go but not
    // yet given back.
    std::size_t sumsBytes() const;
    std::size_t retiredBytes() const;

private:
    LineTables tables_;

    friend void keepPlanes(LineEvaluator&, const double*, std::int32_t, std::size_t);
    friend bool prepareLine(LineEvaluator&, const PupilAberration&, double, std::int32_t, const double*);
    friend void keepLines(LineEvaluator&, std::int32_t, std::int32_t);
    friend void releasePlanes(LineEvaluator&);
    friend void giveBackMemory(LineEvaluator&, std::size_t);
    friend void evaluateLine(LineEvaluator&, const PupilAberration&, double, std::int32_t, const double*,
                             const double*, double*);
    friend std::size_t lineEvaluatorBytes(const LineEvaluator&);
};

// Declares the u values of lines that will come back with the same v values
// (the three focal planes); expectedValues bounds the number of distinct v
// they will see and sizes the index once, here. A different set of planes
// lets go what was kept for the old one (see giveBackMemory).
void keepPlanes(LineEvaluator& evaluator, const double* u, std::int32_t count, std::size_t expectedValues);

// Builds ahead what evaluateLine at u will need for these v values (the kept
// planes' sums when u is one of them, else the Bessel rows), so that the line
// itself only looks them up. False when the tables are full, or the term is
// one the tables do not serve, and nothing more would be kept.
bool prepareLine(LineEvaluator& evaluator, const PupilAberration& aberration, double u, std::int32_t count,
                 const double* v);

// Reserves room to remember, for up to `lines` lines of the kept planes of
// `length` pixels each, where each pixel's sums are, within
// lineMapsLimitBytes; lines past the room are looked up pixel by pixel.
void keepLines(LineEvaluator& evaluator, std::int32_t lines, std::int32_t length);

// Drops the kept planes; their sums' memory goes back by giveBackMemory.
void releasePlanes(LineEvaluator& evaluator);

// Gives back to the system about `bytes` of the dropped sums' memory, or one
// of their two large arrays.
void giveBackMemory(LineEvaluator& evaluator, std::size_t bytes);

// intensity[k] = diffractionIntensity(u, v[k], phi[k], aberration) for k < count, or
// exactIntensity for an exact aberration.
void evaluateLine(LineEvaluator& evaluator, const PupilAberration& aberration, double u, std::int32_t count,
                  const double* v, const double* phi, double* intensity);

// Bytes the evaluator holds now, tables and scratch.
std::size_t lineEvaluatorBytes(const LineEvaluator& evaluator);

}  // namespace ondelis
