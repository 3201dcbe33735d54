#pragma once

// Two doubles side by side, and the few lane-wise operations that the Bessel
// recurrence and the pupil sums run on them. This is the one file that names
// a processor's vector instructions; everything else goes through these
// functions.
//
// With SSE2 (x86, and WebAssembly through emscripten's SSE2 header) a pair is
// one register. Every other target takes GCC's and Clang's vector
// extensions, which each compiler lowers to the target's own vector unit or,
// where there is none, to two scalar operations. Either way each operation is
// one IEEE double operation per lane, rounded as the scalar operation is, and
// a negation only flips the sign bit: a lane gives the scalar form's bits
// whichever form is built. ONDELIS_PORTABLE_SIMD builds the portable form on
// x86 too, to compare the two on one machine.

#if defined(__SSE2__) && !defined(ONDELIS_PORTABLE_SIMD)
#include <emmintrin.h>
#define ONDELIS_SIMD_SSE2 1
#elif !defined(__GNUC__)
#error "the portable pair of doubles needs GCC's or Clang's vector extensions"
#endif

#include <cstring>

namespace ondelis::simd {

#if ONDELIS_SIMD_SSE2

using Double2 = __m128d;

inline Double2 zero() { return _mm_setzero_pd(); }
inline Double2 make(double low, double high) { return _mm_set_pd(high, low); }
inline Double2 broadcast(double x) { return _mm_set1_pd(x); }
// From 16-byte aligned memory: SSE2 may then take the operand straight from
// memory, which an unaligned load cannot on 32-bit x86.
inline Double2 loadAligned(const double* p) { return _mm_load_pd(p); }
inline Double2 load(const double* p) { return _mm_loadu_pd(p); }
// p[0] in the low lane, +0 in the high one.
inline Double2 loadLow(const double* p) { return _mm_load_sd(p); }
inline void store(double* p, Double2 v) { _mm_storeu_pd(p, v); }

inline Double2 add(Double2 a, Double2 b) { return _mm_add_pd(a, b); }
inline Double2 sub(Double2 a, Double2 b) { return _mm_sub_pd(a, b); }
inline Double2 mul(Double2 a, Double2 b) { return _mm_mul_pd(a, b); }
inline Double2 div(Double2 a, Double2 b) { return _mm_div_pd(a, b); }

inline Double2 swapLanes(Double2 v) { return _mm_shuffle_pd(v, v, 1); }
inline Double2 negateLow(Double2 v) { return _mm_xor_pd(v, _mm_set_pd(0.0, -0.0)); }
inline Double2 negateHigh(Double2 v) { return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0)); }
inline Double2 negateBoth(Double2 v) { return _mm_xor_pd(v, _mm_set_pd(-0.0, -0.0)); }

// low + high, in that order.
inline double laneSum(Double2 v) { return _mm_cvtsd_f64(_mm_add_sd(v, _mm_unpackhi_pd(v, v))); }

#else

typedef double Double2 __attribute__((vector_size(2 * sizeof(double))));

inline Double2 zero() { return Double2{0.0, 0.0}; }
inline Double2 make(double low, double high) { return Double2{low, high}; }
inline Double2 broadcast(double x) { return Double2{x, x}; }
inline Double2 load(const double* p) {
    Double2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Double2 loadAligned(const double* p) { return load(p); }
inline Double2 loadLow(const double* p) { return Double2{p[0], 0.0}; }
inline void store(double* p, Double2 v) { std::memcpy(p, &v, sizeof v); }

inline Double2 add(Double2 a, Double2 b) { return a + b; }
inline Double2 sub(Double2 a, Double2 b) { return a - b; }
inline Double2 mul(Double2 a, Double2 b) { return a * b; }
inline Double2 div(Double2 a, Double2 b) { return a / b; }

inline Double2 swapLanes(Double2 v) { return Double2{v[1], v[0]}; }
inline Double2 negateLow(Double2 v) { return Double2{-v[0], v[1]}; }
inline Double2 negateHigh(Double2 v) { return Double2{v[0], -v[1]}; }
inline Double2 negateBoth(Double2 v) { return -v; }

inline double laneSum(Double2 v) { return v[0] + v[1]; }

#endif

}  // namespace ondelis::simd
