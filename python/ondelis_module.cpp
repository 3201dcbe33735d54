// The Python module ondelis: the saver's two optics models for NumPy users,
// point by point with broadcasting and as whole focal images and
// through-focus sections. Every value is the one that ondelis-optics prints
// or writes for it.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "optics/exact_point.h"
#include "optics/grid_pictures.h"
#include "optics/intensity.h"
#include "optics/line_intensity.h"
#include "optics/terms.h"

namespace py = pybind11;

namespace ondelis {
namespace {

// The entries are the keyword spellings registered with py::arg in the module block, so that a
// problem text from focalImageProblem or sectionProblem can name a parameter as the Python caller
// wrote it. They fill GridParameterNames by position: keep the order, and change a spelling here
// and there together.
constexpr GridParameterNames keywordNames{"term",   "alpha", "u",        "pixels",
                                          "extent", "size",  "u_extent", "v_extent"};

// The repr keeps the quotes of a string, so that the text "4" and the number 4 look different in a
// message. One longer than 40 is cut to 40 and gets three dots, 43 in all, which keeps a huge
// array or list from flooding the error.
std::string shown(const py::handle& value) {
    std::string text = py::repr(value).cast<std::string>();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return text;
}

// A value as Python shows it.
std::string numberText(double value) { return py::repr(py::float_(value)).cast<std::string>(); }

// A term as a row index or a Z-number string.
std::int32_t termOf(const py::object& term) {
    int index = -1;
    if (py::isinstance<py::str>(term)) {
        const std::string text = term.cast<std::string>();
        // The parser takes a C string and would stop at a zero byte, reading "Z4\0junk" as "Z4";
        // such a text is refused instead.
        if (text.find('\0') == std::string::npos && termIndexFromText(text.c_str(), index)) return index;
    } else if (!py::isinstance<py::bool_>(term) && PyIndex_Check(term.ptr())) {
        // Whatever has __index__ gets here, NumPy integers included, while a float does not.
        // Python's bool is an int as well and is turned away above, or True would mean row 1.
        const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(term.ptr()));
        const long long value = PyLong_AsLongLong(number.ptr());
        // A number too large for long long, such as 10**30, comes back as -1 with an OverflowError
        // pending. Clearing it lets the -1 fail the range test below, so the caller gets the same
        // ValueError as for any other bad term.
        if (PyErr_Occurred()) PyErr_Clear();
        if (value >= 0 && value < aberrationTermCount) return static_cast<std::int32_t>(value);
    }
    // Unknown texts, wrong types and rows out of range all end here.
    throw py::value_error("term " + gridTermProblem(-1) + ", not " + shown(term));
}

// True for "exact", false for "defined"; the spelling must match exactly, case included.
bool exactOf(const std::string& model) {
    if (model == "exact" || model == "defined") return model == "exact";
    throw py::value_error("model must be exact or defined, not " + shown(py::str(model)));
}

// Turns the problem texts of the request checks into a ValueError; an empty text means that
// nothing is wrong.
void check(const std::string& problem) {
    if (!problem.empty()) throw py::value_error(problem);
}

// Broadcasts the four inputs to one shape, checks every point while the GIL is held, then computes
// on raw pointers without it. A failure during the computation is only noted and is thrown once
// the GIL is back.
py::object intensity(const py::object& term, const py::object& alpha, const py::object& u,
                     const py::object& v, const py::object& phi, const std::string& model) {
    const std::int32_t row = termOf(term);
    const bool exact = exactOf(model);
    const py::module_ numpy = py::module_::import("numpy");
    const py::tuple arrays = numpy.attr("broadcast_arrays")(
        numpy.attr("asarray")(alpha, "float64"), numpy.attr("asarray")(u, "float64"),
        numpy.attr("asarray")(v, "float64"), numpy.attr("asarray")(phi, "float64"));
    // This order indexes values throughout: 0 alpha, 1 u, 2 v, 3 phi. The limits and bounds below
    // follow it for the first three.
    const char* names[4] = {"alpha", "u", "v", "phi"};
    // Broadcasting yields views that may repeat one element through a zero stride, which a plain
    // pointer cannot walk. The contiguous arrays made from them can be read from 0 to count - 1,
    // and this vector keeps them alive as long as the pointers in values are used.
    std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>> inputs;
    for (std::size_t k = 0; k < 4; ++k) inputs.emplace_back(numpy.attr("ascontiguousarray")(arrays[k]));
    // ascontiguousarray makes a 0-d array 1-d: the shape is the broadcast one.
    const py::array shape = arrays[2];
    // A 0-d shape counts one point. An empty one counts none: every loop is skipped and an empty
    // array returned.
    const auto count = static_cast<std::size_t>(shape.size());
    const double* values[4];
    for (std::size_t k = 0; k < 4; ++k) values[k] = inputs[k].data();
    // Finiteness comes first because a NaN compares false with everything and would slip through
    // both range tests below.
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t p = 0; p < count; ++p) {
            if (!std::isfinite(values[k][p]))
                throw py::value_error(std::string(names[k]) + " must be a finite number, not " +
                                      numberText(values[k][p]));
        }
    }
    // The point tool's domain, for both models: it answers a line with both
    // or refuses it.
    const ExactPointRefusal limits[3] = {ExactPointRefusal::alpha, ExactPointRefusal::u,
                                         ExactPointRefusal::v};
    const double bounds[3] = {exactPointAlphaLimit, exactPointULimit, exactPointVLimit};
    // The bounds themselves are allowed, and so is a v of -0.0, which is not less than zero. phi
    // needs only to be finite, hence three bounds for four inputs.
    for (std::size_t p = 0; p < count; ++p) {
        if (values[2][p] < 0.0) throw py::value_error("v must be 0 or more, not " + numberText(values[2][p]));
        for (std::size_t k = 0; k < 3; ++k) {
            if (std::fabs(values[k][p]) > bounds[k])
                throw py::value_error(exactPointRefusalText(limits[k]) + ", not " + numberText(values[k][p]));
        }
    }
    py::array_t<double> result(std::vector<py::ssize_t>(shape.shape(), shape.shape() + shape.ndim()));
    double* out = result.mutable_data();
    ExactPointRefusal refusal = ExactPointRefusal::none;
    // The value count, one past the last point, stands for "no failure".
    std::size_t failed = count;
    {
        // No Python object may be touched until this scope ends, neither here nor in the
        // evaluators. That is why the result is allocated before it and the messages, which call
        // repr, are built after it.
        py::gil_scoped_release released;
        const AberrationTerm& entry = aberrationTerms[row];
        if (exact) {
            // Stops at the first refused point, so refusal belongs to the point in failed.
            for (std::size_t p = 0; p < count && failed == count; ++p) {
                const PupilAberration aberration{entry.n, entry.m, values[0][p], true};
                refusal = exactPointIntensity(values[1][p], values[2][p], values[3][p], aberration, out[p]);
                if (refusal != ExactPointRefusal::none) failed = p;
            }
        } else {
            // Runs of points that share alpha and u go through the line
            // evaluator, the others one at a time; both give the same bits.
            LineEvaluator evaluator;
            std::size_t p = 0;
            while (p < count) {
                std::size_t end = p + 1;
                // A run holds at most 65536 points, so its length fits the int32 that evaluateLine
                // takes. Comparing bytes puts 0.0 and -0.0 in different runs. With one alpha and u
                // = 2, 2, 5, the first two points form a run and the third is evaluated alone.
                while (end < count && end - p < 65536 &&
                       std::memcmp(&values[0][end], &values[0][p], sizeof(double)) == 0 &&
                       std::memcmp(&values[1][end], &values[1][p], sizeof(double)) == 0) {
                    ++end;
                }
                const PupilAberration aberration{entry.n, entry.m, values[0][p], false};
                if (end - p > 1) {
                    evaluateLine(evaluator, aberration, values[1][p], static_cast<std::int32_t>(end - p),
                                 values[2] + p, values[3] + p, out + p);
                } else {
                    out[p] = diffractionIntensity(values[1][p], values[2][p], values[3][p], aberration);
                }
                p = end;
            }
            // The defined model reports no refusal; an overflow shows only as a value that is not
            // finite, so the finished results are searched for the first one.
            for (p = 0; p < count && failed == count; ++p) {
                if (!std::isfinite(out[p])) failed = p;
            }
        }
    }
    if (failed < count) {
        if (!exact)
            throw py::value_error("the defined model's value overflows at alpha " +
                                  numberText(values[0][failed]));
        throw py::value_error(exactPointRefusalText(refusal));
    }
    // Four scalars give a plain Python float rather than a 0-d array.
    if (shape.ndim() == 0) return py::float_(out[0]);
    return std::move(result);
}

