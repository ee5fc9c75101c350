// The writer parameters: the command line's format options, the parameter file, and the
// colour depth conversions the writers share.

#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"

#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Each case applies one option to freshly default parameters, then checks both the returned result
// and the parameters. A rejected value (OutsideList or NotANumber) leaves the parameters at their
// defaults, which the checks show as quality 80, smoothing 0, no optimal Huffman and no BMP
// compression. "/COL=" with "04" gives OutsideList rather than NotAFormatOption, so the upper-case
// name is still recognised as the depth option while the value "04" is refused. "UNC" and "rle"
// are both accepted for PCX compression.
TEST(WriteParametersOptions, EachOptionSetsItsParameterOrLeavesItAlone)
{
    // One option to try: its name with the trailing '=', the value text, the expected result and a
    // predicate on the parameters afterwards.
    struct Case {
        const char *name;
        const char *value;
        FormatOptionResult result;
        std::function<bool(const WriteParameters &)> check; // on the parameters after the option
    } cases[] = {
        {"/col=", "1", FormatOptionResult::Applied, [](auto &p) { return p.colourDepth == ColourDepth::Bilevel; }},
        {"/col=", "2", FormatOptionResult::Applied, [](auto &p) { return p.colourDepth == ColourDepth::Palette16; }},
        {"/col=", "3", FormatOptionResult::Applied, [](auto &p) { return p.colourDepth == ColourDepth::Palette256; }},
        {"/col=", "4", FormatOptionResult::Applied, [](auto &p) { return p.colourDepth == ColourDepth::TrueColour; }},
        {"/col=", "5", FormatOptionResult::OutsideList, [](auto &p) { return p == WriteParameters{}; }},
        {"/COL=", "04", FormatOptionResult::OutsideList, [](auto &p) { return p == WriteParameters{}; }},
        {"/pcx-comp=", "UNC", FormatOptionResult::Applied, [](auto &p) { return p.pcxCompression == PcxCompression::None; }},
        {"/pcx-comp=", "rle", FormatOptionResult::Applied, [](auto &p) { return p.pcxCompression == PcxCompression::Rle; }},
        {"/pcx-comp=", "lzw", FormatOptionResult::OutsideList, [](auto &p) { return p == WriteParameters{}; }},
        {"/jpg_cs=", "1", FormatOptionResult::Applied, [](auto &p) { return p.jpegColourSpace == JpegColourSpace::Rgb; }},
        {"/jpg_cs=", "2", FormatOptionResult::Applied, [](auto &p) { return p.jpegColourSpace == JpegColourSpace::Grey; }},
        {"/jpg_cs=", "4", FormatOptionResult::Applied, [](auto &p) { return p.jpegColourSpace == JpegColourSpace::Cmyk; }},
        {"/jpg_cs=", "5", FormatOptionResult::Applied, [](auto &p) { return p.jpegColourSpace == JpegColourSpace::YCbCrK; }},
        {"/jpg_cs=", "0", FormatOptionResult::OutsideList, [](auto &p) { return p == WriteParameters{}; }},
        {"/jpg_dct=", "2", FormatOptionResult::Applied, [](auto &p) { return p.jpegDctMethod == JpegDctMethod::IntegerFast; }},
        {"/jpg_dct=", "3", FormatOptionResult::Applied, [](auto &p) { return p.jpegDctMethod == JpegDctMethod::Float; }},
        {"/jpg_oh=", "1", FormatOptionResult::Applied, [](auto &p) { return p.jpegOptimalHuffman; }},
        {"/jpg_oh=", "yes", FormatOptionResult::OutsideList, [](auto &p) { return !p.jpegOptimalHuffman; }},
        {"/jpg_prg=", "1", FormatOptionResult::Applied, [](auto &p) { return p.jpegProgressive; }},
        {"/jpg_qlt=", "35", FormatOptionResult::Applied, [](auto &p) { return p.jpegQuality == 35; }},
        {"/jpg_qlt=", "high", FormatOptionResult::NotANumber, [](auto &p) { return p.jpegQuality == 80; }},
        {"/jpg_sm=", "20", FormatOptionResult::Applied, [](auto &p) { return p.jpegSmoothing == 20; }},
        {"/jpg_sm=", "2.5", FormatOptionResult::NotANumber, [](auto &p) { return p.jpegSmoothing == 0; }},
        {"/bmp_comp=", "1", FormatOptionResult::Applied, [](auto &p) { return p.bmpCompression == BmpCompression::Rle; }},
        {"/bmp_comp=", "2", FormatOptionResult::OutsideList, [](auto &p) { return p.bmpCompression == BmpCompression::None; }},
        {"/tif_comp=", "0", FormatOptionResult::Applied, [](auto &p) { return p.tiffCompression == TiffCompression::None; }},
        {"/tif_comp=", "3", FormatOptionResult::Applied,
         [](auto &p) { return p.tiffCompression == TiffCompression::Group3Fax2D && p.colourDepth == ColourDepth::Automatic; }},
        {"/tif_comp=", "4", FormatOptionResult::Applied,
         [](auto &p) { return p.tiffCompression == TiffCompression::Group4Fax && p.colourDepth == ColourDepth::Bilevel; }},
        {"/tif_comp=", "6", FormatOptionResult::Applied, [](auto &p) { return p.tiffCompression == TiffCompression::Jpeg; }},
        {"/tif_comp=", "7", FormatOptionResult::Applied, [](auto &p) { return p.tiffCompression == TiffCompression::PackBits; }},
        {"/tif_comp=", "8", FormatOptionResult::OutsideList, [](auto &p) { return p == WriteParameters{}; }},
        {"/tif_jpeg_qual=", "90", FormatOptionResult::Applied, [](auto &p) { return p.tiffJpegQuality == 90; }},
        {"/tif_jpeg_qual=", "", FormatOptionResult::NotANumber, [](auto &p) { return p.tiffJpegQuality == 80; }},
        {"/sz=", "3", FormatOptionResult::NotAFormatOption, [](auto &p) { return p == WriteParameters{}; }},
    };
    // A new WriteParameters for each case keeps one case's change from reaching the next. The
    // scoped trace labels any failure with the option text, e.g. "/tif_comp=8".
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + c.value);
        WriteParameters parameters;
        EXPECT_EQ(ApplyFormatOption(parameters, c.name, c.value), c.result);
        EXPECT_TRUE(c.check(parameters));
    }
}

