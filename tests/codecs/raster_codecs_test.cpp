// Writing and reading every format of the codec layer: round trips with each writer parameter,
// read back by our readers and by independent programs, pages, and hostile files.

#include "codecs/codec_registry.h"
#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"
#include "output/open_picture.h"
#include "output/save_image.h"

#include "support/external_tool.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::HasTool;
using test::Quoted;
using test::RunTool;
using test::TemporaryFolder;

// Reads the whole file into memory through stream-buffer iterators; a file that cannot be opened
// gives an empty vector.
Bytes ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes exactly as given and truncates any file already at the path, so each hostile
// case starts from its own bytes only.
void WriteAll(const fs::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    // The byte buffer is passed as char data with its size as a stream count; an empty vector
    // writes an empty file.
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A drawing as the renderer makes it: white, with lines in a few colours.
QImage Drawing()
{
    // Its size, 120 x 80, is what the registry test expects Probe to report for any codec written
    // from this picture.
    QImage image(120, 80, QImage::Format_RGB888);
    // A white ground and three pen colours keep the colour count small, so palette formats such as
    // GIF and PNG can store the drawing without loss and the round trips can ask for a tolerance
    // of 0.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(5, 5, 110, 70);
    painter.setPen(QPen(Qt::red, 5));
    painter.drawLine(5, 70, 110, 5);
    painter.setPen(QPen(Qt::blue, 7));
    painter.drawRect(30, 20, 40, 30);
    return image;
}

// A photograph stand-in: smooth gradients in every channel, thousands of colours.
QImage Photo()
{
    // Each channel runs over its full range: x*255/95 goes from 0 at x = 0 to 255 at x = 95,
    // y*255/63 does the same down the rows, and (x+y)*255/158 reaches 255 only at the corner where
    // x+y = 95+63 = 158.
    QImage image(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 95, y * 255 / 63, (x + y) * 255 / 158));
    // With this many distinct colours a palette must approximate, which is why the GIF and palette
    // cases of this picture allow large tolerances.
    return image;
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int MaxDifference(const QImage &a, const QImage &b)
{
    // Images of different sizes cannot be compared pixel by pixel; callers check sizes separately
    // with their own expectation.
    if (a.size() != b.size())
        return -1;
    // Converting both sides to 8-bit RGB lets grey, palette, CMYK-decoded and RGB images be
    // compared byte for byte, with three bytes per pixel.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        // Only width*3 bytes of each scan line are visited, so any padding at the end of a row
        // never counts.
        for (int i = 0; i < x.width() * 3; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

// Starts from default-constructed parameters and applies one change, so each table row names only
// what it alters and everything else stays at the codec defaults.
WriteParameters With(const std::function<void(WriteParameters &)> &change)
{
    WriteParameters parameters;
    change(parameters);
    return parameters;
}

// One check by an external program: the file name is substituted into the command, and every
// expected substring must appear in the program's output.
struct Probe {
    const char *tool;    // program that must exist
    std::string command; // "{}" stands for the file
    std::vector<std::string> expected; // substrings of its output
};

// One row of the round-trip table: the picture is saved with these parameters, read back,
// compared, and then handed to each probe.
struct RoundTrip {
    const char *what;
    const char *file;
    WriteParameters parameters;
    // A function rather than an image, so each case builds a fresh picture when it runs.
    QImage (*picture)();
    int tolerance; // largest channel difference after the round trip; -1: not compared
    // A default-constructed value is expected for files the test does not expect to carry the 150
    // dpi they were saved with.
    ImageResolution resolution; // expected back
    std::vector<Probe> probes;
    // Format_Invalid means the reader's pixel format is not checked; the bilevel and grey cases
    // set it because their pixels are not compared.
    QImage::Format format = QImage::Format_Invalid; // the reader's format, when it matters
};

// Only the first "{}" is replaced, with the quoted path; a command without one is returned
// unchanged.
std::string Fill(std::string command, const fs::path &file)
{
    const size_t at = command.find("{}");
    if (at != std::string::npos)
        command.replace(at, 2, Quoted(file.string()));
    return command;
}

// One line of ImageMagick format escapes per image: format, size, depth, colour space, quality,
// resolution, units and image count, so a single substring such as "q50" or "Gray" can pin one
// property.
const std::string kIdentify = "identify -format '%m %wx%h %z-bit %[colorspace] q%Q %x %U %n\\n' {}";

// Each row is saved, opened by the codec layer's own reader, compared against the source, and then
// checked by external programs when they are installed.
TEST(RasterRoundTrip, EveryFormatAndParameterReadsBackHereAndElsewhere)
{
    // The resolution expected back for cases that keep the 150 dpi with which every picture is
    // saved.
    const ImageResolution dpi150{150, 150};
    const std::vector<RoundTrip> cases = {
        // JPEG: quality, colour spaces, progressive mode, optimal tables, smoothing, methods.
        {"JPEG defaults", "photo.jpg", {}, Photo, 12, dpi150,
         {{"identify", kIdentify, {"JPEG 96x64 8-bit sRGB q80 150 PixelsPerInch"}},
          {"djpeg", "djpeg -verbose -verbose -outfile /dev/null {} 2>&1", {"JFIF APP0 marker", "density 150x150"}}}},
        {"JPEG quality 50", "q50.jpg", With([](auto &p) { p.jpegQuality = 50; }), Photo, 24, dpi150,
         {{"identify", kIdentify, {"q50"}}}},
        {"JPEG grey colour space", "grey.jpg", With([](auto &p) { p.jpegColourSpace = JpegColourSpace::Grey; }), Photo, -1,
         dpi150, {{"identify", kIdentify, {"Gray"}}}, QImage::Format_Grayscale8},
        {"JPEG RGB colour space", "rgb.jpg", With([](auto &p) { p.jpegColourSpace = JpegColourSpace::Rgb; }), Photo, 12,
         ImageResolution{}, {{"djpeg", "djpeg -verbose -verbose -outfile /dev/null {} 2>&1", {"Adobe APP14 marker", "transform 0"}}}},
        {"JPEG CMYK colour space", "cmyk.jpg", With([](auto &p) { p.jpegColourSpace = JpegColourSpace::Cmyk; }), Photo,
         16, ImageResolution{}, {{"identify", kIdentify, {"CMYK"}}}},
        {"JPEG YCCK colour space", "ycck.jpg", With([](auto &p) { p.jpegColourSpace = JpegColourSpace::YCbCrK; }), Photo,
         16, ImageResolution{}, {{"djpeg", "djpeg -verbose -verbose -outfile /dev/null {} 2>&1", {"transform 2"}}}},
        {"JPEG progressive, optimal tables, fast DCT", "prog.jpg", With([](auto &p) {
             // Three JPEG options changed together; the probe checks only that the file comes out
             // progressive, while the tolerance covers the faster, less exact DCT.
             p.jpegProgressive = true;
             p.jpegOptimalHuffman = true;
             p.jpegDctMethod = JpegDctMethod::IntegerFast;
         }),
         Photo, 16, dpi150, {{"identify", "identify -verbose {}", {"Interlace: JPEG"}}}},
        {"JPEG float DCT with smoothing", "smooth.jpg", With([](auto &p) {
             // Float DCT with smoothing 30 is only checked for size and closeness, with a
             // tolerance of 24.
             p.jpegDctMethod = JpegDctMethod::Float;
             p.jpegSmoothing = 30;
         }),
         Photo, 24, dpi150, {{"identify", kIdentify, {"JPEG 96x64"}}}},
        {"JPEG one sample from /col=3", "col3.jpg", With([](auto &p) { p.colourDepth = ColourDepth::Palette256; }),
         Drawing, -1, dpi150, {{"identify", kIdentify, {"Gray"}}}, QImage::Format_Grayscale8},

        // TIFF: every compression, depths, description, resolution.
        {"TIFF defaults (LZW)", "d.tif", {}, Drawing, 0, dpi150,
         {{"tiffinfo", "tiffinfo {}", {"Compression Scheme: LZW", "Bits/Sample: 8", "Samples/Pixel: 3",
                                      "Resolution: 150, 150 pixels/inch", "ImageDescription: Corvane - "}},
          {"identify", kIdentify, {"TIFF 120x80 8-bit sRGB"}}}},
        {"TIFF uncompressed", "none.tif", With([](auto &p) { p.tiffCompression = TiffCompression::None; }), Photo, 0,
         dpi150, {{"tiffinfo", "tiffinfo {}", {"Compression Scheme: None"}}}},
        {"TIFF CCITT 1D", "rle.tif", With([](auto &p) { p.tiffCompression = TiffCompression::Ccitt1D; }), Drawing, -1,
         dpi150, {{"tiffinfo", "tiffinfo {}", {"CCITT RLE", "Bits/Sample: 1", "min-is-white"}}},
         QImage::Format_Mono},
        {"TIFF G3 1D", "g31.tif", With([](auto &p) { p.tiffCompression = TiffCompression::Group3Fax1D; }), Drawing, -1,
         dpi150, {{"tiffinfo", "tiffinfo {}", {"CCITT Group 3", "Bits/Sample: 1"}}}, QImage::Format_Mono},
        {"TIFF G3 2D", "g32.tif", With([](auto &p) { p.tiffCompression = TiffCompression::Group3Fax2D; }), Drawing, -1,
         dpi150, {{"tiffinfo", "tiffinfo {}", {"CCITT Group 3", "2-d encoding"}}}, QImage::Format_Mono},
        {"TIFF G4 from /tif_comp=4", "g4.tif", With([](auto &p) { (void)ApplyFormatOption(p, "/tif_comp=", "4"); }),
         Drawing, -1, dpi150, {{"tiffinfo", "tiffinfo {}", {"CCITT Group 4", "Bits/Sample: 1", "Samples/Pixel: 1"}}},
         QImage::Format_Mono},
        {"TIFF JPEG quality 60", "jpeg.tif", With([](auto &p) {
             // JPEG inside TIFF has its own quality setting, separate from jpegQuality; the probe
             // expects a YCbCr photometric.
             p.tiffCompression = TiffCompression::Jpeg;
             p.tiffJpegQuality = 60;
         }),
         Photo, 24, dpi150, {{"tiffinfo", "tiffinfo {}", {"Compression Scheme: JPEG", "YCbCr"}}}},
        {"TIFF PackBits", "pack.tif", With([](auto &p) { p.tiffCompression = TiffCompression::PackBits; }), Drawing, 0,
         dpi150, {{"tiffinfo", "tiffinfo {}", {"Compression Scheme: PackBits"}}}},
        {"TIFF /col=1", "col1.tif", With([](auto &p) { p.colourDepth = ColourDepth::Bilevel; }), Drawing, -1, dpi150,
         {{"tiffinfo", "tiffinfo {}", {"Bits/Sample: 1", "min-is-black"}}}, QImage::Format_Mono},
        {"TIFF /col=2", "col2.tif", With([](auto &p) { p.colourDepth = ColourDepth::Palette16; }), Drawing, 0, dpi150,
         {{"tiffinfo", "tiffinfo {}", {"Bits/Sample: 4", "palette color"}}}},
        {"TIFF /col=3 of a photograph", "col3.tif", With([](auto &p) { p.colourDepth = ColourDepth::Palette256; }), Photo,
         40, dpi150, {{"tiffinfo", "tiffinfo {}", {"Bits/Sample: 8", "Samples/Pixel: 1", "palette color"}}}},
        {"TIFF /col=4", "col4.tif", With([](auto &p) { p.colourDepth = ColourDepth::TrueColour; }), Drawing, 0, dpi150,
         {{"tiffinfo", "tiffinfo {}", {"Samples/Pixel: 3"}}}},
        {"TIFF resolution from ChangeRes", "res.tif", With([](auto &p) { p.resolution = ImageResolution{300, 200}; }),
         Drawing, 0, ImageResolution{300, 200}, {{"tiffinfo", "tiffinfo {}", {"Resolution: 300, 200 pixels/inch"}}}},

        // GIF: exact palettes, median cut, dithering, the comment.
        {"GIF of a drawing keeps its colours", "d.gif", {}, Drawing, 0, ImageResolution{},
         {{"identify", "identify -format '%m %wx%h %k %c' {}", {"GIF 120x80", "Corvane - "}}}},
        {"GIF of a photograph, median cut", "p.gif", {}, Photo, 40, ImageResolution{},
         {{"identify", "identify -format '%m %wx%h' {}", {"GIF 96x64"}}}},
        {"GIF with Floyd-Steinberg", "fs.gif", With([](auto &p) { p.dithering = Dithering::FloydSteinberg; }), Photo, 64,
         ImageResolution{}, {{"identify", "identify -format '%m' {}", {"GIF"}}}},
        {"GIF /col=1", "bw.gif", With([](auto &p) { p.colourDepth = ColourDepth::Bilevel; }), Drawing, -1,
         ImageResolution{}, {{"identify", "identify -format '%k' {}", {"2"}}}},

        // JPEG 2000: lossless by default, lossy with a quality, both containers.
        {"JP2 lossless", "l.jp2", {}, Photo, 0, ImageResolution{},
         {{"opj_dump", "opj_dump -i {}", {"x1=96, y1=64", "numcomps=3", "qmfbid=1"}},
          {"identify", "identify -format '%m %wx%h' {}", {"JP2 96x64"}}}},
        {"JP2 quality 40", "q.jp2", With([](auto &p) { p.jpeg2000Quality = 40; }), Photo, 48, ImageResolution{},
         {{"opj_dump", "opj_dump -i {}", {"qmfbid=0"}}}},
        {"J2K code stream, grey from /col=3", "g.j2k", With([](auto &p) { p.colourDepth = ColourDepth::Palette256; }),
         Photo, -1, ImageResolution{}, {{"opj_dump", "opj_dump -i {}", {"numcomps=1"}}}, QImage::Format_Grayscale8},
        {"JPC code stream of a drawing", "d.jpc", {}, Drawing, 0, ImageResolution{},
         {{"identify", "identify -format '%m %wx%h' {}", {"J2K 120x80"}}}},

        // PNG: the fast path, palettes when exact, depths.
        {"PNG of a drawing is a palette", "d.png", {}, Drawing, 0, dpi150,
         {{"identify", "identify -format '%m %wx%h %[png:IHDR.color-type-orig] %x %U' {}",
           {"PNG 120x80 3 59.06", "PixelsPerCentimeter"}}}},
        {"PNG of a photograph is RGB", "p.png", {}, Photo, 0, dpi150,
         {{"identify", "identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' {}", {"2 8"}}}},
        {"PNG /col=4 stays RGB", "c4.png", With([](auto &p) { p.colourDepth = ColourDepth::TrueColour; }), Drawing, 0,
         dpi150, {{"identify", "identify -format '%[png:IHDR.color-type-orig]' {}", {"2"}}}},
        {"PNG /col=1 is one bit", "c1.png", With([](auto &p) { p.colourDepth = ColourDepth::Bilevel; }), Drawing, -1,
         dpi150, {{"identify", "identify -format '%[png:IHDR.bit-depth-orig]' {}", {"1"}}}},
        {"PNG /col=2 is 16 colours", "c2.png", With([](auto &p) { p.colourDepth = ColourDepth::Palette16; }), Photo, 80,
         dpi150, {{"identify", "identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' {}", {"3 4"}}}},
    };

    // Every case writes into the same temporary folder under its own file name.
    TemporaryFolder folder;
    // Collects the tools that were asked for, so that their absence is reported once after all
    // cases have run.
    test::MissingTools missing;
    for (const RoundTrip &c : cases) {
        // Tags every failure inside the loop with the case's description.
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / c.file;
        const QImage picture = c.picture();
        // The source resolution is always 150 x 150; c.resolution states what the file is expected
        // to give back.
        const CodecResult saved = SaveImageFile(picture, ImageResolution{150, 150}, path, c.parameters);
        // ASSERT ends the whole test on the first failed save, because the later checks of that
        // case need the file.
        ASSERT_TRUE(saved.Ok()) << saved.Message();

        RasterPicture back;
        // Page 0 is asked for, which is the only page of every file written here.
        const CodecResult opened = OpenRasterPicture(path, 0, back);
        ASSERT_TRUE(opened.Ok()) << opened.Message();
        EXPECT_EQ(back.image.size(), picture.size());
        EXPECT_EQ(back.resolution, c.resolution);
        // A negative tolerance marks lossy colour reductions, for example to one bit or to grey,
        // where only the size and the format are checked.
        if (c.tolerance >= 0) {
            EXPECT_LE(MaxDifference(back.image, picture), c.tolerance);
        }
        if (c.format != QImage::Format_Invalid) {
            EXPECT_EQ(back.image.format(), c.format);
        }

        for (const Probe &probe : c.probes) {
            // A probe runs only when missing.Has accepts its tool, so a machine without
            // ImageMagick, libtiff's tools, libjpeg's djpeg or OpenJPEG still runs every
            // in-process check.
            if (!missing.Has(probe.tool))
                continue;
            // The command is filled with this case's path, and its output is searched for each
            // expected substring.
            const std::optional<std::string> output = RunTool(Fill(probe.command, path));
            // A tool that is present but returns nothing is a failure of the file, not a missing
            // tool.
            ASSERT_TRUE(output.has_value()) << probe.tool << " could not read " << path;
            for (const std::string &expected : probe.expected)
                EXPECT_NE(output->find(expected), std::string::npos) << probe.tool << " said: " << *output;
        }
    }
    // Reported after the loop, so a missing tool never stops the remaining cases from running.
    SKIP_IF_TOOLS_MISSING(missing);
}

TEST(RasterPages, TiffPagesAreCountedReadAndAppendedSafely)
{
    TemporaryFolder folder;
    const fs::path path = folder.Path() / "book.tif";
    // The third page is a horizontal mirror of the drawing, so no two pages hold the same pixels.
    const QImage pages[3] = {Drawing(), Photo(), Drawing().mirrored(true, false)};
    WriteParameters parameters;
    // The first save creates the file; the later saves go through SaveMode::AppendPage and each
    // adds a directory with its own resolution.
    ASSERT_TRUE(SaveImageFile(pages[0], {200, 200}, path, parameters).Ok());
    parameters.tiffCompression = TiffCompression::None; // pages may differ in compression
    ASSERT_TRUE(SaveImageFile(pages[1], {100, 100}, path, parameters, SaveMode::AppendPage).Ok());
    // Group 4 fax is bilevel, so the third page loses its colours; for that reason only the first
    // two pages are compared exactly below.
    parameters.tiffCompression = TiffCompression::Group4Fax;
    ASSERT_TRUE(SaveImageFile(pages[2], {300, 300}, path, parameters, SaveMode::AppendPage).Ok());

    const ImageResolution resolutions[3] = {{200, 200}, {100, 100}, {300, 300}};
    // Every page must report the same count of 3, its own index, and the resolution it was
    // appended with.
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        RasterPicture picture;
        ASSERT_TRUE(OpenRasterPicture(path, page, picture).Ok());
        EXPECT_EQ(picture.pageCount, 3);
        EXPECT_EQ(picture.pageIndex, page);
        EXPECT_EQ(picture.resolution, resolutions[page]);
        if (page < 2) {
            EXPECT_EQ(MaxDifference(picture.image, pages[page]), 0);
        }
    }
    RasterPicture beyond;
    // Index 3 is one past the last page; the message counts pages from one, so it names page 4.
    const CodecResult refused = OpenRasterPicture(path, 3, beyond);
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.Message().find("page 4 does not exist"), std::string::npos) << refused.Message();

    // libtiff's tiffinfo prints one "TIFF Directory" header per directory, so counting those
    // headers confirms three directories on disk and not only in the reader.
    if (HasTool("tiffinfo")) {
        const std::string info = RunTool("tiffinfo " + Quoted(path.string())).value_or("");
        size_t directories = 0;
        // Searching again from at + 1 moves past each match, so no header is counted twice.
        for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
            ++directories;
        EXPECT_EQ(directories, 3u) << info;
    }

    // An append that fails leaves the file exactly as it was, and no temporary file behind.
    const Bytes before = ReadAll(path);
    // A null image must be refused before the existing book is touched.
    const CodecResult failed = SaveImageFile(QImage(), {96, 96}, path, parameters, SaveMode::AppendPage);
    EXPECT_FALSE(failed.Ok());
    const fs::path notTiff = folder.Path() / "not.tif";
    // Five bytes of text that cannot be a TIFF; an append to it must fail and leave its bytes
    // unchanged.
    WriteAll(notTiff, Bytes{'h', 'e', 'l', 'l', 'o'});
    const CodecResult refusedAppend = SaveImageFile(Drawing(), {96, 96}, notTiff, parameters, SaveMode::AppendPage);
    EXPECT_FALSE(refusedAppend.Ok());
    EXPECT_EQ(ReadAll(notTiff), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    // The book must be byte-identical to its state before both failed appends.
    EXPECT_EQ(ReadAll(path), before);
    size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder.Path()))
        ++files;
    // Only book.tif and not.tif may remain in the folder, which shows that no temporary file was
    // left behind.
    EXPECT_EQ(files, 2u);

    // Formats without pages refuse an append instead of replacing the file.
    const fs::path png = folder.Path() / "one.png";
    // The single-page PNG must exist first, so that the refused append is known to have left it in
    // place.
    ASSERT_TRUE(SaveImageFile(Drawing(), {96, 96}, png).Ok());
    EXPECT_FALSE(SaveImageFile(Drawing(), {96, 96}, png, {}, SaveMode::AppendPage).Ok());
}

