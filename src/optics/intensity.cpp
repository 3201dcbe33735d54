/*
 * Computes the defined model's intensity at one point by direct summation. One pass over the pupil
 * radius builds nine cosine and sine sums, which then go through the same series and angular steps
 * as the line evaluator's. evaluateLine falls back on it for terms outside its Bessel tables and
 * for a v that is not finite.
 */
#include "optics/intensity.h"

#include <cmath>

#include "optics/bessel.h"
#include "optics/picture_math.h"
#include "optics/pupil_sums.h"
#include "optics/radial.h"

namespace ondelis {

// Does not read aberration.exact: evaluateLine branches on that flag before it gets here.
double diffractionIntensity(double u, double v, double phi, const PupilAberration& aberration) {
    const std::int32_t n = aberration.n;
    const std::int32_t m = aberration.m;

    // C(p, q) and S(p, q): the radial sums of cos/sin(delta) * R^p * J_q(v rho) * rho.
    double c00 = 0.0, s00 = 0.0;
    // The first digit is the power of R, the rest the Bessel order: c3m takes R^3 with J_m, c33m
    // R^3 with J_3m.
    double c1m = 0.0, s1m = 0.0;
    double c20 = 0.0, s20 = 0.0;
    double c22m = 0.0, s22m = 0.0;
    double c3m = 0.0, s3m = 0.0;
    double c33m = 0.0, s33m = 0.0;
    double c40 = 0.0, s40 = 0.0;
    double c42m = 0.0, s42m = 0.0;
    double c44m = 0.0, s44m = 0.0;

    for (int i = 0; i < radialSteps; ++i) {
        const double rho = static_cast<double>(i) / static_cast<double>(radialSteps);
        // Defocus phase: u = 4 at rho = 0.5 gives -0.5.
        const double delta = ((-0.5 * u) * rho) * rho;
        const double c = cosine(delta);
        const double s = sine(delta);

        const double r1 = radialPolynomial(n, m, rho);
        const double r2 = r1 * r1;
        const double r3 = r2 * r1;
        const double r4 = r3 * r1;

        const double z = v * rho;
        const double j0 = besselJ(0, z);
        const double jm = besselJ(m, z);
        const double j2m = besselJ(2 * m, z);
        const double j3m = besselJ(3 * m, z);
        const double j4m = besselJ(4 * m, z);

        // Keep the grouping of these products: another order can round differently and break bit
        // equality with the line evaluator.
        c00 += (c * j0) * rho;
        s00 += (s * j0) * rho;
        c1m += ((c * r1) * jm) * rho;
        s1m += ((s * r1) * jm) * rho;
        c20 += ((c * r2) * j0) * rho;
        s20 += ((s * r2) * j0) * rho;
        c22m += ((c * r2) * j2m) * rho;
        s22m += ((s * r2) * j2m) * rho;
        c3m += ((c * r3) * jm) * rho;
        s3m += ((s * r3) * jm) * rho;
        c33m += ((c * r3) * j3m) * rho;
        s33m += ((s * r3) * j3m) * rho;
        c40 += ((c * r4) * j0) * rho;
        s40 += ((s * r4) * j0) * rho;
        c42m += ((c * r4) * j2m) * rho;
        s42m += ((s * r4) * j2m) * rho;
        c44m += ((c * r4) * j4m) * rho;
        s44m += ((s * r4) * j4m) * rho;
    }

    // The angular part and the series in alpha, as the line evaluator takes them too.
    const PupilSums sums{{{c00, s00},
                          {c1m, s1m},
                          {c20, s20},
                          {c22m, s22m},
                          {c3m, s3m},
                          {c33m, s33m},
                          {c40, s40},
                          {c42m, s42m},
                          {c44m, s44m}}};
    // Phi enters only here and alpha only through the series factors, so the sums depend on n, m,
    // u and v alone.
    return seriesIntensity(sums, seriesFactors(aberration), angularFactors(m, phi));
}

}  // namespace ondelis
