/*
 * Tests the small raster formats (BMP, PCX, DCX, Targa, the any-maps, WBMP and icons) through the
 * save path and the codec registry. The RoundTrips table drives two tests. Each case builds a
 * generated picture, changes default WriteParameters, saves with SaveImageFile, reads the file
 * back through the codec chosen by extension, and compares the result with an expected picture or
 * with ImageMagick's decoding. Other tests check header bytes written for given parameters, read
 * committed fixtures and files ImageMagick writes, decode BMP and icon files built byte by byte,
 * and check DCX paging and content sniffing. Parts that need ImageMagick are skipped when identify
 * and convert are absent.
 */
#include "codecs/bmp_codec.h"
#include "codecs/codec_registry.h"
#include "codecs/colour_depth.h"
#include "codecs/dcx_codec.h"
#include "codecs/icon_codec.h"
#include "codecs/write_parameters.h"
#include "output/save_image.h"

#include "codecs/small_formats_support.h"
#include "support/external_tool.h"
#include "support/temporary_folder.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace test;

// What a picture looks like after a trip through a format.
enum class Expect {
    Same,          // every pixel as it was, transparency laid over white
    SameWithAlpha, // every pixel as it was, transparency included
    Bilevel,       // black and white by threshold
    Grey,          // grey levels
    // The round-trip test checks these two only by size and colour count, never through Expected,
    // because the exact colours depend on the palette reduction.
    AtMost16,      // a reduced palette
    AtMost256,
};

// Maps an expectation to the picture a read-back should equal. Same, AtMost16 and AtMost256 all
// fall to the default branch and get Opaque(picture).
QImage Expected(const QImage &picture, Expect expect)
{
    switch (expect) {
    case Expect::SameWithAlpha:
        return picture;
    case Expect::Bilevel:
        // No dithering, so each output pixel depends only on its own input pixel, and the
        // comparison can use tolerance 0.
        return ToBilevel(picture, Dithering::None);
    case Expect::Grey:
        // The picture is made opaque before converting to grey, so transparent pixels contribute
        // their flattened colour rather than their raw RGB.
        return Opaque(picture).convertToFormat(QImage::Format_Grayscale8);
    default:
        return Opaque(picture);
    }
}

// Runs a program with these arguments; its standard output, nothing when it fails.
std::optional<std::string> RunProgram(const std::vector<std::string> &arguments)
{
    // Joins the arguments into the single command string RunTool takes. Each argument goes through
    // Quoted and is followed by one space.
    std::string command;
    for (const std::string &argument : arguments)
        command += Quoted(argument) + " ";
    return RunTool(command);
}

