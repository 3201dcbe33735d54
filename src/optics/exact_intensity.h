#pragma once

#include <cstdint>
#include <vector>

#include "optics/intensity.h"

namespace ondelis {

// The exact model of U(u, v, phi): no series in alpha and no left sum. The
// aberration factor is expanded by Jacobi-Anger,
//   exp(i a R cos m psi) = sum_k eps_k i^k J_k(a R) cos(k m psi),
// which keeps the Bessel identity over psi:
//   U = sum_k eps_k i^k (-i)^(km) cos(k m phi) 2 int_0^1 J_k(a R) J_km(v rho) exp(-i u rho^2 / 2) rho drho,
// and for m = 0 the factor exp(i a R) stays as it is. The radial integral is
// Gauss-Legendre in t = rho^2 (rho drho = dt / 2), where every integrand is
// smooth: J_k(a R) J_km(v rho) is t^(km) times a power series in t.
//
// How many nodes and harmonics a value needs grows with alpha, |u| and v; the
// values fall into bands of v and |u|, each band with its own node set,
// chosen to stay within 1e-9 of the exact |U|^2 for |alpha| <= exactAlphaLimit.

// Beyond this |alpha| the harmonics and nodes stop growing, and the values
// lose their accuracy.
constexpr double exactAlphaLimit = 20.0;

// Band b serves v <= exactBandV * 2^b and |u| <= exactBandU * 2^b.
constexpr double exactBandV = 16.0;
constexpr double exactBandU = 20.0;
constexpr std::int32_t exactBandCount = 8;

std::int32_t exactBand(double u, double v);

// One band's quadrature for one term and alpha.
struct ExactNodes {
    std::int32_t count = 0;      // Gauss-Legendre nodes N
    std::int32_t harmonics = 0;  // terms of U's sum: K + 1, or 2 for m = 0 (cos and sin of a R)
    std::int32_t maxOrder = 0;   // K m, the highest Bessel order in v rho
    std::vector<double> rho;     // sqrt(t_j)
    std::vector<double> halfT;   // t_j / 2, the defocus phase per unit u
    // weight[j * harmonics + k]: w_j J_k(a R_j), or w_j cos(a R_j) and
    // w_j sin(a R_j) for m = 0.
    std::vector<double> weight;
};

// The node sets of one term and alpha, built band by band as values need them.
struct ExactTerm {
    bool valid = false;
    std::int32_t n = 0;
    std::int32_t m = 0;
    std::uint64_t alphaBits = 0;
    double alpha = 0.0;
    ExactNodes bands[exactBandCount];
};

// Makes `term` serve this aberration, dropping its node sets if it served another.
void exactSyncTerm(ExactTerm& term, const PupilAberration& aberration);
const ExactNodes& exactNodes(ExactTerm& term, std::int32_t band);

// row[j * harmonics + k] = weight[j * harmonics + k] * J_km(v rho_j): all that
// the sums at any u take from v.
void exactBesselRow(const ExactNodes& nodes, std::int32_t m, double v, double* row);

// The defocus factors of u: factors[2j] = cos(u t_j / 2), factors[2j + 1] = sin(u t_j / 2).
void exactDefocusFactors(const ExactNodes& nodes, double u, double* factors);

// sums[2k] + i sums[2k + 1] = sum_j row[j, k] exp(-i u t_j / 2), j ascending.
void exactSums(const ExactNodes& nodes, const double* row, const double* factors, double* sums);

// The same sums at -u, which are their complex conjugates.
inline void exactMirrorSums(std::int32_t harmonics, const double* sums, double* mirrored) {
    for (std::int32_t k = 0; k < harmonics; ++k) {
        mirrored[2 * k] = sums[2 * k];
        mirrored[2 * k + 1] = -sums[2 * k + 1];
    }
}

// |U|^2 from the sums and cos(m phi).
double exactFromSums(std::int32_t m, std::int32_t harmonics, const double* sums, double cosMPhi);

// |U(u, v, phi)|^2 of the exact model, with the same bits as the line
// evaluator's exact mode gives for that pixel.
double exactIntensity(double u, double v, double phi, const PupilAberration& aberration);

}  // namespace ondelis