// Three ways into the parameters are checked: a save and load round trip, loading a file that does
// not exist, and parsing text with bad values.
TEST(WriteParametersFile, SavedParametersComeBackAndBadValuesKeepDefaults)
{
    // Every field here is moved off its default, so the round trip would show any field the file
    // format drops or misreads.
    WriteParameters changed;
    changed.colourDepth = ColourDepth::Palette16;
    changed.dithering = Dithering::FloydSteinberg;
    changed.jpegColourSpace = JpegColourSpace::YCbCrK;
    changed.jpegDctMethod = JpegDctMethod::Float;
    changed.jpegOptimalHuffman = true;
    changed.jpegProgressive = true;
    changed.jpegQuality = 42;
    changed.jpegSmoothing = 7;
    changed.tiffCompression = TiffCompression::Group3Fax2D;
    changed.tiffJpegQuality = 33;
    changed.bmpCompression = BmpCompression::Rle;
    changed.bmpVariant = BmpVariant::Os2;
    changed.pcxCompression = PcxCompression::None;
    changed.pngCompressionLevel = 9;
    changed.pngFilter = PngFilter::Paeth;
    changed.jpeg2000Quality = 55;
    changed.description = "Plan 7 \xE2\x84\x96";
    // A fractional vertical resolution checks that non-integer values come back exactly and are
    // not rounded.
    changed.resolution = ImageResolution{300, 150.5};

    test::TemporaryFolder folder;
    const fs::path path = folder.Path() / "corvane.par";
    // SaveWriteParameters reports failure through a value it returns, so an empty result means the
    // file was written.
    ASSERT_FALSE(SaveWriteParameters(changed, path).has_value());
    std::string message;
    // The message out-parameter must stay empty when the file holds nothing wrong.
    const std::optional<WriteParameters> loaded = LoadWriteParameters(path, &message);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, changed);
    EXPECT_EQ(message, "");

    // A file that does not exist gives the defaults rather than an empty optional, and the message
    // pointer may be left out.
    const std::optional<WriteParameters> missing = LoadWriteParameters(folder.Path() / "none.par");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, WriteParameters{});

    std::string problems;
    // JpegQuality=400 is out of range and keeps 80, and TiffCompression=zip keeps the Lzw default.
    // PngFilter=UP is read as Up, so enumeration names match regardless of case. ChangeRes=1 makes
    // a resolution present, and Dpix=-3 is refused, leaving 96 by 96.
    const WriteParameters odd = WriteParametersFromText(
        "[WriteParameters]\nJpegQuality=400\nTiffCompression=zip\nPngFilter=UP\nChangeRes=1\nDpix=-3\n", &problems);
    EXPECT_EQ(odd.jpegQuality, 80);
    EXPECT_EQ(odd.tiffCompression, TiffCompression::Lzw);
    EXPECT_EQ(odd.pngFilter, PngFilter::Up);
    ASSERT_TRUE(odd.resolution.has_value());
    EXPECT_EQ(*odd.resolution, (ImageResolution{96, 96}));
    // Each refused key must be named in the problems text. PngFilter is left out of this check
    // because its value was accepted.
    for (const char *key : {"JpegQuality", "TiffCompression", "Dpix"})
        EXPECT_NE(problems.find(key), std::string::npos) << problems;
}