// The picture in the file as ImageMagick decodes it (frame `frame`); a null picture when it
// cannot.
QImage DecodedByImageMagick(const fs::path &file, int frame = 0)
{
    // ImageMagick's "name[n]" syntax selects frame n, so frame 3 of pages.dcx becomes
    // "pages.dcx[3]", the fourth page.
    const std::string name = file.string() + "[" + std::to_string(frame) + "]";
    // ImageMagick keeps the corner a Targa file starts from as orientation metadata instead of
    // placing the rows by it; -auto-orient places them.
    const std::optional<std::string> size = RunProgram({"convert", name, "-auto-orient", "-format", "%w %h", "info:"});
    // "-depth 8 rgba:-" writes raw RGBA samples of one byte each, four bytes per pixel, row after
    // row, to standard output. That stream carries no dimensions, so the size comes from the
    // separate run above.
    const std::optional<std::string> raw = RunProgram({"convert", name, "-auto-orient", "-depth", "8", "rgba:-"});
    // These stay 0 when the size text cannot be parsed, and the check below rejects a zero side.
    int width = 0;
    int height = 0;
    if (size)
        std::istringstream(*size) >> width >> height;
    // The raw stream must hold exactly width × height × 4 bytes; a 61 × 37 picture needs 9028. A
    // failed run, an unparsed size or a length mismatch all give a null QImage, which callers
    // assert against. The width is cast to size_t first, so the product is not computed in int.
    if (!size || !raw || width <= 0 || height <= 0 || raw->size() != static_cast<std::size_t>(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    // p walks the bytes in R, G, B, A order and moves four bytes per pixel.
    const auto *p = reinterpret_cast<const std::uint8_t *>(raw->data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4)
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
    return image;
}

// Runs identify with a format string such as "%m" (the format's name), "%C" or "%w x %h". A failed
// run gives an empty string, which then fails the caller's comparison. For multi-frame files
// identify repeats the format once per frame.
std::string Identify(const fs::path &file, const std::string &format)
{
    return RunProgram({"identify", "-format", format, file.string()}).value_or("");
}

// Both tools are required: identify for metadata and convert for pixels and for writing files.
bool HaveImageMagick() { return HasTool("identify") && HasTool("convert"); }

// Picks the codec by the file's extension, not by its content, and reads page `page`; the
// resolution is read and discarded. When no codec matches, it returns an error result, so the
// caller's Ok assertion reports it instead of dereferencing null.
CodecResult ReadBack(const fs::path &file, QImage &image, int page = 0)
{
    const ImageCodec *codec = FindCodecByExtension(file.extension().string());
    if (!codec)
        return CodecResult{CodecError{file.string(), std::nullopt, "no codec"}};
    ImageResolution resolution;
    return codec->Read(file, page, image, resolution);
}

// One round-trip case. parameters edits a default-constructed WriteParameters, picture makes the
// source, and expect says how the read-back is judged.
struct RoundTrip {
    const char *name;
    const char *extension;
    std::function<void(WriteParameters &)> parameters;
    std::function<QImage()> picture;
    Expect expect;
    // When null, the format-name check is skipped, but ImageMagick must still decode the file.
    const char *magickFormat; // what ImageMagick calls the file it reads
    // Whether ImageMagick's pixels are the ones to compare. The ImageMagick of Debian 12 reads a
    // one-bit PCX plane with 1 as black, where the format's writers and other readers mean white.
    bool magickPixels = true;
};

// One-line setters used as the parameters member of a case; each changes one field of a default
// WriteParameters.
void Rle(WriteParameters &p) { p.bmpCompression = BmpCompression::Rle; }
void Os2(WriteParameters &p) { p.bmpVariant = BmpVariant::Os2; }
void Stored(WriteParameters &p) { p.pcxCompression = PcxCompression::None; }
void Sixteen(WriteParameters &p) { p.colourDepth = ColourDepth::Palette16; }
void TwoLevels(WriteParameters &p) { p.colourDepth = ColourDepth::Bilevel; }
void Defaults(WriteParameters &) {}

// The name becomes the file stem and the extension picks the codec. DrawingPicture(700, 5) paints
// its last row green for x < 697, a run of 697 pixels followed by 3 yellow ones. "bmp rle photo"
// expects AtMost256 because RLE8 stores 8-bit palette indices, so a photo of thousands of colours
// must be reduced. "bmp alpha" expects Same, with alpha flattened, while the Targa and icon alpha
// cases keep it.
const RoundTrip RoundTrips[] = {
    {"bmp drawing", "bmp", Defaults, [] { return DrawingPicture(); }, Expect::Same, "BMP3"},
    {"bmp photo", "bmp", Defaults, [] { return PhotoPicture(); }, Expect::Same, "BMP3"},
    {"bmp grey", "bmp", Defaults, GreyPicture, Expect::Same, "BMP3"},
    {"bmp mono", "bmp", Defaults, MonoPicture, Expect::Same, "BMP3"},
    {"bmp alpha", "bmp", Defaults, [] { return AlphaPicture(); }, Expect::Same, "BMP3"},
    {"bmp rle drawing", "bmp", Rle, [] { return DrawingPicture(); }, Expect::Same, "BMP3"},
    {"bmp rle long runs", "bmp", Rle, [] { return DrawingPicture(700, 5); }, Expect::Same, "BMP3"},
    {"bmp rle photo", "bmp", Rle, [] { return PhotoPicture(); }, Expect::AtMost256, "BMP3"},
    {"bmp os2 drawing", "bmp", Os2, [] { return DrawingPicture(); }, Expect::Same, "BMP2"},
    {"bmp os2 photo", "bmp", Os2, [] { return PhotoPicture(); }, Expect::Same, "BMP2"},
    {"bmp 16 colours", "bmp", Sixteen, [] { return PhotoPicture(); }, Expect::AtMost16, "BMP3"},
    {"bmp bilevel", "bmp", TwoLevels, [] { return PhotoPicture(); }, Expect::Bilevel, "BMP3"},
    {"dib drawing", "dib", Defaults, [] { return DrawingPicture(); }, Expect::Same, nullptr},
    {"pcx drawing", "pcx", Defaults, [] { return DrawingPicture(); }, Expect::Same, "PCX"},
    {"pcx photo", "pcx", Defaults, [] { return PhotoPicture(); }, Expect::Same, "PCX"},
    {"pcx grey", "pcx", Defaults, GreyPicture, Expect::Same, "PCX"},
    {"pcx mono", "pcx", Defaults, MonoPicture, Expect::Same, "PCX"},
    {"pcx long runs", "pcx", Defaults, [] { return DrawingPicture(300, 4); }, Expect::Same, "PCX"},
    {"pcx stored drawing", "pcx", Stored, [] { return DrawingPicture(); }, Expect::Same, "PCX"},
    {"pcx stored photo", "pcx", Stored, [] { return PhotoPicture(); }, Expect::Same, "PCX"},
    {"pcx bilevel", "pcx", TwoLevels, [] { return PhotoPicture(); }, Expect::Bilevel, "PCX", false},
    {"dcx photo", "dcx", Defaults, [] { return PhotoPicture(); }, Expect::Same, "DCX"},
    {"tga drawing", "tga", Defaults, [] { return DrawingPicture(); }, Expect::Same, "TGA"},
    {"tga photo", "tga", Defaults, [] { return PhotoPicture(); }, Expect::Same, "TGA"},
    {"tga grey", "tga", Defaults, GreyPicture, Expect::Same, "TGA"},
    {"tga mono", "tga", Defaults, MonoPicture, Expect::Same, "TGA"},
    {"tga alpha", "tga", Defaults, [] { return AlphaPicture(); }, Expect::SameWithAlpha, "TGA"},
    {"tga long runs", "tga", Defaults, [] { return DrawingPicture(400, 3); }, Expect::Same, "TGA"},
    {"vst photo", "vst", Defaults, [] { return PhotoPicture(); }, Expect::Same, nullptr},
    {"pbm photo", "pbm", Defaults, [] { return PhotoPicture(); }, Expect::Bilevel, "PBM"},
    {"pbm mono", "pbm", Defaults, MonoPicture, Expect::Same, "PBM"},
    {"pgm photo", "pgm", Defaults, [] { return PhotoPicture(); }, Expect::Grey, "PGM"},
    {"pgm grey", "pgm", Defaults, GreyPicture, Expect::Same, "PGM"},
    {"ppm photo", "ppm", Defaults, [] { return PhotoPicture(); }, Expect::Same, "PPM"},
    {"ppm mono", "ppm", Defaults, MonoPicture, Expect::Same, "PPM"},
    {"pxm mono", "pxm", Defaults, MonoPicture, Expect::Same, "PBM"},
    {"pxm grey", "pxm", Defaults, GreyPicture, Expect::Same, "PGM"},
    {"pxm drawing", "pxm", Defaults, [] { return DrawingPicture(); }, Expect::Same, "PPM"},
    {"pxm bilevel", "pxm", TwoLevels, [] { return PhotoPicture(); }, Expect::Bilevel, "PBM"},
    {"wbmp mono", "wbmp", Defaults, MonoPicture, Expect::Same, "WBMP"},
    {"wbmp drawing", "wbmp", Defaults, [] { return DrawingPicture(); }, Expect::Bilevel, "WBMP"},
    {"ico drawing", "ico", Defaults, [] { return DrawingPicture(); }, Expect::Same, "ICO"},
    {"ico photo", "ico", Defaults, [] { return PhotoPicture(); }, Expect::Same, "ICO"},
    {"ico mono", "ico", Defaults, MonoPicture, Expect::Same, "ICO"},
    {"ico alpha", "ico", Defaults, [] { return AlphaPicture(); }, Expect::SameWithAlpha, "ICO"},
    {"ico 256 png", "ico", Defaults, [] { return AlphaPicture(256, 100); }, Expect::SameWithAlpha, nullptr},
    {"cur alpha", "cur", Defaults, [] { return AlphaPicture(); }, Expect::SameWithAlpha, "CUR"},
};

// Writes every case through the save path and reads it back with our reader.
TEST(SmallFormats, RoundTripsThroughOurReader)
{
    TemporaryFolder folder;
    for (const RoundTrip &c : RoundTrips) {
        // Labels every failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        const QImage picture = c.picture();
        WriteParameters parameters;
        c.parameters(parameters);
        const fs::path file = folder.Path() / (std::string(c.name) + "." + c.extension);
        // An ASSERT inside the loop ends the whole test at the first failing case, so later cases
        // are not run.
        ASSERT_TRUE(SaveImageFile(picture, {}, file, parameters).Ok());
        QImage back;
        const CodecResult read = ReadBack(file, back);
        ASSERT_TRUE(read.Ok()) << read.Message();
        // For reduced palettes only size and colour counts are checked: at most 16 or 256 distinct
        // colours, and at least 9.
        if (c.expect == Expect::AtMost16 || c.expect == Expect::AtMost256) {
            EXPECT_EQ(back.size(), picture.size());
            EXPECT_LE(ColourCount(back), c.expect == Expect::AtMost16 ? 16 : 256);
            EXPECT_GT(ColourCount(back), 8) << "the reduction kept too few colours";
        } else {
            // FirstDifference returns an empty string when the pictures agree, so a mismatch
            // prints the first differing pixel as the failure value.
            EXPECT_EQ(FirstDifference(back, Expected(picture, c.expect)), "");
        }
    }
}

// ImageMagick reads every file we write as the format it is, with the pixels we read.
TEST(SmallFormats, ImageMagickReadsWhatWeWrite)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (identify, convert) is not installed";
    TemporaryFolder folder;
    for (const RoundTrip &c : RoundTrips) {
        SCOPED_TRACE(c.name);
        const QImage picture = c.picture();
        WriteParameters parameters;
        c.parameters(parameters);
        const fs::path file = folder.Path() / (std::string(c.name) + "." + c.extension);
        ASSERT_TRUE(SaveImageFile(picture, {}, file, parameters).Ok());
        // The null entries are dib, vst and "ico 256 png". The table pairs the OS/2 BMP variant
        // with "BMP2" and the other BMP cases with "BMP3".
        if (c.magickFormat) {
            EXPECT_EQ(Identify(file, "%m"), c.magickFormat);
        }
        const QImage theirs = DecodedByImageMagick(file);
        ASSERT_FALSE(theirs.isNull()) << "ImageMagick cannot read " << file;
        QImage ours;
        ASSERT_TRUE(ReadBack(file, ours).Ok());
        // The comparison is between ImageMagick's decoding and ours, not against the source, so it
        // also holds for the lossy 16-colour and bilevel cases.
        if (c.magickPixels)
            EXPECT_EQ(FirstDifference(theirs, ours), "");
        else
            EXPECT_EQ(theirs.size(), ours.size());
    }
}

// The writing parameters of each format end up in the file, as an independent reader sees it.
TEST(SmallFormats, WritingParametersReachTheFile)
{
    TemporaryFolder folder;
    const fs::path dir = folder.Path();
    // Checked once here; the ImageMagick assertions in this test are added only when it is
    // present.
    const bool magick = HaveImageMagick();
    // Uses EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a lambda
    // that returns a value. The path is returned even when saving fails.
    auto save = [&](const QImage &picture, const std::string &name, const WriteParameters &p) {
        const fs::path file = dir / name;
        EXPECT_TRUE(SaveImageFile(picture, {}, file, p).Ok()) << name;
        return file;
    };
    // Little-endian readers: bytes 0x18 0x00 give 24. u32 joins two u16 halves, low half first.
    auto u16 = [](const Bytes &b, std::size_t at) { return b[at] | b[at + 1] << 8; };
    auto u32 = [&](const Bytes &b, std::size_t at) { return std::uint32_t(u16(b, at) | u16(b, at + 2) << 16); };

    // BMP: compression, header variant, depth and resolution.
    WriteParameters rle;
    rle.bmpCompression = BmpCompression::Rle;
    const fs::path rleFile = save(DrawingPicture(), "rle.bmp", rle);
    Bytes b = ReadBytes(rleFile);
    // Offset 30 is the compression field: 14 bytes of file header, then 16 bytes into the info
    // header.
    EXPECT_EQ(u32(b, 30), 1u) << "BI_RLE8";
    // Offset 28 is the bits-per-pixel field, which must be 8 for RLE8.
    EXPECT_EQ(u16(b, 28), 8);
    if (magick) {
        EXPECT_EQ(Identify(rleFile, "%C"), "RLE");
    }
    WriteParameters os2;
    os2.bmpVariant = BmpVariant::Os2;
    os2.bmpCompression = BmpCompression::Rle; // the core header has no compression
    b = ReadBytes(save(PhotoPicture(), "os2.bmp", os2));
    // Offset 14 holds the header size, 12 for the OS/2 core header. That header's width and height
    // are 16-bit, so the bit count sits at 14 + 4 + 2 + 2 + 2 = 24.
    EXPECT_EQ(u32(b, 14), 12u);
    EXPECT_EQ(u16(b, 24), 24);
    WriteParameters sixteen;
    sixteen.colourDepth = ColourDepth::Palette16;
    b = ReadBytes(save(PhotoPicture(), "sixteen.bmp", sixteen));
    // 16 colours need 4 bits per pixel (2^4 = 16).
    EXPECT_EQ(u16(b, 28), 4);
    WriteParameters bilevel;
    bilevel.colourDepth = ColourDepth::Bilevel;
    b = ReadBytes(save(PhotoPicture(), "bilevel.bmp", bilevel));
    EXPECT_EQ(u16(b, 28), 1);
    b = ReadBytes(save(DrawingPicture(), "drawing.bmp", {}));
    // DrawingPicture uses six colours (white, red, black, blue, green and yellow), so its exact
    // palette fits in 4 bits.
    EXPECT_EQ(u16(b, 28), 4) << "a drawing of a few colours keeps an exact palette";
    {
        const fs::path file = dir / "dpi.bmp";
        // The second argument is the resolution, 300 dots per inch across and 150 down.
        ASSERT_TRUE(SaveImageFile(DrawingPicture(), {300, 150}, file, {}).Ok());
        const std::optional<ImageInfo> info = FindCodecByExtension("bmp")->Probe(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->resolution, (ImageResolution{300, 150}));
        if (magick) {
            double x = 0, y = 0;
            std::string unit;
            std::istringstream(Identify(file, "%x %y %U")) >> x >> y >> unit;
            // BMP stores pixels per metre: 300 dpi becomes 11811, which ImageMagick reports as
            // 118.11 per centimetre. Multiplied by 2.54 that is 299.9994, well inside 0.05.
            EXPECT_NEAR(x * 2.54, 300, 0.05); // whole pixels per metre
            EXPECT_NEAR(y * 2.54, 150, 0.05);
            EXPECT_EQ(unit, "PixelsPerCentimeter");
        }
    }

    // PCX: stored or run-length encoded.
    WriteParameters stored;
    stored.pcxCompression = PcxCompression::None;
    // Byte 2 of a PCX header is the encoding: 0 for stored, 1 for run-length.
    EXPECT_EQ(ReadBytes(save(PhotoPicture(), "stored.pcx", stored))[2], 0);
    EXPECT_EQ(ReadBytes(save(PhotoPicture(), "rle.pcx", {}))[2], 1);
    const Bytes storedBytes = ReadBytes(dir / "stored.pcx");
    // A 128-byte header, then 3 × 54 × 41 = 6642 bytes of pixels, 6770 in all, with nothing after
    // the pixels.
    EXPECT_EQ(storedBytes.size(), 128u + 3 * 54 * 41) << "three planes of 54 bytes (53 pixels, even) per line";

    // Targa: the description is the identification text; any-maps carry it as comments.
    WriteParameters described;
    // Fills in the format's default parameters for a file named like a Targa file; the test needs
    // a non-empty description from it.
    PrepareFormatParameters(described, "x.tga");
    ASSERT_FALSE(described.description.empty());
    const fs::path tga = save(DrawingPicture(), "described.tga", described);
    b = ReadBytes(tga);
    // Byte 0 of a Targa header is the length of the identification field, so the whole description
    // must fit in it.
    ASSERT_EQ(b[0], described.description.size());
    // The identification text starts right after the fixed 18-byte header.
    EXPECT_EQ(std::string(b.begin() + 18, b.begin() + 18 + b[0]), described.description);
    // A Targa 2.0 footer ends with an 18-byte signature that includes its terminating NUL. The
    // explicit length keeps that NUL inside the std::string.
    const std::string tail(b.end() - 18, b.end());
    EXPECT_EQ(tail, std::string("TRUEVISION-XFILE.\0", 18));
    described.description += "\nsecond line";
    const fs::path ppm = dir / "described.ppm";
    // Calls the PPM codec directly, with the parameters prepared for Targa plus a second line.
    ASSERT_TRUE(FindCodecByExtension("ppm")->Write(DrawingPicture(), {}, ppm, described).Ok());
    b = ReadBytes(ppm);
    const std::string head(b.begin(), b.begin() + 80);
    // rfind(..., 0) == 0 is the starts-with idiom: the header must begin with the magic and a
    // comment line.
    EXPECT_EQ(head.rfind("P6\n# Corvane", 0), 0u) << head;
    // The second description line becomes its own "# " comment, followed by 61 37
    // (DrawingPicture's default size) and the maximum value 255.
    EXPECT_NE(head.find("\n# second line\n61 37\n255\n"), std::string::npos) << head;
    if (magick) {
        // %c is the comment ImageMagick read from the file.
        EXPECT_NE(Identify(ppm, "%c").find("second line"), std::string::npos);
    }

    // The any-map family member by the picture's pixel format.
    EXPECT_EQ(ReadBytes(save(MonoPicture(), "mono.pxm", {}))[1], '4');
    EXPECT_EQ(ReadBytes(save(GreyPicture(), "grey.pxm", {}))[1], '5');
    EXPECT_EQ(ReadBytes(save(PhotoPicture(), "photo.pxm", {}))[1], '6');
    EXPECT_EQ(ReadBytes(save(PhotoPicture(), "photo.pnm", {}))[1], '6');
    EXPECT_EQ(ReadBytes(save(PhotoPicture(), "photo.pbm", {}))[1], '4');
}

// The committed fixtures, made by ImageMagick (tools/make_codec_fixtures.sh): each file beside
// the PNG of the pixels ImageMagick decodes from it. These run without ImageMagick installed.
TEST(SmallFormats, ReadsTheFixturesOfAnIndependentWriter)
{
    // CORVANE_FIXTURES_DIR is a compile-time definition that points at the committed fixtures.
    const fs::path root = fs::path(CORVANE_FIXTURES_DIR) / "codecs";
    int count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const fs::path file = entry.path();
        // The expected PNGs are answers, not inputs; every other regular file is read as a
        // fixture.
        if (!entry.is_regular_file() || file.extension() == ".png")
            continue;
        SCOPED_TRACE(file.string());
        ++count;
        // The stem keeps the directory and drops the extension, so dir/name.bmp is compared with
        // dir/name.expected.png.
        const std::string stem = (file.parent_path() / file.stem()).string();
        QImage ours;
        const CodecResult read = ReadBack(file, ours);
        ASSERT_TRUE(read.Ok()) << read.Message();
        const QImage expected(QString::fromStdString(stem + ".expected.png"));
        ASSERT_FALSE(expected.isNull());
        // 16-bit samples come down to 8 bits with ImageMagick's rounding or ours.
        EXPECT_EQ(FirstDifference(ours, expected, stem.find("16") != std::string::npos ? 1 : 0), "");
        // A second expected PNG means the fixture has a second page, read as page index 1.
        if (fs::exists(stem + ".page2.expected.png")) {
            QImage second;
            ASSERT_TRUE(ReadBack(file, second, 1).Ok());
            EXPECT_EQ(FirstDifference(second, QImage(QString::fromStdString(stem + ".page2.expected.png"))), "");
        }
    }
    // Guards against a wrong root or an emptied folder passing with no fixtures read.
    EXPECT_GE(count, 30);
}