// A rows x columns array that fill writes, with the GIL released meanwhile.
template <class Request>
py::array_t<double> gridArray(const Request& request, std::int32_t rows, std::int32_t columns,
                              void (*fill)(const Request&, double*, const GridProgress&)) {
    // Rows come first, and the array is contiguous in row order, so fill can write it through one
    // pointer. The request must have passed its checks already, as nothing is checked here.
    py::array_t<double> result({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    double* out = result.mutable_data();
    {
        py::gil_scoped_release released;
        fill(request, out, GridProgress{});
    }
    return result;
}

py::array_t<double> focalImageArray(const py::object& term, double alpha, double u, std::int64_t pixels,
                                    double extent, const std::string& model) {
    FocalImageRequest request;
    request.term = termOf(term);
    request.alpha = alpha;
    request.u = u;
    // Checked while still 64 bits wide: narrowed first, 4294967297 would turn into 1 and pass.
    if (pixels < 1 || pixels > gridMaxSide)
        throw py::value_error("pixels " + gridSideProblem(pixels) + ", not " + std::to_string(pixels));
    request.pixels = static_cast<std::int32_t>(pixels);
    request.extent = extent;
    request.exact = exactOf(model);
    check(focalImageProblem(request, keywordNames));
    return gridArray(request, request.pixels, request.pixels, focalImage);
}

py::array_t<double> sectionArray(const py::object& term, double alpha, const py::object& size, double uExtent,
                                 double vExtent, const std::string& model) {
    SectionRequest request;
    request.term = termOf(term);
    request.alpha = alpha;
    std::int64_t sides[2] = {0, 0};
    // A string is a sequence too, so "12" would otherwise count as a pair.
    bool good = py::isinstance<py::sequence>(size) && !py::isinstance<py::str>(size) && py::len(size) == 2;
    for (std::size_t k = 0; good && k < 2; ++k) {
        const py::object side = size[py::int_(k)];
        good = !py::isinstance<py::bool_>(side) && PyIndex_Check(side.ptr());
        if (good) {
            sides[k] = PyLong_AsLongLong(py::reinterpret_steal<py::int_>(PyNumber_Index(side.ptr())).ptr());
            // As in termOf, an overflow leaves -1, which the range test refuses.
            if (PyErr_Occurred()) PyErr_Clear();
            good = sides[k] >= 1 && sides[k] <= gridMaxSide;
        }
    }
    if (!good)
        throw py::value_error("size must be (W, H), each side a whole number from 1 to " +
                              std::to_string(gridMaxSide) + ", not " + shown(size));
    // size is (W, H) as for pictures, but the array has H rows of W columns: size=(300, 200) gives
    // the shape (200, 300).
    request.width = static_cast<std::int32_t>(sides[0]);
    request.height = static_cast<std::int32_t>(sides[1]);
    request.uExtent = uExtent;
    request.vExtent = vExtent;
    request.exact = exactOf(model);
    check(sectionProblem(request, keywordNames));
    return gridArray(request, request.height, request.width, throughFocusSection);
}

py::tuple termTable() {
    const py::object record =
        py::module_::import("collections")
            .attr("namedtuple")("Term", py::make_tuple("index", "z", "n", "m", "name", "formula"));
    record.attr("__doc__") =
        "One row of the term table: its index, its Z number, the radial degree n and azimuthal order m of "
        "R_n^m(rho) cos(m psi), its name and its formula.";
    // namedtuple takes the module name from its caller's Python frame, which says nothing useful
    // when the caller is C++.
    record.attr("__module__") = "ondelis";
    py::tuple rows(aberrationTermCount);
    for (int k = 0; k < aberrationTermCount; ++k) {
        const AberrationTerm& entry = aberrationTerms[k];
        const std::string label = entry.name;
        // The name is what follows the first double blank of the label: "A  B" gives "B". A label
        // without one is kept whole.
        const std::size_t blanks = label.find("  ");
        rows[static_cast<std::size_t>(k)] =
            record(k, termZNumber(k), entry.n, entry.m,
                   blanks == std::string::npos ? label : label.substr(blanks + 2), py::str(entry.formula));
    }
    return rows;
}

}  // namespace
}  // namespace ondelis

