// Malformed and hostile files for the small formats, one table: each gives a clear error or
// a picture of the size it claims, never a crash, a hang or an allocation the file cannot
// justify. Files that fuzzing found live in tests/fixtures/hostile/ and have rows here too.

#include "codecs/codec_registry.h"
#include "codecs/write_parameters.h"

#include "codecs/small_formats_support.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Little-endian fields, big-endian where a format wants them, and text.
class Builder {
public:
    // Only the low byte of v is kept, so U8(300) would append 44; callers rely on this when they
    // pass wider values such as the palette levels.
    Builder &U8(unsigned v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Little-endian, low byte first: U16(0x1234) appends 0x34 then 0x12, and anything above 16
    // bits is dropped.
    Builder &U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
    // Two little-endian halves, low half first, so the four bytes run from least to most
    // significant.
    Builder &U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // Most significant byte first, the order PNG uses for its chunk lengths and IHDR fields.
    Builder &U32Be(std::uint32_t v) { return U8(v >> 24).U8(v >> 16 & 0xFF).U8(v >> 8 & 0xFF).U8(v & 0xFF); }
    Builder &Text(std::string_view t)
    {
        m_bytes.insert(m_bytes.end(), t.begin(), t.end());
        return *this;
    }
    Builder &Fill(std::size_t count, unsigned value)
    {
        m_bytes.insert(m_bytes.end(), count, static_cast<std::uint8_t>(value));
        return *this;
    }
    Builder &Append(const Bytes &b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    std::size_t size() const { return m_bytes.size(); }
    // Conversion returns a copy of the bytes, so a chained Builder expression can stand wherever a
    // Bytes argument is expected, as in most rows of Cases.
    operator Bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// A BMP file with a 40-byte header; `palette` entries of grey follow it.
Bytes Bmp(std::int32_t width, std::int32_t height, int bits, int compression, const Bytes &pixels,
          std::uint32_t coloursUsed = 0, int palette = 0, std::optional<std::uint32_t> pixelsAt = std::nullopt)
{
    Builder b;
    // The 14-byte file header keeps its size and reserved fields at 0. The pixel offset defaults
    // to just past the 40-byte info header and the palette; for example, palette 2 puts the pixels
    // at 14 + 40 + 8 = 62.
    b.Text("BM").U32(0).U32(0).U32(pixelsAt.value_or(14 + 40 + 4 * palette));
    // Width and height are stored as raw 32-bit patterns, so a negative height such as INT_MIN
    // keeps its sign bit in the file. One plane, then the depth.
    b.U32(40).U32(static_cast<std::uint32_t>(width)).U32(static_cast<std::uint32_t>(height)).U16(1).U16(bits);
    // Then the compression and the byte count of `pixels`, two zero resolution fields, the
    // colours-used field exactly as given (one row sets it to 0xFFFFFFFF), and zero important
    // colours.
    b.U32(compression).U32(pixels.size()).U32(0).U32(0).U32(coloursUsed).U32(0);
    // Entry i is the grey level i * 60 in blue, green and red, with a zero fourth byte, so two
    // entries give black and (60, 60, 60).
    for (int i = 0; i < palette; ++i)
        b.U8(i * 60).U8(i * 60).U8(i * 60).U8(0);
    return b.Append(pixels);
}

Bytes PcxHeader(int width, int height, int bits, int planes, int bytesPerLine, int encoding = 1)
{
    Builder b;
    // The window is stored as its last column and row, width - 1 and height - 1, in 16-bit fields.
    // A side of 65536 therefore still fits as 65535, while 65537 does not.
    b.U8(10).U8(5).U8(encoding).U8(bits).U16(0).U16(0).U16(width - 1).U16(height - 1).U16(72).U16(72);
    // 48 zero bytes of header palette, a zero byte, the planes, the bytes per line and three more
    // 16-bit fields, padded by 54 zeros so the header totals 128 bytes before any data.
    b.Fill(48, 0).U8(0).U8(planes).U16(bytesPerLine).U16(1).U16(0).U16(0).Fill(54, 0);
    return b;
}

Bytes Tga(int type, int width, int height, int bits, const Bytes &data, int mapLength = 0, int mapBits = 0)
{
    Builder b;
    // An 18-byte header with no ID field. The colour-map flag is set only when mapLength is
    // positive, and the map starts at entry 0.
    b.U8(0).U8(mapLength > 0 ? 1 : 0).U8(type).U16(0).U16(mapLength).U8(mapBits);
    // Origin (0, 0) and a zero descriptor byte follow the sides and depth.
    b.U16(0).U16(0).U16(width).U16(height).U8(bits).U8(0);
    return b.Append(data);
}

// The table takes 4 + 4 * offsets.size() bytes before `rest`. So {8, 0} points into its own
// 12-byte table, {12, 0} points just past it, and {16, 16, 0} gives two pages at the first byte
// after a 16-byte table.
Bytes Dcx(const std::vector<std::uint32_t> &offsets, const Bytes &rest)
{
    Builder b;
    b.U32(987654321);
    // No end marker is added; each row that wants an ending table supplies its own trailing 0.
    for (std::uint32_t offset : offsets)
        b.U32(offset);
    return b.Append(rest);
}

// An icon directory of one entry pointing at `data` (or at `offset` when given).
Bytes Icon(const Bytes &data, std::optional<std::uint32_t> offset = std::nullopt, int count = 1)
{
    Builder b;
    // `count` changes only this field while one entry is always written, so a count above 1 claims
    // entries the file does not hold.
    b.U16(0).U16(1).U16(count);
    // A 6-byte head plus one 16-byte entry for a 16 x 16, 32-bit picture make 22 bytes, so the
    // default offset lands on `data` right after the entry.
    b.U8(16).U8(16).U8(0).U8(0).U16(1).U16(32).U32(data.size()).U32(offset.value_or(22));
    return b.Append(data);
}

Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    Builder b;
    // The fixed PNG signature bytes.
    b.U8(0x89).Text("PNG\r\n").U8(0x1A).U8('\n');
    // An IHDR chunk of length 13 for 8-bit RGBA with no interlace, and no chunk after it. A reader
    // can take the size from it, but there is no pixel data to decode.
    b.U32Be(13).Text("IHDR").U32Be(width).U32Be(height).U8(8).U8(6).U8(0).U8(0).U8(0).U32Be(0);
    return b;
}

// Wraps a string as bytes for the text formats such as the portable any-maps.
Bytes Text(std::string_view t) { return Builder().Text(t); }

// One row: a name for the trace, the extension that picks both the codec and the temporary file's
// name, and the file's bytes.
struct Hostile {
    std::string name;
    std::string extension;
    Bytes bytes;
    // The words the error must hold; empty when the file is to be read, at `size`.
    std::string error;
    // Compared only when `error` is empty. Rows that expect an error leave it at its default.
    QSize size = {};
};

std::vector<Hostile> Cases()
{
    // In RLE8 this is a run of 3 of index 1, an end-of-line pair (0, 0), then a run of 2 of index
    // 2. The rows of the 3 x 4 picture that remain get no data, and no end-of-bitmap pair (0, 1)
    // ever comes.
    Bytes rleTruncated = Builder().U8(3).U8(1).U8(0).U8(0).U8(2).U8(2);
    return {
        // BMP
        {"bmp of 65535 x 65535 pixels in a few bytes", "bmp", Bmp(65535, 65535, 24, 0, Bytes(10, 0)),
         "larger than the 400 million pixels"},
        {"bmp of 20000 x 20000 in a few bytes", "bmp", Bmp(20000, 20000, 1, 0, Bytes(10, 0)), "bytes of the file can hold"},
        {"bmp rle8 of 20000 x 20000 in a few bytes", "bmp", Bmp(20000, 20000, 8, 1, Builder().U8(0).U8(1), 0, 2),
         "bytes of the file can hold"},
        {"bmp rle8 that ends at once", "bmp", Bmp(100, 100, 8, 1, Builder().U8(0).U8(1), 0, 2), "", {100, 100}},
        {"bmp pixels cut short", "bmp", Bmp(64, 8, 8, 0, Bytes(100, 1), 0, 2), "the pixel data needs"},
        {"bmp rle8 runs past the end of rows and picture", "bmp",
         Bmp(3, 2, 8, 1, Builder().U8(200).U8(1).U8(0).U8(0).U8(0).U8(2).U8(250).U8(250).U8(9).U8(1).U8(0).U8(1), 0, 2),
         "", {3, 2}},
        {"bmp rle8 that stops before its end mark", "bmp", Bmp(3, 4, 8, 1, rleTruncated, 0, 2), "before its end mark"},
        {"bmp rle8 stored stretch past the end of the file", "bmp", Bmp(8, 1, 8, 1, Builder().U8(0).U8(200).U8(1), 0, 2),
         "passes the end of the file"},
        {"bmp palette indexes beyond the palette", "bmp", Bmp(4, 1, 8, 0, Builder().U8(0).U8(1).U8(200).U8(255), 2, 2),
         "", {4, 1}},
        {"bmp colours used beyond 256", "bmp", Bmp(1, 1, 8, 0, Bytes(4, 0), 0xFFFFFFFF, 2), "", {1, 1}},
        {"bmp header size of 4 GB", "bmp", Builder().Text("BM").U32(0).U32(0).U32(54).U32(0xFFFFFFFF).Fill(40, 0),
         "header size"},
        {"bmp height of -2^31", "bmp", Bmp(1, INT_MIN, 24, 0, Bytes(4, 0)), "height is not valid"},
        {"bmp width of 0", "bmp", Bmp(0, 5, 24, 0, Bytes(4, 0)), "not valid"},
        {"bmp pixels past the end of the file", "bmp", Bmp(1, 1, 24, 0, Bytes(4, 0), 0, 0, 100000), "past the end"},
        {"bmp bit fields at 24 bits", "bmp", Bmp(1, 1, 24, 3, Bytes(16, 0)), "colour masks"},
        {"bmp without bits per pixel", "bmp", Bmp(1, 1, 0, 0, Bytes(4, 0)), "not a BMP depth"},
        {"bmp holding a PNG", "bmp", Bmp(1, 1, 0, 5, Bytes(4, 0)), "not supported"},
        {"bmp that stops in the header", "bmp", Builder().Text("BM").U32(0).U32(0).U32(54).U32(40).U32(5),
         "ends inside the bitmap header"},
        // PCX
        {"pcx of 65535 x 65535 pixels in a few bytes", "pcx",
         Builder().Append(PcxHeader(65535, 65535, 8, 1, 65535)).Fill(20, 0), "larger than the 400 million pixels"},
        {"pcx lines too short for the width", "pcx", Builder().Append(PcxHeader(100, 1, 8, 1, 10)).Fill(20, 0),
         "cannot hold 100 pixels"},
        {"pcx run-length data cut short", "pcx", Builder().Append(PcxHeader(16, 16, 8, 3, 16)).U8(0xFF).U8(1),
         "ends at line"},
        {"pcx made of empty runs", "pcx", Builder().Append(PcxHeader(64, 64, 8, 1, 64)).Fill(4000, 0xC0),
         "ends at line"},
        {"pcx with 7 planes", "pcx", Builder().Append(PcxHeader(4, 4, 8, 7, 4)).Fill(20, 0), "not a PCX layout"},
        {"pcx window inside out", "pcx",
         Builder().U8(10).U8(5).U8(1).U8(8).U16(10).U16(0).U16(5).U16(0).Fill(116, 0), "inside out"},
        // DCX
        {"dcx page inside the page table", "dcx", Dcx({8, 0}, PcxHeader(1, 1, 8, 1, 2)), "inside the page table"},
        {"dcx page pointing at the file's start", "dcx", Dcx({0x10, 4, 0}, PcxHeader(1, 1, 8, 1, 2)),
         "inside the page table"},
        {"dcx two pages at one place", "dcx", Dcx({16, 16, 0}, Builder().Append(PcxHeader(1, 1, 8, 1, 2)).Fill(4, 0)),
         "starts where an earlier page does"},
        {"dcx page past the end", "dcx", Dcx({1000000, 0}, {}), "past the end of the file"},
        {"dcx table without its end", "dcx", Dcx({}, Bytes(100, 0xFF)), "ends inside the DCX page table"},
        {"dcx of 1024 pages", "dcx", Dcx(std::vector<std::uint32_t>(1024, 5000), {}), "more than 1023 pages"},
        {"dcx of no pages", "dcx", Dcx({0}, {}), "no pages"},
        {"dcx page that is not a PCX picture", "dcx", Dcx({12, 0}, Bytes(200, 0x41)), "page 1: this is not a PCX"},
        // Targa
        {"tga of 65535 x 65535 pixels in a few bytes", "tga", Tga(2, 65535, 65535, 24, Bytes(10, 0)),
         "larger than the 400 million pixels"},
        {"tga rle of 20000 x 20000 in a few bytes", "tga", Tga(10, 20000, 20000, 24, Bytes(10, 0xFF)),
         "bytes of the file can hold"},
        {"tga run-length packet past the end", "tga", Tga(10, 4, 4, 24, Builder().U8(0x8F).U8(1).U8(2)),
         "run-length data ends"},
        {"tga stored packet past the end", "tga", Tga(10, 4, 4, 24, Builder().U8(0x0F).Fill(9, 1)),
         "run-length data ends"},
        {"tga colour map cut short", "tga", Tga(1, 2, 2, 8, Bytes(5, 0), 256, 24), "ends inside the colour map"},
        {"tga indexes outside the colour map", "tga", Tga(1, 2, 1, 8, Builder().U8(0).U8(0).U8(255).U8(255).U8(0).U8(0).U8(1).U8(250), 2, 24),
         "", {2, 1}},
        {"tga huffman type", "tga", Tga(32, 2, 2, 8, Bytes(10, 0)), "not supported"},
        {"tga 8 bits of true colour", "tga", Tga(2, 2, 2, 8, Bytes(10, 0)), "do not fit"},
        {"tga pixels cut short", "tga", Tga(2, 8, 8, 24, Bytes(100, 0)), "the pixel data needs"},
        // Portable any-maps
        {"ppm of 65535 x 65535 pixels in a few bytes", "ppm", Text("P6 65535 65535 255\nabc"),
         "larger than the 400 million pixels"},
        {"pgm width beyond any number", "pgm", Text("P5 99999999999 1 255\n"), "no valid width"},
        {"pgm maximum of 0", "pgm", Text("P5 1 1 0\n\x01"), "maximum value"},
        {"pgm maximum of 70000", "pgm", Text("P5 1 1 70000\n\x01"), "maximum value"},
        {"plain pgm samples above the maximum", "pgm", Text("P2 2 1 100\n100 5000\n"), "", {2, 1}},
        {"raw pbm cut short", "pbm", Text("P4 16 4\n\x01\x02"), "ends at row"},
        {"plain pbm without digits", "pbm", Text("P1 2 2\n0 1 x"), "no 0 or 1"},
        {"ppm header without its last space", "ppm", Text("P6 1 1 255"), "does not end"},
        {"pgm made of comments", "pgm", Text("P5 #\n#\n#\n#\n"), "no valid width"},
        // WBMP
        {"wbmp of 65535 x 65535 pixels in a few bytes", "wbmp", Builder().U8(0).U8(0).U8(0x83).U8(0xFF).U8(0x7F).U8(0x83)
                                                                     .U8(0xFF).U8(0x7F).Fill(10, 0),
         "larger than the 400 million pixels"},
        {"wbmp endless size", "wbmp", Builder().U8(0).U8(0).Fill(10, 0x80), "no valid width"},
        {"wbmp of another type", "wbmp", Builder().U8(1).U8(0).U8(1).U8(1).U8(0), "only type 0"},
        {"wbmp cut short", "wbmp", Builder().U8(0).U8(0).U8(8).U8(4).U8(0), "the WBMP data needs"},
        // Icons
        {"ico of 65535 entries in a short file", "ico", Builder().U16(0).U16(1).U16(65535).Fill(20, 0),
         "ends inside the icon directory"},
        {"ico entry outside the file", "ico", Icon(Bytes(40, 0), 1000000), "none of the 1 pictures"},
        {"ico png entry claiming 65535 x 65535", "ico", Icon(PngHeaderOnly(65535, 65535)),
         "larger than the 400 million pixels"},
        {"ico png entry that is not whole", "ico", Icon(PngHeaderOnly(16, 16)), "cannot be decoded"},
        {"ico bitmap entry of 20000 x 20000", "ico",
         Icon(Builder().U32(40).U32(20000).U32(40000).U16(1).U16(32).Fill(24, 0).Fill(16, 0)),
         "bytes of the file can hold"},
        {"ico bitmap entry cut short", "ico", Icon(Builder().U32(40).U32(16).U32(32).U16(1).U16(32).Fill(24, 0)),
         "the pixel data needs"},
        {"ico of no entries", "ico", Builder().U16(0).U16(1).U16(0), "holds no pictures"},
        {"ico of two png entries claiming sides beyond 2^31", "ico", [] {
             // The sides are beyond 2^31, so they cannot pass as a positive 32-bit int.
             const Bytes png = PngHeaderOnly(0xFFFFFFFF, 0xFFFFFF1D);
             Builder b;
             b.U16(0).U16(1).U16(2);
             for (int i = 0; i < 2; ++i)
                 b.U8(16).U8(16).U8(0).U8(0).U16(1).U16(32).U32(png.size()).U32(38);
             return b.Append(png);
         }(),
         "none of the 2 pictures"},
    };
}

TEST(HostileSmallFormats, ClearErrorsOrPicturesOfTheClaimedSize)
{
    // One folder for the whole test. Each case rewrites the same file for its extension.
    TemporaryFolder folder;
    std::vector<Hostile> cases = Cases();
    // The files fuzzing found, one folder per fuzz target, each named after what it holds:
    // <what>.<words of the error>.<extension> or <what>.read-<width>x<height>.<extension>.
    const fs::path found = fs::path(CORVANE_FIXTURES_DIR) / "hostile";
    std::vector<fs::path> paths;
    // Without the fixtures folder, only the built-in rows run.
    if (fs::exists(found))
        for (const auto &entry : fs::recursive_directory_iterator(found))
            // Drawings (hostile/dxf/) are the reader's, not a codec's.
            if (entry.is_regular_file() && entry.path().parent_path().filename() != "dxf")
                paths.push_back(entry.path());
    // Directory iteration order is unspecified, so sorting keeps the cases and their traces in the
    // same order on every run.
    std::sort(paths.begin(), paths.end());
    for (const fs::path &path : paths) {
        const std::string name = path.filename().string();
        const std::string stem = path.stem().string();
        // Everything after the stem's first dot is the expected outcome: for "a1.ends at line.pcx"
        // it is "ends at line". A stem with no dot gives npos + 1 = 0, so the whole stem becomes
        // the error words.
        const std::string outcome = stem.substr(stem.find('.') + 1);
        Hostile c{name, path.extension().string().substr(1), ReadBytes(path), outcome, {}};
        int width = 0, height = 0;
        // An outcome such as "read-4x4" turns the row into a readable one expecting 4 x 4. Any
        // other outcome stays as the error words.
        if (std::sscanf(outcome.c_str(), "read-%dx%d", &width, &height) == 2) {
            c.error.clear();
            c.size = {width, height};
        }
        cases.push_back(std::move(c));
    }
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.name);
        // An extension with no codec stops this test at the first such row.
        const ImageCodec *codec = FindCodecByExtension(c.extension);
        ASSERT_NE(codec, nullptr);
        const fs::path file = folder.Path() / ("hostile." + c.extension);
        WriteBytes(file, c.bytes);
        // The picture and resolution are preset to values no hostile file produces, so the failure
        // branch can check that a refused read did not touch them.
        QImage image(3, 3, QImage::Format_RGB888);
        image.fill(Qt::red);
        ImageResolution resolution{11, 11};
        // One call covers reading, and on success the size check below covers the rest. A crash or
        // hang in the codec fails the test here.
        const CodecResult result = codec->Read(file, 0, image, resolution);
        // Readable rows must succeed at exactly the size the row claims, whatever the bytes held.
        if (c.error.empty()) {
            ASSERT_TRUE(result.Ok()) << result.Message();
            EXPECT_EQ(image.size(), c.size);
            continue;
        }
        // The failure message reports the size the codec produced, which helps when a hostile file
        // was read instead of refused.
        ASSERT_FALSE(result.Ok()) << "read as " << image.width() << " x " << image.height();
        const std::string message = result.Message();
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        // rfind with position 0 only matches at the start, so this requires the message to begin
        // with the file's full path.
        EXPECT_EQ(message.rfind(file.string(), 0), 0u) << "the message names the file: " << message;
        // A failed read leaves the caller's picture and resolution alone.
        EXPECT_EQ(image.size(), QSize(3, 3));
        EXPECT_EQ(resolution, (ImageResolution{11, 11}));
        // The header alone may or may not give a size; asking must be as safe as reading.
        (void)codec->Probe(file);
    }
}