// Files made by an independent writer: ImageMagick turns a PNG of ours into each variant, and
// our reader must see the pixels ImageMagick sees.
TEST(SmallFormats, ReadsWhatImageMagickWrites)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (identify, convert) is not installed";
    TemporaryFolder folder;
    const fs::path photo = folder.Path() / "photo.png";
    const fs::path drawing = folder.Path() / "drawing.png";
    const fs::path alpha = folder.Path() / "alpha.png";
    // Sizes unlike the defaults. A 37-pixel row of 24 bits is 111 bytes, so a BMP pads each row to
    // 112.
    ASSERT_TRUE(PhotoPicture(37, 23).save(QString::fromStdString(photo.string())));
    ASSERT_TRUE(DrawingPicture(70, 19).save(QString::fromStdString(drawing.string())));
    ASSERT_TRUE(AlphaPicture(29, 17).save(QString::fromStdString(alpha.string())));
    const struct {
        const char *name;
        const fs::path *source;
        std::vector<std::string> options; // the output name is appended
        const char *output;
        // Samples of 16 bits come down to 8 with one rounding or another: ours rounds to the
        // nearest, ImageMagick's may land one below.
        int tolerance = 0;
    } cases[] = {
        {"bmp 24 bits", &photo, {}, "BMP3:24.bmp"},
        {"bmp 8-bit palette", &drawing, {"-type", "Palette"}, "BMP3:8.bmp"},
        {"bmp 4-bit palette", &photo, {"-colors", "16", "-type", "Palette"}, "BMP3:4.bmp"},
        {"bmp 1 bit", &photo, {"-type", "Bilevel"}, "BMP3:1.bmp"},
        {"bmp rle8", &drawing, {"-type", "Palette", "-compress", "RLE"}, "BMP3:rle8.bmp"},
        {"bmp rle8 photo", &photo, {"-type", "Palette", "-compress", "RLE"}, "BMP3:rle8photo.bmp"},
        {"bmp os/2 core header", &photo, {}, "BMP2:os2.bmp"},
        {"bmp 16 bits 565", &photo, {"-define", "bmp:subtype=RGB565"}, "BMP:565.bmp"},
        {"bmp 16 bits 555", &photo, {"-define", "bmp:subtype=RGB555"}, "BMP:555.bmp"},
        {"bmp 32 bits alpha", &alpha, {}, "BMP:alpha.bmp"},
        {"pcx 24 bits", &photo, {}, "PCX:24.pcx"},
        {"pcx palette", &drawing, {"-type", "Palette"}, "PCX:8.pcx"},
        {"pcx stored", &photo, {"-compress", "None"}, "PCX:stored.pcx"},
        {"tga true colour", &photo, {}, "TGA:24.tga"},
        {"tga rle", &drawing, {"-compress", "RLE"}, "TGA:rle.tga"},
        {"tga colour map", &drawing, {"-type", "Palette"}, "TGA:map.tga"},
        {"tga grey", &photo, {"-type", "Grayscale"}, "TGA:grey.tga"},
        {"tga alpha", &alpha, {}, "TGA:alpha.tga"},
        {"tga alpha rle", &alpha, {"-compress", "RLE"}, "TGA:alpharle.tga"},
        {"plain pbm", &drawing, {"-compress", "None"}, "PBM:p1.pbm"},
        {"plain pgm", &photo, {"-compress", "None"}, "PGM:p2.pgm"},
        {"plain ppm", &photo, {"-compress", "None"}, "PPM:p3.ppm"},
        {"raw pbm", &drawing, {}, "PBM:p4.pbm"},
        {"raw pgm", &photo, {}, "PGM:p5.pgm"},
        {"raw ppm", &photo, {}, "PPM:p6.ppm"},
        {"16-bit pgm", &photo, {"-depth", "16"}, "PGM:p5w.pgm", 1},
        {"16-bit ppm", &photo, {"-depth", "16"}, "PPM:p6w.ppm", 1},
        {"plain 16-bit ppm", &photo, {"-depth", "16", "-compress", "None"}, "PPM:p3w.ppm", 1},
        {"wbmp", &drawing, {}, "WBMP:w.wbmp"},
        {"icon", &alpha, {}, "ICO:small.ico"},
        {"icon 256 png", &photo, {"-resize", "256x256!"}, "ICO:png.ico"},
        {"dcx", &photo, {}, "DCX:one.dcx"},
    };
    // Each case writes a file with convert, then decodes it with both ImageMagick and our reader.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = {"convert", c.source->string()};
        command.insert(command.end(), c.options.begin(), c.options.end());
        const std::string output = c.output;
        // "BMP3:24.bmp" splits into the prefix "BMP3:", colon included, and the name "24.bmp". The
        // prefix forces ImageMagick's encoder whatever the extension. Without a colon, find gives
        // npos, npos + 1 wraps to 0, and the prefix is empty.
        const std::string format = output.substr(0, output.find(':') + 1);
        const fs::path file = folder.Path() / output.substr(format.size());
        command.push_back(format + file.string());
        ASSERT_TRUE(RunProgram(command)) << "ImageMagick could not write " << file;
        const QImage theirs = DecodedByImageMagick(file);
        ASSERT_FALSE(theirs.isNull());
        QImage ours;
        const CodecResult read = ReadBack(file, ours);
        ASSERT_TRUE(read.Ok()) << read.Message();
        // Our pixels are compared with ImageMagick's decoding of its own file, not with the source
        // PNG.
        EXPECT_EQ(FirstDifference(ours, theirs, c.tolerance), "");
    }
}

