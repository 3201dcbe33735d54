#include "optics/grid_pictures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "optics/line_intensity.h"
#include "optics/terms.h"

namespace ondelis {

namespace {

// The shortest text that reads back as the same double.
std::string numberText(double value) {
    char text[40];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

std::string limitText(double limit) { return numberText(limit); }

PupilAberration aberrationOf(std::int32_t term, double alpha, bool exact) {
    return PupilAberration{aberrationTerms[term].n, aberrationTerms[term].m, alpha, exact};
}

std::string named(const char* name, const std::string& problem, const std::string& value) {
    return std::string(name) + " " + problem + ", not " + value;
}

}  // namespace

std::string gridTermProblem(std::int32_t term) {
    if (term >= 0 && term < aberrationTermCount) return {};
    return "must be a row of the term table, 0 to 21, or a row's Z number such as Z4";
}

std::string gridAlphaProblem(double alpha) {
    if (std::isfinite(alpha) && std::fabs(alpha) <= gridAlphaLimit) return {};
    return "must be a number from -" + limitText(gridAlphaLimit) + " to " + limitText(gridAlphaLimit);
}

std::string gridUProblem(double u) {
    if (std::isfinite(u) && std::fabs(u) <= gridULimit) return {};
    return "must be a number from -" + limitText(gridULimit) + " to " + limitText(gridULimit);
}

std::string gridSideProblem(std::int64_t side) {
    if (side >= 1 && side <= gridMaxSide) return {};
    return "must be a whole number from 1 to " + std::to_string(gridMaxSide);
}

namespace {

std::string extentProblem(double extent, double limit) {
    if (std::isfinite(extent) && extent > 0.0 && extent <= limit) return {};
    return "must be a number more than 0 and at most " + limitText(limit);
}

std::string pixelCountProblem(std::int64_t pixels) {
    if (pixels <= gridMaxPixels) return {};
    return "must hold at most " + std::to_string(gridMaxPixels) + " pixels";
}

}  // namespace

std::string gridSizeProblem() {
    return "must be WxH, each side a whole number from 1 to " + std::to_string(gridMaxSide);
}

std::string gridExtentProblem(double extent) { return extentProblem(extent, gridImageExtentLimit); }
std::string gridUExtentProblem(double extent) { return extentProblem(extent, gridULimit); }
std::string gridVExtentProblem(double extent) { return extentProblem(extent, gridVLimit); }

std::string focalImageProblem(const FocalImageRequest& request, const GridParameterNames& names) {
    std::string problem;
    if (!(problem = gridTermProblem(request.term)).empty())
        return named(names.term, problem, std::to_string(request.term));
    if (!(problem = gridAlphaProblem(request.alpha)).empty())
        return named(names.alpha, problem, numberText(request.alpha));
    if (!(problem = gridUProblem(request.u)).empty()) return named(names.u, problem, numberText(request.u));
    if (!(problem = gridSideProblem(request.pixels)).empty())
        return named(names.pixels, problem, std::to_string(request.pixels));
    if (!(problem = pixelCountProblem(std::int64_t{request.pixels} * request.pixels)).empty())
        return named(names.pixels, problem, std::to_string(request.pixels));
    if (!(problem = gridExtentProblem(request.extent)).empty())
        return named(names.extent, problem, numberText(request.extent));
    return {};
}

std::string sectionProblem(const SectionRequest& request, const GridParameterNames& names) {
    std::string problem;
    if (!(problem = gridTermProblem(request.term)).empty())
        return named(names.term, problem, std::to_string(request.term));
    if (!(problem = gridAlphaProblem(request.alpha)).empty())
        return named(names.alpha, problem, numberText(request.alpha));
    const std::string size = std::to_string(request.width) + "x" + std::to_string(request.height);
    if (!(problem = gridSideProblem(request.width)).empty() ||
        !(problem = gridSideProblem(request.height)).empty())
        return named(names.size, gridSizeProblem(), size);
    if (!(problem = pixelCountProblem(std::int64_t{request.width} * request.height)).empty())
        return named(names.size, problem, size);
    if (!(problem = gridUExtentProblem(request.uExtent)).empty())
        return named(names.uExtent, problem, numberText(request.uExtent));
    if (!(problem = gridVExtentProblem(request.vExtent)).empty())
        return named(names.vExtent, problem, numberText(request.vExtent));
    return {};
}

void focalImage(const FocalImageRequest& request, double* out, const GridProgress& progress) {
    const std::int32_t n = request.pixels;
    const PupilAberration aberration = aberrationOf(request.term, request.alpha, request.exact);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j)
        x[static_cast<std::size_t>(j)] = gridCoordinate(request.extent, j, n);
    // The image's one plane meets each v up to eight times (rows i and
    // n - 1 - i, columns j and n - 1 - j, and x and y swapped): its sums are
    // kept for every v, and the lines' maps for the rows that come back.
    LineEvaluator evaluator;
    const auto half = static_cast<std::size_t>(n / 2 + 1);
    keepPlanes(evaluator, &request.u, 1, half * half);
    keepLines(evaluator, n / 2 + 1, n);
    std::vector<double> v(static_cast<std::size_t>(n));
    std::vector<double> phi(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const double y = gridCoordinate(request.extent, i, n);
        for (std::size_t j = 0; j < v.size(); ++j) {
            v[j] = std::hypot(x[j], y);
            phi[j] = std::atan2(x[j], y);
        }
        evaluateLine(evaluator, aberration, request.u, n, v.data(), phi.data(),
                     out + static_cast<std::size_t>(i) * static_cast<std::size_t>(n));
        if (progress) progress(i + 1, n);
    }
}

void throughFocusSection(const SectionRequest& request, double* out, const GridProgress& progress) {
    const std::int32_t w = request.width;
    const std::int32_t h = request.height;
    const PupilAberration aberration = aberrationOf(request.term, request.alpha, request.exact);
    std::vector<double> v(static_cast<std::size_t>(h));
    std::vector<double> phi(static_cast<std::size_t>(h));
    for (std::int32_t i = 0; i < h; ++i) {
        const double y = gridCoordinate(request.vExtent, i, h);
        v[static_cast<std::size_t>(i)] = std::fabs(y);
        phi[static_cast<std::size_t>(i)] = std::atan2(0.0, y);
    }
    // Every column meets the same v values, so their Bessel values are kept;
    // column w - 1 - j lies at -u of column j and follows it, taking its sums.
    LineEvaluator evaluator;
    std::vector<double> column(static_cast<std::size_t>(h));
    std::int32_t done = 0;
    const auto fill = [&](std::int32_t j) {
        const double u = gridCoordinate(request.uExtent, j, w);
        evaluateLine(evaluator, aberration, u, h, v.data(), phi.data(), column.data());
        for (std::int32_t i = 0; i < h; ++i)
            out[static_cast<std::size_t>(i) * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)] =
                column[static_cast<std::size_t>(i)];
        ++done;
        if (progress) progress(done, w);
    };
    for (std::int32_t left = 0, right = w - 1; left <= right; ++left, --right) {
        fill(left);
        if (right != left) fill(right);
    }
}

}  // namespace ondelis