// A picture a header cannot describe is refused by the writer with the reason, not written
// with its size cut to the field (fuzzing found an OS/2 bitmap that came back 65536 rows short).
TEST(HostileSmallFormats, WritersRefusePicturesTheirHeadersCannotHold)
{
    TemporaryFolder folder;
    // Each row gives a file name whose extension picks the writer, a picture size, a change to the
    // default parameters, and the words the refusal must hold.
    const struct {
        const char *file;
        QSize size;
        std::function<void(WriteParameters &)> parameters;
        const char *error;
    } cases[] = {
        {"tall.bmp", {3, 65577}, [](WriteParameters &p) { p.bmpVariant = BmpVariant::Os2; }, "at most 65535 pixels"},
        {"wide.tga", {65536, 1}, [](WriteParameters &) {}, "at most 65535 pixels"},
        {"wide.pcx", {65537, 1}, [](WriteParameters &) {}, "at most 65536 pixels"},
        {"wide.dcx", {65537, 1}, [](WriteParameters &) {}, "at most 65536 pixels"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QImage picture(c.size, QImage::Format_Grayscale8);
        picture.fill(0);
        WriteParameters parameters;
        // Most rows leave the defaults alone; the BMP row switches to the OS/2 header.
        c.parameters(parameters);
        const fs::path file = folder.Path() / c.file;
        // The extension is passed with its leading dot, as path::extension gives it, unlike the
        // bare names used elsewhere in this file.
        const CodecResult result = FindCodecByExtension(file.extension().string())->Write(picture, {}, file, parameters);
        ASSERT_FALSE(result.Ok());
        EXPECT_NE(result.Message().find(c.error), std::string::npos) << result.Message();
        // A refused write must not leave a partial file behind.
        EXPECT_FALSE(fs::exists(file));
    }
    // The Windows header holds it.
    QImage tall(3, 65577, QImage::Format_Grayscale8);
    tall.fill(0);
    const fs::path bmp = folder.Path() / "tall.bmp";
    // The same 65577 rows are written with default parameters. Reading them back must give every
    // row; a 16-bit field would have kept only 65577 - 65536 = 41.
    ASSERT_TRUE(FindCodecByExtension("bmp")->Write(tall, {}, bmp, {}).Ok());
    QImage back;
    ImageResolution resolution;
    ASSERT_TRUE(FindCodecByExtension("bmp")->Read(bmp, 0, back, resolution).Ok());
    EXPECT_EQ(back.size(), tall.size());
}

// Out-of-range indexes read as black rather than as whatever lies past the palette.
TEST(HostileSmallFormats, IndexesPastThePaletteAreBlack)
{
    TemporaryFolder folder;
    const fs::path bmp = folder.Path() / "indexes.bmp";
    // A 4 x 1 picture with a two-entry palette, black and (60, 60, 60), and the indexes 0, 1, 200
    // and 255. Four bytes make the row a whole multiple of four, so no padding follows.
    WriteBytes(bmp, Bmp(4, 1, 8, 0, Builder().U8(0).U8(1).U8(200).U8(255), 2, 2));
    QImage image;
    ImageResolution resolution;
    ASSERT_TRUE(FindCodecByExtension("bmp")->Read(bmp, 0, image, resolution).Ok());
    // Index 0 is the first palette entry, which is black anyway. Indexes 200 and 255 have no entry
    // and must read as black too.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(60, 60, 60));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));

    const fs::path tga = folder.Path() / "indexes.tga";
    // Entry 0 red, entry 1 blue (stored blue, green, red); the pixels are 1 and 250.
    WriteBytes(tga, Tga(1, 2, 1, 8, Builder().U8(0).U8(0).U8(255).U8(255).U8(0).U8(0).U8(1).U8(250), 2, 24));
    ASSERT_TRUE(FindCodecByExtension("tga")->Read(tga, 0, image, resolution).Ok());
    // Index 1 picks the blue entry.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    // Index 250 lies past the two entries.
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));

    const fs::path pgm = folder.Path() / "above.pgm";
    // A plain grey map with maximum 100. One sample is in range and one is 50 times the maximum.
    WriteBytes(pgm, Text("P2 2 1 100\n50 5000\n"));
    ASSERT_TRUE(FindCodecByExtension("pgm")->Read(pgm, 0, image, resolution).Ok());
    // The sample 50 scales to 50 * 255 / 100 = 127.5, which reads as 128. The sample 5000 is held
    // to the top of the range and reads as 255.
    EXPECT_EQ(qGray(image.pixel(0, 0)), 128);
    EXPECT_EQ(qGray(image.pixel(1, 0)), 255);
}

} // namespace
} // namespace corvane