// Layouts no common writer makes, built byte by byte: RLE4 with a move and a stretch stored
// as it is, rows stored top-down, and the OS/2 2.x header.
TEST(SmallFormats, BmpLayoutsBuiltByHand)
{
    // The four palette entries; each digit in the picture rows below indexes this array.
    const QRgb palette[] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    // Builds a BMP: a 14-byte file header, an info header of headerSize bytes, the four-entry
    // palette, and the given pixel bytes.
    auto bmp = [&](std::uint32_t headerSize, int width, int height, int bits, int compression, const Bytes &pixels) {
        // "BM", then file size and reserved fields left as zero, before the pixel offset.
        Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(std::uint8_t(v >> 8 * i));
        };
        auto u16 = [&](unsigned v) {
            b.push_back(std::uint8_t(v));
            b.push_back(std::uint8_t(v >> 8));
        };
        // The pixel data starts after the file header, the info header and 4 palette entries of 4
        // bytes each; for a 40-byte header that is 70.
        const std::uint32_t pixelsAt = 14 + headerSize + 4 * 4;
        u32(pixelsAt);
        u32(headerSize);
        // A height cast from a negative number, such as -2 below, marks rows stored top-down.
        u32(std::uint32_t(width));
        u32(std::uint32_t(height));
        u16(1);
        u16(bits);
        u32(std::uint32_t(compression));
        u32(std::uint32_t(pixels.size()));
        u32(2835); // 72 dpi
        u32(2835);
        u32(4);
        u32(0);
        // The fields written so far fill exactly 40 bytes, so a 40-byte header needs no padding. A
        // 64-byte OS/2 2.x header gets its extra 24 bytes as zeros.
        b.resize(14 + headerSize, 0);
        for (QRgb c : palette) {
            // Palette entries are stored blue, green, red, then a zero byte.
            b.insert(b.end(), {std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c)), 0});
        }
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    };
    auto picture = [&](const std::vector<std::string> &rows) {
        // Rows are given top to bottom, and each character is a digit indexing the palette.
        QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, palette[rows[y][x] - '0']);
        return image;
    };
    struct Case {
        const char *name;
        Bytes file;
        QImage expected;
    } cases[] = {
        // Bottom row first: a run of five pixels alternating 1 and 2, end of row; a move of 2
        // right and 0 up, three pixels 3, 0, 1 stored as they are (padded), end of picture.
        {"rle4", bmp(40, 6, 2, 4, 2, {5, 0x12, 0, 0, 0, 2, 2, 0, 0, 3, 0x30, 0x10, 0, 1}),
         picture({"003010", "121210"})},
        {"top-down 8 bits", bmp(40, 3, static_cast<std::uint32_t>(-2), 8, 0, {1, 2, 3, 0, 3, 2, 1, 0}),
         picture({"123", "321"})},
        {"os/2 2.x header", bmp(64, 3, 2, 8, 0, {1, 2, 3, 0, 3, 2, 1, 0}), picture({"321", "123"})},
        {"rle8 run past the row end is cut", bmp(40, 3, 1, 8, 1, {5, 2, 0, 1}), picture({"222"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        ImageResolution resolution;
        const CodecResult result = DecodeBmp(c.file, image, resolution);
        ASSERT_TRUE(result.Ok()) << result.Message();
        EXPECT_EQ(FirstDifference(image, c.expected), "");
        // Every case stores 2835 pixels per metre, which is 72.009 dots per inch, and the reader
        // must report 72.
        EXPECT_EQ(resolution, (ImageResolution{72, 72}));
    }
}

TEST(Dcx, EveryPageIsReadAndEachPictureAddsAPage)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "pages.dcx";
    const DcxCodec dcx;
    const QImage pages[] = {DrawingPicture(), PhotoPicture(), MonoPicture()};
    // The file does not exist yet; the first append creates it.
    ASSERT_TRUE(dcx.AppendPage(pages[0], {}, file, {}).Ok()) << "a missing file is made";
    ASSERT_TRUE(dcx.AppendPage(pages[1], {}, file, {}).Ok());
    // SaveImageFile in AppendPage mode must also add a page, making three.
    ASSERT_TRUE(SaveImageFile(pages[2], {}, file, {}, SaveMode::AppendPage).Ok());
    const std::optional<ImageInfo> info = dcx.Probe(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pageCount, 3);
    // Probe reports the width of the first page.
    EXPECT_EQ(info->width, pages[0].width());
    for (int i = 0; i < 3; ++i) {
        QImage page;
        ImageResolution resolution;
        ASSERT_TRUE(dcx.Read(file, i, page, resolution).Ok()) << "page " << i;
        EXPECT_EQ(FirstDifference(page, pages[i]), "") << "page " << i;
    }
    QImage none;
    ImageResolution resolution;
    // Index 3 asks for a fourth page; the message counts pages from 1.
    const CodecResult missing = dcx.Read(file, 3, none, resolution);
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.Message().find("no page 4"), std::string::npos) << missing.Message();

    // Writing anew makes one page again.
    ASSERT_TRUE(dcx.Write(pages[1], {}, file, {}).Ok());
    EXPECT_EQ(dcx.Probe(file)->pageCount, 1);

    // Adding to a file that is not a DCX file fails and leaves it as it was.
    const fs::path other = folder.Path() / "other.dcx";
    // Five bytes that are not a DCX file.
    WriteBytes(other, {1, 2, 3, 4, 5});
    EXPECT_FALSE(dcx.AppendPage(pages[0], {}, other, {}).Ok());
    EXPECT_EQ(ReadBytes(other), (Bytes{1, 2, 3, 4, 5}));

    if (HaveImageMagick()) {
        // Adds three pages to the one-page file written above, making four.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(dcx.AppendPage(pages[i], {}, file, {}).Ok());
        // identify prints "%n\n" once per frame, so the output starts with "4\n".
        EXPECT_EQ(Identify(file, "%n\n").substr(0, 2), "4\n");
        // Frame 3 is the last page appended, which is pages[2].
        EXPECT_EQ(FirstDifference(DecodedByImageMagick(file, 3), pages[2]), "");
    }
}

