/*
 * Runs the command-line renderer as a child process and compares the PNG it writes, pixel by
 * pixel, with the same animation run inside the test. Each test reads its file back with readPng
 * and draws the expected picture with renderInProcess from the same size, term, ticks, settings
 * and resolution. Equality shows that the program hands its options on correctly, but not that the
 * drawing itself is right. Several tests therefore also look at chosen pixels: the disc, the ink
 * of the caption text, or a band that has to be black.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "animation/caption.h"
#include "optics/terms.h"
#include "render_cli_fixture.h"

namespace ondelis::test {
namespace {

// An empty vector means the file could not be opened or decoded, and width and height then keep
// the caller's values. A caller that starts them at 0 so sees a failed read as a wrong size too.
std::vector<Color> readPng(const fs::path& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer from it: at 3
    // bytes a pixel a 152 x 112 picture takes 51072.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<Color> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Red goes into the low byte and blue into the third, so the PNG's 255, 0, 0 becomes
        // 0x000000FF, the layout the raster's pixels are compared in.
        pixels[i] = rgb[i * 3] | (rgb[i * 3 + 1] << 8) | (static_cast<Color>(rgb[i * 3 + 2]) << 16);
    }
    return pixels;
}

// The animation run here through the core's own functions, as a host would.
std::vector<Color> renderInProcess(int width, int height, int term, std::int64_t ticks,
                                   SaverSettings settings = {}, bool withFont = true, int dpi = 96) {
    MemoryRaster raster(width, height, colorBlack);
    std::unique_ptr<FreeTypeFont> font =
        withFont ? FreeTypeFont::openSansWithGreek(captionCellHeightAt(dpi)) : nullptr;
    // The raster is given a bare pointer, so the font stays owned here and has to live until the
    // last tick has drawn with it.
    raster.setFont(font.get());
    ScreenLayout layout;
    AnimationState state;
    Animation animation{settings, layout, state};
    // Creation comes before the first tick and destruction after the last. With ticks at 0 the two
    // still run, so the result is what they alone leave on the black raster.
    animationCreate(animation, raster, width, height, term, dpi);
    for (std::int64_t i = 0; i < ticks; ++i) animationTick(animation);
    animationDestroy(animation);
    return raster.pixels();
}

// 152 x 112: unitX 25, unitY 23, disc radius 18 at (25, 43), half height 22.
constexpr int smallWidth = 152;
constexpr int smallHeight = 112;
// 176 + 98 = 274 ticks, so the default run below is expected to stop after 273.
constexpr std::int64_t smallCycle = 8 * 22 + 2 * 49;

// The default stops one tick before the cycle's last, which blanks the
// caption band; --ticks runs exactly what it says, the whole cycle too.
TEST_F(RenderCli, RendersACycleButItsLastTickByDefault) {
    const RunResult result = run({"--size", "152x112", "--term", "0", "--out", "bias.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(listing(), std::set<std::string>{"bias.png"});
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "bias.png", width, height);
    ASSERT_EQ(width, smallWidth);
    ASSERT_EQ(height, smallHeight);
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 0, smallCycle - 1));

    // Rows follow one another from the top, so pixel (25, 43) of a 152-wide picture is at 43 * 152
    // + 25 = 6561. The lambda sees width by reference and serves both pictures, which have the
    // same size.
    auto at = [&](const std::vector<Color>& picture, int x, int y) {
        return picture[static_cast<std::size_t>(y) * width + x];
    };
    // The preview-sized disc is round and whole: radius 18 under a half
    // height of 22.
    for (int r = -18; r < 18; ++r) {
        for (int c = -18; c < 18; ++c) {
            // The edge belongs to the disc: offset (-18, 0) gives 324 <= 324 and must be red,
            // while (-18, -1) gives 325 and is not checked.
            if (c * c + r * r <= 18 * 18) {
                ASSERT_EQ(at(pixels, 25 + c, 43 + r), 0x000000FFu) << c << "," << r;
            }
        }
    }
    // The caption still names the term, in yellow in the name's cell.
    int yellow = 0;
    for (int y = 0; y <= 18; ++y)
        for (int x = 0; x < 49; ++x) yellow += at(pixels, x, y) == colorYellow;
    EXPECT_GT(yellow, 20);

    ASSERT_EQ(
        run({"--size", "152x112", "--term", "0", "--ticks", std::to_string(smallCycle), "--out", "whole.png"})
            .exitCode,
        0);
    const std::vector<Color> whole = readPng(work / "whole.png", width, height);
    EXPECT_EQ(whole, renderInProcess(smallWidth, smallHeight, 0, smallCycle));
    // The cycle's last tick blanks the caption band's rows 0 to 18, and it
    // also draws the third focal image's last row, 110, and its centre mark:
    // nothing outside that image changes.
    for (int y = 0; y <= 18; ++y) {
        for (int x = 0; x < width; ++x) ASSERT_EQ(at(whole, x, y), colorBlack) << x << "," << y;
    }
    int changed = 0;
    for (int y = 19; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both pictures differ by one tick, 273 against 274, so a differing pixel was drawn by
            // the last tick. The count of them is needed because the loop would also pass if
            // nothing had changed.
            if (at(whole, x, y) == at(pixels, x, y)) continue;
            ++changed;
            ASSERT_TRUE(x >= 101 && x < 149 && y >= 67) << x << "," << y;
        }
    }
    EXPECT_GT(changed, 0);
}

TEST_F(RenderCli, FirstTickWritesCaptionsAndReplacesTheOutput) {
    std::ofstream(work / "first.png") << "old";
    // The child inherits the mask, so it is set just for this run and put back at once to keep it
    // from other tests. A mask of 022 turns mode 0666 into 0644, the bits checked below.
    const mode_t mask = umask(022);
    const RunResult result = run({"--size", "152x112", "--term", "5", "--ticks", "1", "--out", "first.png"});
    umask(mask);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(listing(), std::set<std::string>{"first.png"});
    EXPECT_EQ(
        fs::status(work / "first.png").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "first.png", width, height);
    ASSERT_EQ(width, smallWidth);
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 5, 1));

    // The name, in yellow, lies in its cell: rows 1 to 16 of columns 0 to 48.
    int yellow = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 49; ++x) {
            const Color c = pixels[static_cast<std::size_t>(y) * width + x];
            if (c == colorYellow) ++yellow;
            if (y == 0 || y >= 17) {
                EXPECT_EQ(c, colorBlack) << x << "," << y;
            }
        }
    }
    // An empty cell would satisfy the checks for black above, so some yellow is required as well.
    EXPECT_GT(yellow, 0);
}

// The band and its text grow with the resolution and the text stays inside
// the band; at 96 the picture is the default one.
TEST_F(RenderCli, DpiScalesTheCaptionBand) {
    ASSERT_EQ(
        run({"--size", "1024x768", "--term", "5", "--ticks", "1", "--dpi", "96", "--out", "96.png"}).exitCode,
        0);
    const RunResult result =
        run({"--size", "1024x768", "--term", "5", "--ticks", "1", "--dpi", "192", "--out", "192.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int width = 0;
    int height = 0;
    EXPECT_EQ(readPng(work / "96.png", width, height), renderInProcess(1024, 768, 5, 1));
    const std::vector<Color> pixels = readPng(work / "192.png", width, height);
    EXPECT_EQ(pixels, renderInProcess(1024, 768, 5, 1, {}, true, 192));
    // The text rectangle covers rows 0 to 37 of the 40-row band: the ink
    // reaches below the 96-DPI cell and stays above row 38.
    int lowestInk = -1;
    // Rows run downwards, so the last assignment leaves the lowest row with solid yellow. The scan
    // goes on to row 59, past the 40-row band, so that text spilling out of it is noticed.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<std::size_t>(y) * width + x] == colorYellow) lowestInk = y;
    EXPECT_GT(lowestInk, 20);
    EXPECT_LT(lowestInk, 38);
}

// A term is named by its row index or by its label's Z number, in any case.
TEST_F(RenderCli, TakesATermByItsIndexOrItsZNumber) {
    // A bare number is the row index and a Z makes it the label's number, so 21 and z37 name the
    // same row, while Z10 is row 6 and not row 10.
    const struct {
        const char* term;
        int index;
    } cases[] = {{"2", 2}, {"Z4", 2}, {"z4", 2}, {"Z1", 0}, {"z37", 21}, {"21", 21}, {"Z10", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const RunResult result =
            run({"--size", "152x112", "--term", c.term, "--ticks", "1", "--out", "z.png"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0;
        int height = 0;
        EXPECT_EQ(readPng(work / "z.png", width, height),
                  renderInProcess(smallWidth, smallHeight, c.index, 1));
    }
}

// Areas too small for the pictures still give a picture of the asked size;
// where the layout's cycle is not positive the default runs no ticks.
TEST_F(RenderCli, RendersAreasTooSmallForThePictures) {
    const struct {
        const char* size;
        const char* ticks;
        int width;
        int height;
    } cases[] = {
        {"1x1", nullptr, 1, 1}, {"6x10", nullptr, 6, 10}, {"6x10", "40", 6, 10}, {"152x21", "40", 152, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string> args = {"--size", c.size, "--term", "3", "--out", "tiny.png"};
        if (c.ticks != nullptr) args.insert(args.end(), {"--ticks", c.ticks});
        const RunResult result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0;
        int height = 0;
        const std::vector<Color> pixels = readPng(work / "tiny.png", width, height);
        // The pixels alone do not tell the shape, as 6 x 10 and 10 x 6 both hold 60, so width and
        // height are compared separately.
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The two cases without --ticks expect 0 ticks; the others must run all 40, however small
        // the area.
        const std::int64_t ticks = c.ticks != nullptr ? std::stoll(c.ticks) : 0;
        EXPECT_EQ(pixels, renderInProcess(c.width, c.height, 3, ticks));
    }
}

TEST_F(RenderCli, RendersWithoutCaptionsWhenNoFontIsFound) {
    // A configuration that names no font directory leaves fontconfig nothing to find; the variable
    // below points the child at it.
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const RunResult result =
        finish(start({"--size", "152x112", "--term", "5", "--ticks", "1", "--out", "bare.png"},
                     {"FONTCONFIG_FILE=" + (root / "fonts.conf").string()}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Searching backwards from position 0 tests for a prefix. The next check needs it, since an
    // empty text would pass there: find returns npos, and size() - 1 wraps round to the same
    // value.
    EXPECT_EQ(result.err.rfind("ondelis-render: warning: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "bare.png", width, height);
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 5, 1, {}, false));
}

TEST_F(RenderCli, ReadsTheSettingsFile) {
    std::ofstream(work / "control.ini") << "[ScreenSaver.Ondelis]\nDisplay Illustration=0\n";
    const RunResult result = run({"--size", "152x112", "--term", "5", "--ticks", "1", "--settings",
                                  "control.ini", "--out", "plain.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    int width = 0;
    int height = 0;
    const std::vector<Color> pixels = readPng(work / "plain.png", width, height);
    SaverSettings settings;
    settings.displayIllustration = 0;
    EXPECT_EQ(pixels, renderInProcess(smallWidth, smallHeight, 5, 1, settings));
    // In row order the first 20 * 152 = 3040 pixels are rows 0 to 19, where the caption would
    // stand with the illustration switched on.
    for (int i = 0; i < 20 * width; ++i) ASSERT_EQ(pixels[static_cast<std::size_t>(i)], colorBlack) << i;
}

// --optics chooses the model over the settings file's Exact Optics key.
TEST_F(RenderCli, DrawsTheModelThatOpticsOrTheSettingsChoose) {
    std::ofstream(work / "exact.ini") << "[ScreenSaver.Ondelis]\nExact Optics=1\n";
    SaverSettings defined;
    SaverSettings exact;
    exact.exactOptics = 1;
    const std::int64_t cycle = ticksPerTerm(computeLayout(smallWidth, smallHeight)) - 1;
    const std::vector<Color> exactPixels = renderInProcess(smallWidth, smallHeight, 4, cycle, exact);
    // The two models have to give different pictures here, or the cases below would pass whichever
    // one the program used.
    EXPECT_NE(exactPixels, renderInProcess(smallWidth, smallHeight, 4, cycle, defined));
    const std::string ticks = std::to_string(cycle);
    // Each case refers to defined or exact, so both have to outlive the table. The third sets the
    // file against the option, and the option wins.
    const struct {
        std::vector<std::string> args;
        const SaverSettings& settings;
    } cases[] = {
        {{"--optics", "exact"}, exact},
        {{"--settings", "exact.ini"}, exact},
        {{"--settings", "exact.ini", "--optics", "defined"}, defined},
        {{"--optics", "defined"}, defined},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--size",  "152x112", "--term", "4",
                                         "--ticks", ticks,     "--out",  "o.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0;
        int height = 0;
        EXPECT_EQ(readPng(work / "o.png", width, height),
                  renderInProcess(smallWidth, smallHeight, 4, cycle, c.settings));
    }
}

// The band's three fields by the ink of their colours: the name's yellow ends
// before the indices' magenta begins, which ends before the formula's cyan,
// and the magenta is the whole of "n = N   m = M" as the band's font draws it
// alone.
TEST_F(RenderCli, CaptionFieldsKeepApartWithTheIndicesWhole) {
    const struct {
        int width, height, dpi, term;
    } cases[] = {
        {444, 249, 96, 13},  {480, 300, 96, 13}, {480, 360, 96, 13},   {560, 350, 96, 13},
        {600, 450, 96, 21},  {152, 112, 96, 20}, {1024, 768, 192, 13}, {1170, 2532, 288, 13},
        {1024, 768, 96, 21}, {800, 600, 120, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " at " << c.dpi << ", term " << c.term);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const RunResult result = run({"--size", size, "--dpi", std::to_string(c.dpi), "--term",
                                      std::to_string(c.term), "--ticks", "1", "--out", "c.png"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int width = 0;
        int height = 0;
        const std::vector<Color> pixels = readPng(work / "c.png", width, height);
        ASSERT_EQ(width, c.width);
        // The text rectangle ends two rows above the band's lower edge: at 192 the band has 40
        // rows and the text 38.
        const int rows = captionBandHeightAt(c.dpi) - 2;
        auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };

        // Text blended onto black keeps its colour's zero channel and its two
        // equal ones.
        int first[3] = {width, width, width};
        int last[3] = {-1, -1, -1};
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color p = at(x, y);
                // Black has to be skipped before the colours are told apart, since with all
                // channels zero it would count as yellow.
                if (p == colorBlack) continue;
                const unsigned r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                // Half-strength yellow, r = g = 128 with b = 0, gives field 0; r = b with g = 0 is
                // magenta, 1, and g = b with r = 0 is cyan, 2. A pixel that fits none of these
                // gives -1 and fails the test.
                const int field = (b == 0 && r == g)   ? 0
                                  : (g == 0 && r == b) ? 1
                                  : (r == 0 && g == b) ? 2
                                                       : -1;
                ASSERT_GE(field, 0) << "mixed ink at " << x << "," << y;
                first[field] = std::min(first[field], x);
                last[field] = std::max(last[field], x);
            }
        }
        // The indices must be there in every case. The name or the formula may be missing, and its
        // gap is then not checked.
        ASSERT_GE(last[1], 0) << "no indices";
        if (last[0] >= 0) {
            // The + 1 asks for at least one empty column: with the name ending at 40 the indices
            // may begin at 42 but not at 41.
            EXPECT_LT(last[0] + 1, first[1]) << "the name reaches the indices";
        }
        if (last[2] >= 0) {
            EXPECT_LT(last[1] + 1, first[2]) << "the indices reach the formula";
        }

        char indices[captionTextSize];
        formatIndicesCaption(indices, aberrationTerms[c.term].n, aberrationTerms[c.term].m);
        std::unique_ptr<FreeTypeFont> font = FreeTypeFont::openSansWithGreek(captionCellHeightAt(c.dpi));
        ASSERT_TRUE(font);
        MemoryRaster alone(width, rows + 2, colorBlack);
        alone.setFont(font.get());
        alone.setBackgroundColor(colorBlack);
        alone.setTextColor(colorMagenta);
        alone.drawText(indices, TextRect{0, 0, width, rows});
        int inkLeft = width;
        int inkRight = -1;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                if (alone.pixel(x, y) == colorBlack) continue;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
        // Equal widths show that neither end is cut, and they keep x + shift below between
        // first[1] and last[1]. If the lone text begins at column 2 and the band's at 60, shift is
        // 58.
        ASSERT_EQ(last[1] - first[1], inkRight - inkLeft) << "the indices are cut";
        const int shift = first[1] - inkLeft;
        for (int y = 0; y < rows; ++y) {
            for (int x = inkLeft; x <= inkRight; ++x) {
                ASSERT_EQ(at(x + shift, y), alone.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace ondelis::test