TEST(RasterOpen, FormatByExtensionThenContentAndClearRefusals)
{
    TemporaryFolder folder;
    // A PNG named .jpg opens as PNG.
    const fs::path lying = folder.Path() / "photo.jpg";
    // The PNG is written under its true name and then copied under a JPEG name, so only the
    // content can reveal its format.
    ASSERT_TRUE(SaveImageFile(Drawing(), {96, 96}, folder.Path() / "real.png").Ok());
    fs::copy_file(folder.Path() / "real.png", lying);
    RasterPicture picture;
    ASSERT_TRUE(OpenRasterPicture(lying, 0, picture).Ok());
    EXPECT_EQ(picture.format, "PNG");

    // A page index asked of a file without pages reads its only page.
    ASSERT_TRUE(OpenRasterPicture(lying, 5, picture).Ok());
    EXPECT_EQ(picture.pageIndex, 0);
    EXPECT_EQ(picture.pageCount, 1);

    // "/adjustdpi": a fax at 204 x 98 dpi is stretched to 204 x 204.
    const fs::path fax = folder.Path() / "fax.tif";
    WriteParameters faxParameters;
    faxParameters.tiffCompression = TiffCompression::Group3Fax1D;
    ASSERT_TRUE(SaveImageFile(Drawing(), {204, 98}, fax, faxParameters).Ok());
    // Equalising the axes raises the lower vertical resolution to match the horizontal one: height
    // 80 * 204 / 98 = 166.5, which comes out as 167, while the width stays 120.
    ASSERT_TRUE(OpenRasterPicture(fax, 0, picture, DpiAdjustment::EqualiseAxes).Ok());
    EXPECT_EQ(picture.resolution, (ImageResolution{204, 204}));
    EXPECT_EQ(picture.image.size(), QSize(120, 167));
    // Without the adjustment the same file opens at its stored size, which shows that the stretch
    // comes only from the flag.
    ASSERT_TRUE(OpenRasterPicture(fax, 0, picture).Ok());
    EXPECT_EQ(picture.image.size(), QSize(120, 80));

    // A file that must be refused, with a substring its message must contain.
    struct Refusal {
        const char *what;
        const char *name;
        std::string content;
        const char *expected;
    } refusals[] = {
        {"text named .png", "notes.png", "just text\n", "not"},
        {"text with an unknown extension", "notes.txt", "just text\n", "not an image file"},
        {"a raw fax stream", "page.fax", std::string("\x00\x01\x4d\x00\x00\x12", 6), "without a TIFF header"},
        {"an empty file", "empty.gif", "", "empty"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        const fs::path path = folder.Path() / r.name;
        // The content is written raw, so the empty case gives a file of zero bytes.
        std::ofstream(path, std::ios::binary) << r.content;
        RasterPicture untouched;
        const CodecResult result = OpenRasterPicture(path, 0, untouched);
        ASSERT_FALSE(result.Ok());
        // Every refusal starts with the path and ": ", and the message is one line with no
        // newline.
        EXPECT_EQ(result.Message().rfind(path.string() + ": ", 0), 0u) << result.Message();
        EXPECT_NE(result.Message().find(r.expected), std::string::npos) << result.Message();
        EXPECT_EQ(result.Message().find('\n'), std::string::npos);
        // A refused open must leave the caller's picture without an image.
        EXPECT_TRUE(untouched.image.isNull());
    }
}

// --- Hostile files ---------------------------------------------------------------------------

void Put16(Bytes &b, unsigned v, bool little = true)
{
    // Little-endian by default, as GIF and this little-endian TIFF need; the JPEG header passes
    // false because its marker fields are big-endian.
    if (little) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    } else {
        b.push_back(std::uint8_t(v >> 8));
        b.push_back(std::uint8_t(v));
    }
}

