#include "optics/grid_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "optics/exact_point.h"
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

namespace {

// The defined model's image through the line evaluator.
void definedImage(const FocalImageRequest& request, const PupilAberration& aberration, const double* x,
                  double* out, const GridProgress& progress) {
    const std::int32_t n = request.pixels;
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

// The rules the exact model's sums take over a set of v values: each v the
// rule that the point tool answers it with when its first check passes. That
// check is made here at the smallest and the largest v of each rule's range
// and at every 16th v; where it fails, every v of that rule's range walks the
// ladder as the point tool does.
class SettledRules {
public:
    SettledRules(ExactPointPlane& plane, const std::vector<double>& v, std::vector<std::int32_t>& rules)
        : plane_(plane) {
        rules.resize(v.size());
        std::map<std::int32_t, std::pair<double, double>> ranges;
        for (std::size_t k = 0; k < v.size(); ++k) {
            rules[k] = plane.firstRule(v[k]);
            const auto found = ranges.find(rules[k]);
            if (found == ranges.end()) {
                ranges.emplace(rules[k], std::make_pair(v[k], v[k]));
            } else {
                found->second.first = std::min(found->second.first, v[k]);
                found->second.second = std::max(found->second.second, v[k]);
            }
        }
        for (const auto& range : ranges) {
            check(range.first, range.second.first);
            check(range.first, range.second.second);
        }
        for (std::size_t k = 0; k < v.size(); k += 16) check(rules[k], v[k]);
    }

    // Whether the v of this rule walk the ladder.
    bool walks(std::int32_t rule) const { return walking_.count(rule) != 0; }

    // The sums at v, whose rule is `rule`.
    void sums(std::int32_t rule, double v, double* out) {
        if (walking_.count(rule) != 0) {
            plane_.sums(v, out);
        } else {
            plane_.sumsByRule(rule, v, out);
        }
    }

private:
    void check(std::int32_t rule, double v) {
        if (walking_.count(rule) == 0 && !plane_.firstRuleSettles(v)) walking_.insert(rule);
    }

    ExactPointPlane& plane_;
    std::set<std::int32_t> walking_;
};

// The Bessel values of each rule at each v of a section's rows, which every
// column meets: made once, kept within a bound, and null past it.
class BesselRows {
public:
    explicit BesselRows(const std::vector<double>& v) : v_(v) {}

    const double* row(const ExactPointPlane& plane, std::int32_t rule, std::int32_t i) {
        auto found = tables_.find(rule);
        const std::size_t size = plane.besselRowSize(rule);
        if (found == tables_.end()) {
            const std::size_t bytes = size * v_.size() * sizeof(double);
            if (bytes > limitBytes - usedBytes_) return nullptr;
            usedBytes_ += bytes;
            found = tables_
                        .emplace(rule, Table{std::vector<double>(size * v_.size()),
                                             std::vector<bool>(v_.size(), false)})
                        .first;
        }
        Table& table = found->second;
        double* row = table.values.data() + size * static_cast<std::size_t>(i);
        if (!table.made[static_cast<std::size_t>(i)]) {
            plane.besselRow(rule, v_[static_cast<std::size_t>(i)], row);
            table.made[static_cast<std::size_t>(i)] = true;
        }
        return row;
    }

private:
    static constexpr std::size_t limitBytes = std::size_t{256} << 20;
    struct Table {
        std::vector<double> values;
        std::vector<bool> made;
    };
    const std::vector<double>& v_;
    std::map<std::int32_t, Table> tables_;
    std::size_t usedBytes_ = 0;
};

// The exact model's image. A v recurs at up to eight pixels: (i, j) with
// rows n - 1 - i and columns n - 1 - j, and (j, i), as x and y take the same
// values and hypot is symmetric; its sums serve them all.
void exactImage(const FocalImageRequest& request, const PupilAberration& aberration, const double* x,
                double* out, const GridProgress& progress) {
    const std::int32_t n = request.pixels;
    const std::int32_t half = (n + 1) / 2;
    ExactPointPlane plane(aberration, request.u);
    std::vector<double> v;
    std::vector<std::int32_t> cells;  // i * half + j, i <= j < half
    v.reserve(static_cast<std::size_t>(half) * static_cast<std::size_t>(half + 1) / 2);
    cells.reserve(v.capacity());
    for (std::int32_t i = 0; i < half; ++i) {
        for (std::int32_t j = i; j < half; ++j) {
            v.push_back(std::hypot(x[j], x[i]));
            cells.push_back(i * half + j);
        }
    }
    std::vector<std::int32_t> rules;
    SettledRules settled(plane, v, rules);
    std::vector<double> sums(plane.sumsSize());
    const auto total = static_cast<std::int32_t>(cells.size());
    for (std::int32_t k = 0; k < total; ++k) {
        const auto sk = static_cast<std::size_t>(k);
        settled.sums(rules[sk], v[sk], sums.data());
        const std::int32_t i = cells[sk] / half;
        const std::int32_t j = cells[sk] % half;
        const std::int32_t rows[4] = {i, n - 1 - i, j, n - 1 - j};
        const std::int32_t columns[4] = {j, n - 1 - j, i, n - 1 - i};
        for (int side = 0; side < 2; ++side) {
            for (int a = 0; a < 2; ++a) {
                for (int b = 0; b < 2; ++b) {
                    const std::int32_t row = rows[2 * side + a];
                    const std::int32_t column = columns[2 * side + b];
                    out[static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
                        static_cast<std::size_t>(column)] =
                        plane.intensity(sums.data(), std::atan2(x[column], x[row]));
                }
            }
        }
        if (progress && (k % 1024 == 1023 || k == total - 1)) progress(k + 1, total);
    }
}

}  // namespace

void focalImage(const FocalImageRequest& request, double* out, const GridProgress& progress) {
    const std::int32_t n = request.pixels;
    const PupilAberration aberration = aberrationOf(request.term, request.alpha, request.exact);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j)
        x[static_cast<std::size_t>(j)] = gridCoordinate(request.extent, j, n);
    if (request.exact) {
        exactImage(request, aberration, x.data(), out, progress);
    } else {
        definedImage(request, aberration, x.data(), out, progress);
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
    const auto place = [&](std::int32_t i, std::int32_t j) -> double& {
        return out[static_cast<std::size_t>(i) * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)];
    };
    if (request.exact) {
        // Rows i and h - 1 - i meet the same v, at phi = pi and 0; for m > 0
        // column w - 1 - j, at -u, has the conjugate sums of column j (every
        // factor of a sum is real but the defocus, which goes to its
        // conjugate), and the same rules.
        const std::int32_t half = (h + 1) / 2;
        const std::vector<double> rowV(v.begin(), v.begin() + half);
        const bool mirrored = aberration.m != 0;
        BesselRows rows(rowV);
        std::int32_t done = 0;
        const auto fillColumn = [&](std::int32_t j, const std::vector<double>& sums, std::size_t stride,
                                    ExactPointPlane& plane) {
            for (std::int32_t i = 0; i < h; ++i) {
                const std::int32_t source = i < half ? i : h - 1 - i;
                place(i, j) = plane.intensity(sums.data() + stride * static_cast<std::size_t>(source),
                                              phi[static_cast<std::size_t>(i)]);
            }
            ++done;
            if (progress) progress(done, w);
        };
        for (std::int32_t left = 0, right = w - 1; left <= right; ++left, --right) {
            for (int side = 0; side < 2; ++side) {
                const std::int32_t j = side == 0 ? left : right;
                if (side == 1 && (right == left || mirrored)) continue;
                ExactPointPlane plane(aberration, gridCoordinate(request.uExtent, j, w));
                const std::size_t stride = plane.sumsSize();
                std::vector<std::int32_t> rules;
                SettledRules settled(plane, rowV, rules);
                std::vector<double> sums(stride * static_cast<std::size_t>(half));
                for (std::int32_t i = 0; i < half; ++i) {
                    const std::int32_t rule = rules[static_cast<std::size_t>(i)];
                    double* out = sums.data() + stride * static_cast<std::size_t>(i);
                    const double* row = settled.walks(rule) ? nullptr : rows.row(plane, rule, i);
                    if (row) {
                        plane.sumsByRow(rule, row, out);
                    } else {
                        settled.sums(rule, rowV[static_cast<std::size_t>(i)], out);
                    }
                }
                fillColumn(j, sums, stride, plane);
                if (side == 0 && mirrored && right != left) {
                    for (std::size_t k = 1; k < sums.size(); k += 2) sums[k] = -sums[k];
                    fillColumn(right, sums, stride, plane);
                }
            }
        }
        return;
    }
    // Every column meets the same v values, so their Bessel values are kept;
    // column w - 1 - j lies at -u of column j and follows it, taking its sums.
    LineEvaluator evaluator;
    std::vector<double> column(static_cast<std::size_t>(h));
    std::int32_t done = 0;
    const auto fill = [&](std::int32_t j) {
        const double u = gridCoordinate(request.uExtent, j, w);
        evaluateLine(evaluator, aberration, u, h, v.data(), phi.data(), column.data());
        for (std::int32_t i = 0; i < h; ++i) place(i, j) = column[static_cast<std::size_t>(i)];
        ++done;
        if (progress) progress(done, w);
    };
    for (std::int32_t left = 0, right = w - 1; left <= right; ++left, --right) {
        fill(left);
        if (right != left) fill(right);
    }
}

}  // namespace ondelis
