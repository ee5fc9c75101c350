// The write-only page formats (PDF, PostScript), read back by independent renderers, and the
// read-only camera RAW path, on a small raw file made here.

#include "codecs/codec_registry.h"
#include "codecs/write_parameters.h"
#include "output/open_picture.h"
#include "output/save_image.h"

#include "support/external_tool.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::HasTool;
using test::Quoted;
using test::RunTool;

// Four quarters in four colours: a misplaced or mis-coloured row or column shows at once.
QImage Quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(255, 0, 0));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0, 128, 0));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(0, 0, 255));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(255, 255, 255));
    return image;
}

// How many pixels differ by more than `tolerance` in some channel.
int Mismatched(const QImage &a, const QImage &b, int tolerance)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            for (int i = 0; i < 3; ++i) {
                if (std::abs(int(x.constScanLine(row)[3 * column + i]) - int(y.constScanLine(row)[3 * column + i])) >
                    tolerance) {
                    ++count;
                    break;
                }
            }
    return count;
}

TEST(PageWriters, PdfAndPostScriptPagesShowThePictureAtItsResolution)
{
    struct Case {
        const char *what;
        const char *file;
        ColourDepth depth;
        const char *renderer;   // program that must exist
        std::string render;     // renders {in} at 128 dpi into {out}, a PNG
        const char *inspector;
        std::string inspect;    // prints facts about {in}
        std::vector<std::string> expected;
        int tolerance;
    } cases[] = {
        {"PDF of a drawing: a palette", "a.pdf", ColourDepth::Automatic, "pdftoppm",
         "pdftoppm -r 128 -png -singlefile {in} {outbase}", "pdfimages", "pdfimages -list {in}",
         {"index", "  8 "}, 8},
        {"PDF in true colour", "b.pdf", ColourDepth::TrueColour, "pdftoppm", "pdftoppm -r 128 -png -singlefile {in} {outbase}",
         "pdfinfo", "pdfinfo {in}", {"Page size:       67.5 x 45 pts", "Pages:           1", "Producer:        Corvane"}, 8},
        {"PDF in black and white", "c.pdf", ColourDepth::Bilevel, "pdftoppm", "", "pdfimages", "pdfimages -list {in}",
         {"gray    1   1"}, -1},
        {"PostScript Level 2", "d.ps", ColourDepth::Automatic, "gs",
         "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r128 -sOutputFile={out} {in}", "head", "head -c 400 {in}",
         {"%%LanguageLevel: 2", "%%BoundingBox: 0 0 68 45", "%%HiResBoundingBox: 0 0 67.5 45", "/PageSize [67.5 45]"}, 8},
        {"PostScript in true colour", "e.ps", ColourDepth::TrueColour, "gs",
         "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r128 -sOutputFile={out} {in}", "head", "head -c 400 {in}",
         {"/DeviceRGB"}, 8},
    };
    test::TemporaryFolder folder;
    const QImage picture = Quarters(120, 80);
    test::MissingTools missing;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / c.file;
        WriteParameters parameters;
        parameters.colourDepth = c.depth;
        // 120 x 80 pixels at 128 dpi: a page of 0.9375 x 0.625 inch, 67.5 x 45 points.
        const CodecResult saved = SaveImageFile(picture, {128, 128}, path, parameters);
        ASSERT_TRUE(saved.Ok()) << saved.Message();
        auto fill = [&](std::string command) {
            const fs::path out = folder.Path() / "rendered.png";
            for (auto [key, value] : {std::pair<std::string, std::string>{"{in}", Quoted(path.string())},
                                      {"{outbase}", Quoted((folder.Path() / "rendered").string())},
                                      {"{out}", Quoted(out.string())}}) {
                for (size_t at = command.find(key); at != std::string::npos; at = command.find(key))
                    command.replace(at, key.size(), value);
            }
            return command;
        };
        if (missing.Has(c.inspector)) {
            const std::optional<std::string> facts = RunTool(fill(c.inspect));
            ASSERT_TRUE(facts.has_value());
            for (const std::string &expected : c.expected)
                EXPECT_NE(facts->find(expected), std::string::npos) << *facts;
        }
        if (c.render.empty() || !missing.Has(c.renderer))
            continue;
        fs::remove(folder.Path() / "rendered.png");
        ASSERT_TRUE(RunTool(fill(c.render)).has_value());
        // Rendered at 128 dpi, the page is 120 x 80 pixels again.
        const QImage rendered(QString::fromStdString((folder.Path() / "rendered.png").string()));
        ASSERT_FALSE(rendered.isNull());
        EXPECT_EQ(rendered.size(), picture.size());
        // Renderers smooth the edges between the quarters; everything else must match.
        EXPECT_LE(Mismatched(rendered, picture, c.tolerance), picture.width() * picture.height() * 3 / 100);
    }
    SKIP_IF_TOOLS_MISSING(missing);
}

// A tiny DNG (a TIFF with a colour filter array) made with libtiff: LibRaw develops it like any
// camera's raw file. 64 x 64 photosites of an RGGB Bayer pattern, bright on the left half.
void WriteTinyDng(const fs::path &path)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const std::uint32_t side = 64;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    const std::uint16_t repeat[2] = {2, 2};
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, "\x00\x01\x01\x02");
    const std::uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Corvane");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test sensor");
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Corvane Test sensor");
    const std::uint32_t white = 65535; // WhiteLevel is an array of LONG
    TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<std::uint16_t> row(side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x)
            row[x] = x < side / 2 ? 50000 : 2000;
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    TIFFClose(tiff);
}

TEST(CameraRaw, ARawFileIsDevelopedAndNonsenseIsRefused)
{
    test::TemporaryFolder folder;
    // Named as a Nikon file: it starts like a TIFF, and the extension sends it to LibRaw.
    const fs::path raw = folder.Path() / "tiny.nef";
    WriteTinyDng(raw);
    RasterPicture picture;
    const CodecResult opened = OpenRasterPicture(raw, 0, picture);
    ASSERT_TRUE(opened.Ok()) << opened.Message();
    EXPECT_EQ(picture.format, "Camera RAW");
    ASSERT_GE(picture.image.width(), 8);
    ASSERT_GE(picture.image.height(), 8);
    const QColor left = picture.image.pixelColor(2, picture.image.height() / 2);
    const QColor right = picture.image.pixelColor(picture.image.width() - 3, picture.image.height() / 2);
    EXPECT_GT(left.lightness(), right.lightness() + 40) << "the bright half stays bright";

    const fs::path nonsense = folder.Path() / "broken.cr2";
    std::ofstream(nonsense, std::ios::binary) << std::string(2000, 'x');
    const CodecResult refused = OpenRasterPicture(nonsense, 0, picture);
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Message().rfind(nonsense.string() + ": ", 0), 0u) << refused.Message();
    EXPECT_NE(refused.Message().find("LibRaw"), std::string::npos) << refused.Message();
}

} // namespace
} // namespace corvane