void Put32(Bytes &b, std::uint32_t v)
{
    // Always little-endian, lowest byte first, which is the only order the TIFF built here uses.
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// A little-endian TIFF whose directory holds the given (tag, type, count, value) entries and
// points on to `next`.
Bytes TiffWith(const std::vector<std::array<std::uint32_t, 4>> &entries, std::uint32_t next)
{
    // "II" marks a little-endian TIFF, followed by 42 and the offset of the first directory, which
    // is 8 because the header itself is 8 bytes long.
    Bytes b{'I', 'I', 42, 0};
    Put32(b, 8);
    // The directory starts with its entry count, then 12 bytes per entry: two 16-bit fields and
    // two 32-bit fields.
    Put16(b, unsigned(entries.size()));
    for (const auto &e : entries) {
        Put16(b, e[0]);
        Put16(b, e[1]);
        Put32(b, e[2]);
        Put32(b, e[3]);
    }
    // Passing 8 here makes the directory name itself as the next one, because it starts right
    // after the 8-byte header.
    Put32(b, next);
    // Sixteen zero bytes follow, so that small offsets into the file still land inside it.
    b.resize(b.size() + 16, 0);
    return b;
}

TEST(RasterHostile, DamagedAndLyingFilesGiveClearErrors)
{
    TemporaryFolder folder;
    const fs::path good = folder.Path() / "good.jpg";
    // Scaled up to 400 x 300 so that the JPEG has enough data for cutting it in half to remove
    // real scan data.
    ASSERT_TRUE(SaveImageFile(Photo().scaled(400, 300), {96, 96}, good).Ok());
    Bytes truncatedJpeg = ReadAll(good);
    // Half the bytes are kept, so the file ends somewhere in the middle of its data.
    truncatedJpeg.resize(truncatedJpeg.size() / 2);

    // JPEG SOF0 claiming 65500 x 65500 over a few bytes.
    Bytes hugeJpeg{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08};
    // JPEG marker fields are big-endian, hence false for both dimensions.
    Put16(hugeJpeg, 65500, false);
    Put16(hugeJpeg, 65500, false);
    for (std::uint8_t v : {1, 1, 0x11, 0})
        hugeJpeg.push_back(v);
    hugeJpeg.insert(hugeJpeg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0, 0xFF, 0xD9});

    // TIFF: 65535 x 65535 with ten bytes of data; and a directory that points at itself.
    const Bytes hugeTiff = TiffWith({{256, 4, 1, 65535}, {257, 4, 1, 65535}, {258, 3, 1, 8}, {259, 3, 1, 1},
                                     {262, 3, 1, 1}, {273, 4, 1, 8}, {277, 3, 1, 1}, {278, 4, 1, 65535}, {279, 4, 1, 10}},
                                    0);
    // Same layout as the huge TIFF but small; its next-directory offset of 8 makes the directory
    // its own successor.
    const Bytes loopTiff = TiffWith({{256, 4, 1, 4}, {257, 4, 1, 4}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                                     {273, 4, 1, 8}, {277, 3, 1, 1}, {278, 4, 1, 4}, {279, 4, 1, 16}},
                                    8);

    // GIF: a 65535 x 65535 screen and frame; and a frame whose LZW data is nonsense.
    Bytes hugeGif{'G', 'I', 'F', '8', '9', 'a'};
    // GIF fields are little-endian, so the default Put16 order is used for the screen size and the
    // frame geometry.
    Put16(hugeGif, 65535);
    Put16(hugeGif, 65535);
    hugeGif.insert(hugeGif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
    Put16(hugeGif, 0);
    Put16(hugeGif, 0);
    Put16(hugeGif, 65535);
    Put16(hugeGif, 65535);
    hugeGif.insert(hugeGif.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});
    Bytes badLzwGif{'G', 'I', 'F', '8', '9', 'a'};
    Put16(badLzwGif, 8);
    Put16(badLzwGif, 8);
    badLzwGif.insert(badLzwGif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
    Put16(badLzwGif, 0);
    Put16(badLzwGif, 0);
    Put16(badLzwGif, 8);
    Put16(badLzwGif, 8);
    badLzwGif.insert(badLzwGif.end(), {0, 2, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, ';'});

    // PNG: an IHDR of 65535 x 65535.
    Bytes hugePng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                  0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 8, 2, 0, 0, 0};
    // A PNG chunk CRC covers the chunk type and data but not the length: 12 skips the 8-byte
    // signature and the 4-byte length, and 17 is the 4-byte type plus 13 bytes of data.
    const std::uint32_t crc = std::uint32_t(crc32(0, hugePng.data() + 12, 17));
    // The CRC is appended big-endian, high byte first, as PNG stores it.
    for (int shift = 24; shift >= 0; shift -= 8)
        hugePng.push_back(std::uint8_t(crc >> shift));
    // Then an IDAT chunk of ten bytes.
    const size_t idat = hugePng.size();
    hugePng.insert(hugePng.end(), {0, 0, 0, 10, 'I', 'D', 'A', 'T', 0x78, 0x01, 0, 0, 0, 0, 0, 0, 0, 0});
    // The CRC starts 4 bytes into the chunk, after its length, and covers 14 bytes: the 4-byte
    // type and the 10 data bytes.
    const std::uint32_t idatCrc = std::uint32_t(crc32(0, hugePng.data() + idat + 4, 14));
    for (int shift = 24; shift >= 0; shift -= 8)
        hugePng.push_back(std::uint8_t(idatCrc >> shift));

    struct Case {
        const char *what;
        const char *name;
        Bytes bytes;
        // Any one of these substrings is enough, because the wording for some cases can vary.
        std::vector<std::string> anyOf; // the message holds one of these
    } cases[] = {
        {"truncated JPEG", "cut.jpg", truncatedJpeg, {"ends before"}},
        {"JPEG claiming 65500 x 65500", "huge.jpg", hugeJpeg, {"65500 x 65500"}},
        {"TIFF claiming 65535 x 65535 over ten bytes", "huge.tif", hugeTiff, {"65535 x 65535"}},
        {"TIFF whose directory points at itself", "loop.tif", loopTiff, {"loop", "cannot", "IFD"}},
        {"GIF claiming 65535 x 65535", "huge.gif", hugeGif, {"65535 x 65535"}},
        {"GIF with a bad LZW stream", "lzw.gif", badLzwGif, {"cannot decode the GIF data"}},
        {"PNG claiming 65535 x 65535", "huge.png", hugePng, {"65535 x 65535"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / c.name;
        WriteAll(path, c.bytes);
        RasterPicture picture;
        const CodecResult result = OpenRasterPicture(path, 0, picture);
        // The self-pointing directory may also be read as a single page; then the only requirement
        // is that the page is counted once.
        if (std::string(c.name) == "loop.tif" && result.Ok()) {
            // libtiff may read the one page and stop at the loop; it must count it once.
            EXPECT_EQ(picture.pageCount, 1);
            continue;
        }
        ASSERT_FALSE(result.Ok());
        // The message must begin with the path, although no ": " is required here, unlike in the
        // refusals of the open test.
        EXPECT_EQ(result.Message().rfind(path.string(), 0), 0u) << result.Message();
        bool matched = false;
        // Once a substring matches, the short-circuit skips the remaining searches.
        for (const std::string &expected : c.anyOf)
            matched = matched || result.Message().find(expected) != std::string::npos;
        EXPECT_TRUE(matched) << result.Message();
    }
}

TEST(RasterRegistry, EveryCodecDoesWhatItsAbilitiesSay)
{
    TemporaryFolder folder;
    // Each registered codec is checked against its declared abilities, so a codec added later is
    // covered without a new case.
    for (const ImageCodec *codec : ImageCodecs()) {
        SCOPED_TRACE(std::string(codec->Name()));
        ASSERT_FALSE(codec->Extensions().empty());
        // The first extension must map back to this same codec, so no two codecs can claim it
        // first.
        EXPECT_EQ(FindCodecByExtension(codec->Extensions().front()), codec);
        const CodecAbilities abilities = codec->Abilities();
        // The file is named with the codec's own extension and written with default parameters.
        const fs::path path = folder.Path() / ("x." + std::string(codec->Extensions().front()));
        const CodecResult written = codec->Write(Drawing(), {96, 96}, path, {});
        // Writing must succeed exactly when the codec declares that it can write, so a read-only
        // codec has to refuse.
        EXPECT_EQ(written.Ok(), abilities.Has(CodecAbility::Write)) << written.Message();
        // Only files that this codec both wrote and can read are sniffed, probed and read back.
        if (written.Ok() && abilities.Has(CodecAbility::Read)) {
            EXPECT_TRUE(codec->Sniff(test::ReadHeader(path)));
            const std::optional<ImageInfo> info = codec->Probe(path);
            ASSERT_TRUE(info.has_value());
            // The probe must give the drawing's 120 x 80 without decoding pixels.
            EXPECT_EQ(info->width, 120);
            EXPECT_EQ(info->height, 80);
            QImage image;
            ImageResolution resolution;
            EXPECT_TRUE(codec->Read(path, 0, image, resolution).Ok());
        }
    }
    const std::string table = FormatTableText();
    // The format table must name the main formats and list the TIFF extensions in this order.
    for (const char *expected : {"JPEG", "TIFF", "PNG", "GIF", "tif, tiff, fax, g3n, g3f"})
        EXPECT_NE(table.find(expected), std::string::npos) << table;
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// Files of every layout our readers claim, made by an independent writer (ImageMagick), read
// back and compared with the picture they were made from.
TEST(RasterRead, FilesMadeByAnotherProgram)
{
    // Without ImageMagick the whole test is skipped, because every file it reads comes from that
    // program.
    if (!HasTool("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TemporaryFolder folder;
    const fs::path source = folder.Path() / "source.png";
    // The reference is a red-to-blue gradient with a white rectangle, with alpha removed and 8
    // bits per channel, so every converted file can be compared with it.
    ASSERT_TRUE(RunTool("convert -size 64x48 gradient:red-blue -fill white -draw 'rectangle 8,8 23,19' -alpha off -depth 8 " +
                        Quoted(source.string()))
                    .has_value());
    RasterPicture reference;
    // The reference comes from this reader's own PNG decoding, so the cases below compare reader
    // against reader over formats written by another program.
    ASSERT_TRUE(OpenRasterPicture(source, 0, reference).Ok());

    struct Case {
        const char *file;
        const char *options; // ImageMagick's, between the source and the output
        int tolerance;       // largest channel difference; -1: only the size is compared
        // The default size and page count hold unless a case overrides them.
        QSize size = QSize(64, 48);
        int pages = 1;
    } cases[] = {
        {"deflate.tif", "-compress zip", 0},
        {"tiles.tif", "-define tiff:tile-geometry=16x16", 0},
        {"sixteen.tif", "-depth 16", 1},
        {"palette.tif", "-type palette", 0},
        {"grey4.tif", "-colorspace gray -depth 4", -1},
        {"cmyk.tif", "-colorspace cmyk", 3},
        {"cmyk16.tif", "-colorspace cmyk -depth 16", 3},
        {"jpeg.tif", "-compress jpeg -quality 95", 40},
        {"fax.g3f", "-monochrome -compress fax", -1},
        {"group4.tif", "-monochrome -compress group4", -1},
        {"alpha.tif", "-alpha set -channel A -evaluate set 50% +channel", -1},
        {"pages.tif", "( +clone -flip ) ( +clone -flop ) -compress lzw", 0, QSize(64, 48), 3},
        {"progressive.jpg", "-interlace plane -quality 95", 40},
        {"grey.jpg", "-colorspace gray", -1},
        {"cmyk.jpg", "-colorspace cmyk -quality 95", 48},
        {"plain.jpg", "-quality 95", 40},
        {"interlaced.gif", "-interlace gif", 0},
        {"frames.gif", "( +clone -flip )", 0, QSize(64, 48), 2},
        {"pam.jp2", "-quality 0", 0},
    };
    // Each case converts the source PNG with its options and then checks size, page count and,
    // where a tolerance is set, the pixels.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = folder.Path() / c.file;
        std::string command = "convert " + Quoted(source.string()) + " ";
        for (char ch : std::string(c.options)) {
            if (ch == '(' || ch == ')')
                command += '\\'; // the shell must pass ImageMagick's brackets on
            command += ch;
        }
        // The .g3f name gets a tiff: prefix, so that ImageMagick writes a TIFF whatever it would
        // make of the extension.
        const std::string prefix = fs::path(c.file).extension() == ".g3f" ? "tiff:" : "";
        command += ' ';
        // The prefix goes inside the quotes together with the path, so the shell passes both as
        // one argument.
        command += Quoted(prefix + path.string());
        // An independent writer that cannot make the file here fails the test: the reader must
        // be checked against it.
        ASSERT_TRUE(RunTool(command).has_value()) << command;
        RasterPicture picture;
        const CodecResult read = OpenRasterPicture(path, 0, picture);
        ASSERT_TRUE(read.Ok()) << read.Message();
        // For multi-page files the first page is the one compared, against the unflipped
        // reference.
        EXPECT_EQ(picture.image.size(), c.size);
        EXPECT_EQ(picture.pageCount, c.pages);
        if (c.tolerance >= 0) {
            EXPECT_LE(MaxDifference(picture.image, reference.image), c.tolerance);
        }
        // Pages after the first must also open at the source size; their pixels are not compared
        // because they are flipped.
        for (int page = 1; page < c.pages; ++page) {
            RasterPicture next;
            EXPECT_TRUE(OpenRasterPicture(path, page, next).Ok()) << "page " << page + 1;
            EXPECT_EQ(next.image.size(), c.size);
        }
    }

    // A camera's EXIF orientation 6 (turned a quarter clockwise to view) stands the photo up.
    Bytes jpeg = ReadAll(folder.Path() / "plain.jpg");
    // There must be at least the two bytes of the start-of-image marker, after which the EXIF
    // segment is inserted.
    ASSERT_GT(jpeg.size(), 2u);
    const Bytes exif{0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                     0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    // Inserting right after the start-of-image marker puts the EXIF segment ahead of every other
    // segment of the ImageMagick file.
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    const fs::path turned = folder.Path() / "turned.jpg";
    WriteAll(turned, jpeg);
    RasterPicture upright;
    ASSERT_TRUE(OpenRasterPicture(turned, 0, upright).Ok());
    // The quarter turn swaps the sides, so the 64 x 48 source must come out as 48 x 64.
    ASSERT_EQ(upright.image.size(), QSize(48, 64));
    // The source's top left (red) is now at the top right.
    const QColor topRight = upright.image.pixelColor(47, 0);
    // The gradient starts red at the top, so this corner must be mostly red with little blue; the
    // limits leave room for JPEG loss.
    EXPECT_GT(topRight.red(), 200);
    EXPECT_LT(topRight.blue(), 60);
}

} // namespace
} // namespace corvane