TEST(Icons, LargerPicturesAreScaledToFitWithTheirProportions)
{
    const struct {
        QSize picture;
        QSize stored;
    } cases[] = {
        {{1000, 500}, {256, 128}}, {{300, 300}, {256, 256}}, {{40, 900}, {11, 256}},
        {{256, 256}, {256, 256}},  {{48, 16}, {48, 16}},     {{5000, 2}, {256, 1}},
    };
    TemporaryFolder folder;
    for (const auto &c : cases) {
        EXPECT_EQ(IconSizeFor(c.picture), c.stored);
        QImage picture(c.picture, QImage::Format_RGB888);
        picture.fill(qRgb(10, 200, 30));
        // The same file name is reused and overwritten for every case.
        const fs::path file = folder.Path() / "scaled.ico";
        ASSERT_TRUE(SaveImageFile(picture, {}, file, {}).Ok());
        QImage back;
        ASSERT_TRUE(ReadBack(file, back).Ok());
        EXPECT_EQ(back.size(), c.stored);
        // The picture is a uniform fill, so the centre pixel must keep the colour after scaling.
        EXPECT_EQ(back.pixel(back.width() / 2, back.height() / 2), qRgb(10, 200, 30));
        // A side of 256 is stored as PNG, as the format wants it.
        const Bytes bytes = ReadBytes(file);
        // A 6-byte header and one 16-byte directory entry put the first image at byte 22. A PNG
        // signature starts with 0x89 'P'.
        const bool png = bytes.size() > 30 && bytes[22] == 0x89 && bytes[23] == 'P';
        EXPECT_EQ(png, c.stored.width() == 256 || c.stored.height() == 256);
        if (HaveImageMagick()) {
            EXPECT_EQ(Identify(file, "%w x %h"),
                      std::to_string(c.stored.width()) + " x " + std::to_string(c.stored.height()));
        }
    }
}