TEST(ColourDepth, PalettesAreExactWhenTheyCanBeAndSmallWhenAsked)
{
    // Five colours: kept exactly in every palette that holds them.
    QImage few(40, 10, QImage::Format_RGB888);
    // White comes first, so a palette built in order of first appearance starts with white.
    const QRgb colours[5] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(12, 200, 7)};
    for (int y = 0; y < few.height(); ++y)
        for (int x = 0; x < few.width(); ++x)
            few.setPixel(x, y, colours[(x / 8 + y) % 5]);
    // With a limit of 256, the palette holds only the five colours used, and converting back to
    // RGB gives the same pixels. With a limit of 4 the colours do not fit and no image comes back.
    const std::optional<QImage> exact = ExactPalette(few, 256);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->colorTable().size(), 5);
    EXPECT_EQ(exact->convertToFormat(QImage::Format_RGB888), few);
    EXPECT_FALSE(ExactPalette(few, 4).has_value());

    // Runs of every length from 1 to 41 (taken four and sixteen pixels at a time) across rows of
    // a width that is no multiple of four, each row after the first starting with black (the
    // bytes of no colour seen yet on that row), which the palette's first colour, white, must
    // not stand for.
    QImage runs(113, 30, QImage::Format_RGB888);
    runs.fill(Qt::white);
    // step carries on from row to row while run restarts at 0, so each row's runs continue the
    // length sequence but always begin with colours[1], black. Run lengths are 1 + step % 41, and
    // the colours cycle black, red, blue, green. Row 0 stays white.
    for (int y = 1, step = 0; y < runs.height(); ++y)
        for (int x = 0, run = 0; x < runs.width(); ++run) {
            const int length = 1 + (step++ % 41);
            for (int k = 0; k < length && x < runs.width(); ++k, ++x)
                runs.setPixel(x, y, colours[1 + run % 4]);
        }
    const std::optional<QImage> exactRuns = ExactPalette(runs, 256);
    ASSERT_TRUE(exactRuns.has_value());
    // White is met first, in row 0, so it must be entry 0 even though later rows open with black.
    EXPECT_EQ(exactRuns->colorTable().value(0), qRgb(255, 255, 255));
    EXPECT_EQ(exactRuns->convertToFormat(QImage::Format_RGB888), runs);

    // A picture large enough to be looked through in bands on several threads: the lower rows
    // meet the colours in another order and add their own, and the palette is the one a look
    // from the top gives. Ten colours fit in ten, not in nine, though no band alone holds nine.
    QImage large(1000, 900, QImage::Format_RGB888);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x) {
            // band is 0 for rows 0 to 299, 1 for rows 300 to 599 and 2 for rows 600 to 899.
            const int band = y * 3 / large.height();
            // In band 0 the stripes run white, blue, red, black, and each lower band starts one
            // step later in that cycle. In band 2, past x 900, one is added to the index: x 950 to
            // 999 gives (4 - 1) % 4 + 1 = 4, green, which appears nowhere else. With the five
            // colours on the last row that makes ten.
            large.setPixel(x, y, colours[(4 - (x / 50 + band) % 4) % 4 + (band == 2 && x > 900 ? 1 : 0)]);
        }
    for (int x = 0; x < 5; ++x)
        large.setPixel(x, large.height() - 1, qRgb(x, 99, 99)); // five more at the very end
    // The third argument is the thread count. The single-threaded result is the reference that
    // every banded run must match, both in palette order and in pixels.
    const std::optional<QImage> one = ExactPalette(large, 10, 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->convertToFormat(QImage::Format_RGB888), large);
    for (int threads : {2, 3, 8}) {
        const std::optional<QImage> banded = ExactPalette(large, 10, threads);
        ASSERT_TRUE(banded.has_value()) << threads;
        EXPECT_EQ(banded->colorTable(), one->colorTable()) << threads;
        EXPECT_TRUE(*banded == *one) << threads;
        // Ten distinct colours cannot fit in nine whatever the thread count.
        EXPECT_FALSE(ExactPalette(large, 9, threads).has_value()) << threads;
    }

    // A gradient of 64 x 64 distinct colours becomes at most 16 and 256, close to the original.
    QImage many(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            many.setPixel(x, y, qRgb(x * 4, y * 4, 255 - x * 2));
    for (int limit : {16, 256}) {
        for (Dithering dithering : {Dithering::None, Dithering::FloydSteinberg}) {
            const QImage reduced = ReduceColours(many, limit, dithering);
            ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
            EXPECT_LE(reduced.colorTable().size(), limit);
            std::set<int> used;
            double error = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const QRgb a = many.pixel(x, y);
                    const QRgb b = reduced.pixel(x, y);
                    used.insert(reduced.pixelIndex(x, y));
                    error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            // More than half of the allowed entries must really be used by pixels, so a palette
            // that is mostly unused fails.
            EXPECT_GT(int(used.size()), limit / 2);
            // error sums the absolute differences over three channels, so dividing by 64 * 64 * 3
            // gives the mean per channel. It must stay below 24 with 16 colours and below 6 with
            // 256.
            EXPECT_LT(error / (64 * 64 * 3), limit == 16 ? 24.0 : 6.0) << "mean error per channel";
        }
    }

    // Black and white by threshold: dark colours black, light ones white.
    const QImage bilevel = ToBilevel(few, Dithering::None);
    ASSERT_EQ(bilevel.format(), QImage::Format_Mono);
    EXPECT_EQ(bilevel.pixel(0, 0), qRgb(255, 255, 255)); // white
    EXPECT_EQ(bilevel.pixel(8, 0), qRgb(0, 0, 0));       // black
    EXPECT_EQ(bilevel.pixel(16, 0), qRgb(0, 0, 0));      // red is dark
    // Floyd-Steinberg keeps the mean level of a mid grey.
    QImage grey(64, 64, QImage::Format_Grayscale8);
    grey.fill(qRgb(128, 128, 128));
    const QImage dithered = ToBilevel(grey, Dithering::FloydSteinberg);
    int white = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            white += dithered.pixelIndex(x, y);
    // Half of 4096 is 2048, and the allowed slack of 64 is about 1.6 percent of the image.
    EXPECT_NEAR(white, 64 * 64 / 2, 64);
}

} // namespace
} // namespace corvane