PYBIND11_MODULE(ondelis, module) {
    using namespace ondelis;
    module.doc() =
        "The diffraction intensity of the Ondelis screen saver's optics, for NumPy.\n"
        "\n"
        "U(u, v, phi) is the field near focus of a circular pupil whose wavefront\n"
        "carries alpha times one term of the table (ondelis.terms), with defocus u\n"
        "and image-plane radius v and azimuth phi; each function returns |U|^2,\n"
        "1 at the centre of the unaberrated focus. model is \"exact\" (no series in\n"
        "alpha) or \"defined\" (the series the saver's pictures are defined by).\n"
        "A term is its row index, 0 to 21, or its Z number as a string, \"Z4\".\n"
        "Bad arguments, and points outside the domain |alpha| <= 20, |u| <= 10000,\n"
        "v <= 5000, raise ValueError. The values are those the ondelis-optics tool\n"
        "prints and writes; the GIL is released while they are computed.";
    module.attr("__version__") = ONDELIS_VERSION;
    // Built once, at import; as a tuple of named tuples it cannot be altered by one user for the
    // others.
    module.attr("terms") = termTable();
    module.def("intensity", &intensity, py::arg("term"), py::arg("alpha"), py::arg("u"), py::arg("v"),
               py::arg("phi"), py::arg("model") = "exact",
               "intensity(term, alpha, u, v, phi, model=\"exact\")\n"
               "\n"
               "|U|^2 at defocus u, radius v >= 0 and azimuth phi. alpha, u, v and phi\n"
               "broadcast against each other as NumPy arrays do; the result has their\n"
               "shape, or is a float when all are scalars. Each value is the one\n"
               "ondelis-optics prints for the line \"term alpha u v phi\".");
    // pybind11 converts the typed parameters before the function runs, so a float for pixels
    // raises TypeError, not ValueError. term is taken as a plain object and judged by termOf.
    module.def("focal_image", &focalImageArray, py::arg("term"), py::arg("alpha"), py::arg("u"),
               py::arg("pixels"), py::arg("extent"), py::arg("model") = "exact",
               "focal_image(term, alpha, u, pixels=N, extent=V, model=\"exact\")\n"
               "\n"
               "The N x N image |U|^2 at defocus u as a float64 array. Pixel [i, j],\n"
               "row i downward and column j to the right, lies at x = V (2j + 1 - N) / N,\n"
               "y = V (2i + 1 - N) / N, with v = hypot(x, y) and phi = atan2(x, y).\n"
               "Equal to the file of ondelis-optics image with the same arguments.\n"
               "|alpha| <= 20, |u| <= 10000, 0 < V <= 3535, 1 <= N <= 4096.");
    // size is a plain object too, so that sectionArray can refuse a wrong one with a ValueError
    // that shows it.
    module.def("section", &sectionArray, py::arg("term"), py::arg("alpha"), py::arg("size"),
               py::arg("u_extent"), py::arg("v_extent"), py::arg("model") = "exact",
               "section(term, alpha, size=(W, H), u_extent=U, v_extent=V, model=\"exact\")\n"
               "\n"
               "The through-focus section |U|^2 as a float64 array of H rows (v) and W\n"
               "columns (u). Column j lies at u = U (2j + 1 - W) / W and row i, downward,\n"
               "at y = V (2i + 1 - H) / H on the focal image's vertical axis, with\n"
               "v = |y| and phi = atan2(0, y): pi above the centre, 0 below it.\n"
               "Equal to the file of ondelis-optics section with the same arguments.\n"
               "|alpha| <= 20, 0 < U <= 10000, 0 < V <= 5000, sides 1 to 8192 and at most\n"
               "4096 x 4096 pixels in all.");
}