TEST(Icons, TheLargestPictureIsRead)
{
    // Three entries, made by hand: 16 x 16 and 32 x 32 bitmaps and, between them, a 48 x 48
    // PNG. The directory's own size bytes lie (all zero); the entries' headers decide.
    auto entryOf = [](int side, QRgb colour, bool png) {
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(colour);
        Bytes icon = EncodeIcon(picture, IconKind::Icon, {});
        if (png) {
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            return Bytes(data.begin(), data.end());
        }
        return Bytes(icon.begin() + 22, icon.end());
    };
    const std::vector<Bytes> entries = {entryOf(16, qRgb(255, 0, 0), false), entryOf(48, qRgb(0, 255, 0), true),
                                        entryOf(32, qRgb(0, 0, 255), false)};
    // Reserved 0, type 1 (icon), 3 entries.
    Bytes file = {0, 0, 1, 0, 3, 0};
    // Image data starts after the 6-byte header and 3 entries of 16 bytes: 54.
    std::size_t offset = 6 + 16 * entries.size();
    for (const Bytes &e : entries) {
        // Width, height, colour count and reserved bytes are zero; then planes 1, 32 bits, the
        // data size and the offset. Only the two low bytes of each are set.
        const Bytes entry = {0, 0, 0, 0, 1, 0, 32, 0, Bytes::value_type(e.size()), Bytes::value_type(e.size() >> 8),
                             0, 0, Bytes::value_type(offset), Bytes::value_type(offset >> 8), 0, 0};
        file.insert(file.end(), entry.begin(), entry.end());
        offset += e.size();
    }
    for (const Bytes &e : entries)
        file.insert(file.end(), e.begin(), e.end());
    QImage image;
    ImageResolution resolution;
    ASSERT_TRUE(DecodeIcon(file, image, resolution).Ok());
    EXPECT_EQ(image.size(), QSize(48, 48));
    // Green is the 48 × 48 PNG, chosen although it sits between the other two entries.
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 255, 0));

    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick (convert) is not installed";
    TemporaryFolder folder;
    const fs::path png = folder.Path() / "photo.png";
    ASSERT_TRUE(PhotoPicture().save(QString::fromStdString(png.string())));
    const fs::path made = folder.Path() / "made.ico";
    // Asks convert for an icon with three sizes, listed as 16, 48 and 32.
    ASSERT_TRUE(RunProgram({"convert", png.string(), "-define", "icon:auto-resize=16,48,32", made.string()}));
    QImage back;
    ASSERT_TRUE(ReadBack(made, back).Ok());
    EXPECT_EQ(back.size(), QSize(48, 48));
    // Frame 1, the second of the sizes listed, is the picture our reader must return.
    EXPECT_EQ(FirstDifference(back, DecodedByImageMagick(made, 1)), "");
}

// Targa files and wireless bitmaps carry no signature, so their content tests only check that
// every header field is one the format allows; the first bytes of other formats must fail them.
TEST(SmallFormats, GuessedFormatsClaimNoOtherFormatsFiles)
{
    // Each header is padded with zeros to kSniffBytes, the prefix length content sniffing looks
    // at. A string_view built from a literal alone ends at the first NUL; the entries that give a
    // length keep bytes past it.
    auto bytes = [](std::string_view text) {
        Bytes b(text.begin(), text.end());
        b.resize(kSniffBytes, 0);
        return b;
    };
    const struct {
        const char *format;
        Bytes header;
    } others[] = {
        {"PNG", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR")},
        {"GIF", bytes("GIF89a\x10\0\x10\0")},
        {"JPEG", bytes("\xff\xd8\xff\xe0\0\x10JFIF")},
        {"TIFF", bytes("II*\0\x08\0\0\0")},
        {"TIFF", bytes("MM\0*\0\0\0\x08")},
        {"JPEG 2000", bytes(std::string_view("\0\0\0\x0cjP  \r\n\x87\n", 12))},
        {"JPEG 2000 code stream", bytes("\xff\x4f\xff\x51\0\x2f")},
        {"ICO", bytes(std::string_view("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0", 14))},
        {"CUR", bytes(std::string_view("\0\0\x02\0\x01\0\x10\x10\0\0\x01\0\x20\0", 14))},
        {"Camera RAW (CRW)", bytes("II\x1a\0\0\0HEAPCCDR")},
        {"Camera RAW (MRW)", bytes(std::string_view("\0MRM\0\0\0\x20", 8))},
        {"Camera RAW (RAF)", bytes("FUJIFILMCCD-RAW ")},
        {"Camera RAW (ORF)", bytes("IIRO\x08\0\0\0")},
        {"PDF", bytes("%PDF-1.4")},
        {"text", bytes("0\nSECTION\n2\nHEADER\n")},
    };
    for (const auto &other : others) {
        // FindCodecByContent may return null, shown as "nothing".
        const ImageCodec *found = FindCodecByContent(other.header);
        const std::string name = found ? std::string(found->Name()) : std::string("nothing");
        // Only Targa and WBMP must not claim these headers; any other codec may.
        EXPECT_NE(name, "TGA") << other.format;
        EXPECT_NE(name, "WBMP") << other.format;
    }
}

TEST(SmallFormats, EveryExtensionReadsAndWritesAndContentIsRecognised)
{
    // Includes the alias extensions, each of which must resolve to a codec that both reads and
    // writes.
    const char *extensions[] = {"bmp", "dib", "rle", "pcx", "dcx", "tga", "targa", "vda", "icb", "vst", "pix",
                                "pbm", "pgm", "ppm", "pxm", "pnm", "wbmp", "ico", "cur"};
    TemporaryFolder folder;
    for (const char *extension : extensions) {
        SCOPED_TRACE(extension);
        const ImageCodec *codec = FindCodecByExtension(extension);
        ASSERT_NE(codec, nullptr);
        EXPECT_TRUE(codec->Abilities().Has(CodecAbility::Read));
        EXPECT_TRUE(codec->Abilities().Has(CodecAbility::Write));
        const fs::path file = folder.Path() / (std::string("picture.") + extension);
        // The same 61 × 37 drawing is saved under every extension.
        ASSERT_TRUE(SaveImageFile(DrawingPicture(), {}, file, {}).Ok());
        // Named wrongly, the file is still read by what it holds.
        const fs::path renamed = folder.Path() / (std::string(extension) + ".png");
        // The names differ per extension, so copy_file never meets an existing target, which by
        // default is an error.
        fs::copy_file(file, renamed);
        const Bytes header = ReadBytes(renamed);
        const ImageCodec *reader =
            FindReaderFor(renamed, std::span<const std::uint8_t>(header).first(std::min(header.size(), kSniffBytes)));
        ASSERT_NE(reader, nullptr);
        QImage image;
        ImageResolution resolution;
        EXPECT_TRUE(reader->Read(renamed, 0, image, resolution).Ok()) << "read as " << reader->Name();
        EXPECT_EQ(image.size(), DrawingPicture().size());
        // Probe runs on the correctly named file and must report DrawingPicture's default size.
        const std::optional<ImageInfo> info = codec->Probe(file);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, 61);
        EXPECT_EQ(info->height, 37);
    }
}

} // namespace
} // namespace corvane
