/*
 * Tests the PNG codec against files made by a small PNG encoder of its own, built only on zlib, so
 * inputs never depend on the code under test. Recipes become chunk lists (ChunksFor), chunk lists
 * become bytes (Serialise), and written files are parsed back into chunks (ChunksOf), so each test
 * can check the bytes on disk as well as the pixels that Read returns. The tests cover sniffing,
 * decoding of every colour type and bit depth, Adam7 interlacing, round trips with resolution,
 * write options, multithreaded compression, probing, damaged files, and failed or replacing
 * writes. Each test runs a table of cases under SCOPED_TRACE inside its own TemporaryFolder.
 */
#include "codecs/png_codec.h"
#include "codecs/write_parameters.h"

#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

// Internal linkage: another test file may bring printers of its own.
static void PrintTo(const ImageResolution &r, std::ostream *out)
{
    *out << r.dpiX << " x " << r.dpiY << " dpi";
}

// googletest uses this to print a whole ImageInfo when a Probe comparison fails, instead of raw
// bytes.
static void PrintTo(const ImageInfo &info, std::ostream *out)
{
    *out << info.width << " x " << info.height << " pixels, ";
    // Reuses the resolution printer so that both kinds of value show their dpi in the same way.
    PrintTo(info.resolution, out);
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::TemporaryFolder;

// Sets only the compression level and the description; every other option keeps its default. A
// level outside 0 to 9 is passed through unchanged, which lets a test ask for level 10.
WriteParameters WithLevel(int level, std::string description = {})
{
    WriteParameters parameters;
    parameters.pngCompressionLevel = level;
    parameters.description = std::move(description);
    return parameters;
}

// Reads the whole file as bytes, so a test can compare it with other bytes or hand it to ChunksOf.
Bytes ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file, then writes the bytes exactly as given, valid or damaged.
void WriteFile(const fs::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives the sorted names of the folder's direct entries, so a test can compare the folder before
// and after a write and see any file left behind.
std::set<std::string> NamesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// --- A PNG encoder of our own, built on zlib alone -------------------------------------------
// It lets the tests make files of every colour type, bit depth and interlace method, and
// damaged files with a valid CRC, without going through the code under test.

const Bytes kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends the most significant byte first, the order PNG uses for lengths, CRCs and dimensions: 13
// becomes 00 00 00 0D.
void PutBigEndian32(Bytes &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// The inverse of PutBigEndian32; the caller must make sure that four bytes are readable at p.
std::uint32_t BigEndian32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One chunk: its four-character type and its payload, without the length or the CRC.
struct Chunk {
    std::string type;
    Bytes data;
    size_t offset = 0; // of the length field, in the file the chunk was found in
    // Set only by ChunksOf. Serialise ignores it and always writes a freshly computed CRC.
    bool crcMatches = true;
};

// Writes the signature, then for each chunk its length, its type, its data and a CRC. Because the
// CRC is always recomputed, a chunk edited in memory comes out with a valid CRC, and only the
// content checks of the reader can catch the damage.
Bytes Serialise(const std::vector<Chunk> &chunks)
{
    Bytes out = kSignature;
    for (const Chunk &chunk : chunks) {
        PutBigEndian32(out, std::uint32_t(chunk.data.size()));
        Bytes typeAndData(chunk.type.begin(), chunk.type.end());
        typeAndData.insert(typeAndData.end(), chunk.data.begin(), chunk.data.end());
        out.insert(out.end(), typeAndData.begin(), typeAndData.end());
        // The CRC covers the type and the data but not the length field.
        PutBigEndian32(out, std::uint32_t(crc32(0, typeAndData.data(), uInt(typeAndData.size()))));
    }
    return out;
}

// The chunks of a PNG file, each with its CRC checked; empty when the structure is broken.
std::vector<Chunk> ChunksOf(const Bytes &file)
{
    std::vector<Chunk> chunks;
    // A file shorter than the signature or with any other first eight bytes has no chunks.
    if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin()))
        return {};
    size_t at = 8;
    // Each chunk takes 12 bytes besides its data: a length, a type and a CRC of 4 bytes each. The
    // loop stops once fewer than 12 bytes remain.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = BigEndian32(&file[at]);
        // A length that reaches past the end of the file means the structure is broken.
        if (at + 12 + length > file.size())
            return {};
        Chunk chunk;
        chunk.offset = at;
        chunk.type.assign(reinterpret_cast<const char *>(&file[at + 4]), 4);
        chunk.data.assign(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        // A CRC mismatch is recorded rather than refused, so that a test can check every chunk's
        // CRC itself.
        chunk.crcMatches = crc32(0, &file[at + 4], uInt(length + 4)) == BigEndian32(&file[at + 8 + length]);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    // Bytes left over that are too few to make a chunk also count as a broken structure.
    if (at != file.size())
        return {};
    return chunks;
}

// Returns the first chunk of the type, or nullptr. The pointer is valid only while the vector
// lives unchanged.
const Chunk *FindChunk(const std::vector<Chunk> &chunks, const std::string &type)
{
    const auto found = std::find_if(chunks.begin(), chunks.end(), [&](const Chunk &c) { return c.type == type; });
    return found == chunks.end() ? nullptr : &*found;
}

// PNG may split its one zlib stream over several IDAT chunks; joining their data in file order
// gives the stream back.
Bytes ConcatenatedIdat(const std::vector<Chunk> &chunks)
{
    Bytes data;
    for (const Chunk &chunk : chunks) {
        if (chunk.type == "IDAT")
            data.insert(data.end(), chunk.data.begin(), chunk.data.end());
    }
    return data;
}

Bytes Deflate(const Bytes &raw)
{
    // compressBound gives the largest output that zlib can produce, so compress2 never runs out of
    // room; the buffer is then trimmed to the size it actually used.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    out.resize(size);
    return out;
}

// The caller passes the size it expects. Output larger than that makes uncompress fail, and the
// function throws. A complete stream that is shorter comes back with a shorter size, which the
// callers check with ASSERT_EQ.
Bytes Inflate(const Bytes &compressed, size_t expectedSize)
{
    Bytes out(expectedSize);
    uLongf size = uLongf(expectedSize);
    if (uncompress(out.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK)
        throw std::runtime_error("zlib uncompress failed");
    out.resize(size);
    return out;
}

// Gives the number of samples per pixel for a PNG colour type; any other type throws, so a recipe
// with a bad colour type fails before it is encoded.
int ChannelsOf(int colourType)
{
    switch (colourType) {
    case 0: return 1; // grey
    case 2: return 3; // RGB
    case 3: return 1; // palette
    case 4: return 2; // grey and alpha
    case 6: return 4; // RGBA
    }
    throw std::invalid_argument("colour type");
}

// Describes a PNG to be made by ChunksFor. Samples hold one value per channel, each below 2 to the
// power of bitDepth; for colour type 3 they are palette indices.
struct PngRecipe {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int bitDepth = 8;
    int colourType = 0;
    bool interlaced = false;
    std::vector<std::uint16_t> samples; // row by row, the channels of each pixel together
    // Written as a PLTE chunk when it is not empty.
    std::vector<std::array<std::uint8_t, 3>> palette;
    Bytes transparency; // the tRNS payload as stored
    // When set, a pHYs chunk is written with these horizontal and vertical values.
    std::optional<std::array<std::uint32_t, 2>> pixelsPerMetre;
    int resolutionUnit = 1; // pHYs unit: 1 metre, 0 aspect ratio only
};

using Palette = std::vector<std::array<std::uint8_t, 3>>;

// Fills in the fields that differ between the decoding cases; the file is not interlaced and has
// no pHYs chunk.
PngRecipe RecipeOf(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                   std::vector<std::uint16_t> samples, Palette palette = {}, Bytes transparency = {})
{
    PngRecipe r;
    r.width = width;
    r.height = height;
    r.bitDepth = bitDepth;
    r.colourType = colourType;
    r.samples = std::move(samples);
    r.palette = std::move(palette);
    r.transparency = std::move(transparency);
    return r;
}

// The filtered scanlines (filter type None) of the pixels at x0 + k dx, y0 + k dy.
void AppendScanlines(Bytes &raw, const PngRecipe &r, std::uint32_t x0, std::uint32_t y0, std::uint32_t dx,
                     std::uint32_t dy)
{
    // For sub-byte depths, samples are packed from the most significant bit down, and every row
    // starts on a fresh byte.
    const int channels = ChannelsOf(r.colourType);
    // Visits rows y0, y0 + dy and so on. For interlaced files each pass contributes the rows of
    // its own reduced image.
    for (std::uint32_t y = y0; y < r.height; y += dy) {
        // The test does not depend on y, so when the pass has no columns no row of it gets a
        // filter byte.
        if (x0 >= r.width)
            return; // an empty pass has no scanlines at all
        // A filter-type byte of 0 starts each scanline, so the row bytes follow it unchanged.
        raw.push_back(0);
        // The bits already used in the current byte. It is reset for each row, so the end of a row
        // is padded with zero bits.
        int bitsUsed = 0;
        for (std::uint32_t x = x0; x < r.width; x += dx) {
            for (int c = 0; c < channels; ++c) {
                // at() throws when the recipe holds too few samples for its size.
                const std::uint16_t sample = r.samples.at((size_t(y) * r.width + x) * size_t(channels) + size_t(c));
                // 16-bit samples are stored high byte first.
                if (r.bitDepth == 16) {
                    raw.push_back(std::uint8_t(sample >> 8));
                    raw.push_back(std::uint8_t(sample));
                } else if (r.bitDepth == 8) {
                    raw.push_back(std::uint8_t(sample));
                } else {
                    // Starts a new byte once the previous one is full.
                    if (bitsUsed == 0)
                        raw.push_back(0);
                    bitsUsed += r.bitDepth;
                    // Shifts each sample into the next free bits. For example, 2-bit samples 3 and
                    // 2 give 3 << 6 = 0xC0 and then 2 << 4 = 0x20, so the byte becomes 0xE0. A
                    // sample wider than bitDepth would run into its neighbour's bits.
                    raw.back() |= std::uint8_t(sample << (8 - bitsUsed));
                    bitsUsed %= 8;
                }
            }
        }
    }
}

// Builds IHDR, then PLTE, tRNS and pHYs when the recipe has them, then one IDAT and IEND.
// Returning chunks rather than bytes lets tests replace or remove a chunk before Serialise. For
// GradientRecipe the chunks are IHDR, pHYs, IDAT and IEND, so IDAT sits at index 2.
std::vector<Chunk> ChunksFor(const PngRecipe &r)
{
    Bytes ihdr;
    PutBigEndian32(ihdr, r.width);
    PutBigEndian32(ihdr, r.height);
    // These 13 bytes end with the bit depth, the colour type, compression method 0, filter method
    // 0, and 1 for Adam7 interlacing or 0 for none.
    ihdr.insert(ihdr.end(), {std::uint8_t(r.bitDepth), std::uint8_t(r.colourType), 0, 0, std::uint8_t(r.interlaced)});
    std::vector<Chunk> chunks{{"IHDR", ihdr}};
    if (!r.palette.empty()) {
        Bytes plte;
        for (const auto &entry : r.palette)
            plte.insert(plte.end(), entry.begin(), entry.end());
        chunks.push_back({"PLTE", plte});
    }
    if (!r.transparency.empty())
        chunks.push_back({"tRNS", r.transparency});
    if (r.pixelsPerMetre) {
        Bytes phys;
        PutBigEndian32(phys, (*r.pixelsPerMetre)[0]);
        PutBigEndian32(phys, (*r.pixelsPerMetre)[1]);
        phys.push_back(std::uint8_t(r.resolutionUnit));
        chunks.push_back({"pHYs", phys});
    }
    Bytes raw;
    // The seven passes append their scanlines in order into one buffer, which is compressed as a
    // single stream, as PNG requires.
    if (r.interlaced) {
        // Adam7: start column, start row, column step and row step of the seven passes.
        constexpr std::array<std::array<std::uint32_t, 4>, 7> passes{{
            {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
        // For example, on an 11 x 7 image the first pass takes columns 0 and 8 of row 0: one
        // scanline of two pixels.
        for (const auto &p : passes)
            AppendScanlines(raw, r, p[0], p[1], p[2], p[3]);
    } else {
        AppendScanlines(raw, r, 0, 0, 1, 1);
    }
    // A single IDAT holds the whole stream.
    chunks.push_back({"IDAT", Deflate(raw)});
    chunks.push_back({"IEND", {}});
    return chunks;
}

// Gives the complete file bytes of the recipe.
Bytes Encode(const PngRecipe &r)
{
    return Serialise(ChunksFor(r));
}

// An opaque 16 x 16 RGB gradient with 300 x 150 dpi; the base of the damaged files.
PngRecipe GradientRecipe()
{
    // The colour type is 2 and the default bit depth is 8; every sample fits in 8 bits, since x *
    // 16 reaches at most 240 and x * y at most 225.
    PngRecipe r;
    r.width = 16;
    r.height = 16;
    r.colourType = 2;
    // Pixels per metre are dpi divided by 0.0254: 300 dpi gives 11811.02, stored as 11811, and 150
    // dpi gives 5905.5, stored as 5906.
    r.pixelsPerMetre = std::array<std::uint32_t, 2>{11811, 5906};
    for (std::uint32_t y = 0; y < r.height; ++y) {
        for (std::uint32_t x = 0; x < r.width; ++x)
            r.samples.insert(r.samples.end(), {std::uint16_t(x * 16), std::uint16_t(y * 16), std::uint16_t(x * y)});
    }
    return r;
}

// --- Expectations on decoded images ----------------------------------------------------------

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);

// Every pixel as a QRgb, row by row. For palette formats, pixel() looks up the colour table, so
// images of different formats compare by their colours.
std::vector<QRgb> PixelsOf(const QImage &image)
{
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    }
    return pixels;
}

// Deterministic noise, so that a failing case fails the same way every time.
std::uint32_t NextNoise(std::uint32_t &state)
{
    // A linear congruential step; with the same seed it always gives the same sequence.
    state = state * 1664525u + 1013904223u;
    // The low bits of this generator repeat with short periods, so they are dropped.
    return state >> 8;
}

// =============================================================================================

TEST(PngSniff, AcceptsTheSignatureAndNothingElse)
{
    // Turns a list of ints into bytes, so that values such as 0x89 need no casts.
    const auto bytes = [](std::initializer_list<int> values) {
        Bytes out;
        for (int v : values)
            out.push_back(std::uint8_t(v));
        return out;
    };
    // The signature followed by the start of IHDR must be accepted too: bytes after the first
    // eight do not matter.
    Bytes longer = kSignature;
    longer.insert(longer.end(), {0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    struct Case {
        const char *what;
        Bytes header;
        bool accepted;
    } cases[] = {
        {"the signature alone", kSignature, true},
        {"the signature and the IHDR that follows", longer, true},
        {"nothing", {}, false},
        {"the first seven bytes", Bytes(kSignature.begin(), kSignature.end() - 1), false},
        {"line feeds turned into CR LF by a text-mode copy", bytes({0x89, 'P', 'N', 'G', '\r', '\r', '\n', 0x1A}), false},
        {"the high bit stripped", bytes({0x09, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), false},
        {"a JPEG start", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'}), false},
        {"a GIF start", bytes({'G', 'I', 'F', '8', '9', 'a', 1, 0}), false},
        {"an MNG start", bytes({0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'}), false},
    };
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sniff sees only the header bytes; no file is involved.
        EXPECT_EQ(codec.Sniff(c.header), c.accepted);
    }
    // The codec reports its name and one extension.
    EXPECT_EQ(codec.Name(), "PNG");
    ASSERT_EQ(codec.Extensions().size(), 1u);
    EXPECT_EQ(codec.Extensions()[0], "png");
}

TEST(PngRead, DecodesEveryColourTypeAndBitDepth)
{
    // Four entries, enough for every index that a 2-bit image can hold.
    const Palette rgbPalette{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    struct Case {
        const char *what;
        PngRecipe recipe;
        QImage::Format format;
        // The colours expected after scaling to 8 bits. For example, 2-bit grey 1 becomes 0x55 (1
        // × 255 / 3), and 16-bit 0x00FF becomes 1, rounded from 255 / 257 ≈ 0.99.
        std::vector<QRgb> pixels;
    } cases[] = {
        {"1-bit grey across a byte boundary",
         RecipeOf(10, 1, 1, 0, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1}),
         QImage::Format_Mono,
         {White, Black, White, White, Black, Black, White, Black, White, White}},
        {"2-bit grey spreads to the full range",
         RecipeOf(4, 1, 2, 0, {0, 1, 2, 3}),
         QImage::Format_Grayscale8,
         {Black, qRgb(0x55, 0x55, 0x55), qRgb(0xAA, 0xAA, 0xAA), White}},
        {"4-bit grey", RecipeOf(3, 1, 4, 0, {0, 7, 15}), QImage::Format_Grayscale8, {Black, qRgb(0x77, 0x77, 0x77), White}},
        {"8-bit grey over two rows",
         RecipeOf(2, 2, 8, 0, {0, 1, 128, 255}),
         QImage::Format_Grayscale8,
         {Black, qRgb(1, 1, 1), qRgb(128, 128, 128), White}},
        {"16-bit grey is rounded, not truncated",
         RecipeOf(3, 1, 16, 0, {0x0000, 0x00FF, 0xFFFF}),
         QImage::Format_Grayscale8,
         {Black, qRgb(1, 1, 1), White}},
        {"8-bit grey with a transparent level",
         RecipeOf(3, 1, 8, 0, {0, 100, 255}, {}, {0, 100}),
         QImage::Format_ARGB32,
         {Black, qRgba(100, 100, 100, 0), White}},
        {"8-bit grey and alpha",
         RecipeOf(2, 1, 8, 4, {10, 255, 20, 0}),
         QImage::Format_ARGB32,
         {qRgba(10, 10, 10, 255), qRgba(20, 20, 20, 0)}},
        {"16-bit grey and alpha", RecipeOf(1, 1, 16, 4, {0xFFFF, 0x8080}), QImage::Format_ARGB32, {qRgba(255, 255, 255, 128)}},
        {"8-bit RGB over two rows",
         RecipeOf(2, 2, 8, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}),
         QImage::Format_RGB888,
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(1, 2, 3)}},
        {"16-bit RGB",
         RecipeOf(2, 1, 16, 2, {0xFFFF, 0x0000, 0x00FF, 0x0101, 0x0202, 0x0303}),
         QImage::Format_RGB888,
         {qRgb(255, 0, 1), qRgb(1, 2, 3)}},
        {"8-bit RGB with a transparent colour",
         RecipeOf(2, 1, 8, 2, {0, 255, 0, 0, 0, 255}, {}, {0, 0, 0, 255, 0, 0}),
         QImage::Format_ARGB32,
         {qRgba(0, 255, 0, 0), qRgb(0, 0, 255)}},
        {"8-bit RGBA",
         RecipeOf(2, 1, 8, 6, {255, 0, 0, 128, 0, 0, 255, 0}),
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 128), qRgba(0, 0, 255, 0)}},
        {"16-bit RGBA", RecipeOf(1, 1, 16, 6, {0xFFFF, 0, 0x8080, 0x4040}), QImage::Format_ARGB32, {qRgba(255, 0, 128, 64)}},
        {"1-bit palette stays one bit per pixel",
         RecipeOf(3, 1, 1, 3, {1, 0, 1}, {{255, 0, 0}, {0, 0, 255}}),
         QImage::Format_Mono,
         {qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)}},
        {"2-bit palette",
         RecipeOf(4, 1, 2, 3, {3, 2, 1, 0}, rgbPalette),
         QImage::Format_Indexed8,
         {qRgb(10, 20, 30), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 0, 0)}},
        {"4-bit palette over two rows",
         RecipeOf(2, 2, 4, 3, {2, 0, 1, 3}, rgbPalette),
         QImage::Format_Indexed8,
         {qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(10, 20, 30)}},
        {"8-bit palette",
         RecipeOf(3, 1, 8, 3, {1, 1, 3}, rgbPalette),
         QImage::Format_Indexed8,
         {qRgb(0, 255, 0), qRgb(0, 255, 0), qRgb(10, 20, 30)}},
        {"palette with alpha for the first two entries",
         RecipeOf(3, 1, 8, 3, {0, 1, 2}, rgbPalette, {0, 128}),
         QImage::Format_ARGB32,
         {qRgba(255, 0, 0, 0), qRgba(0, 255, 0, 128), qRgb(0, 0, 255)}},
        {"an index past the end of the palette reads as black",
         RecipeOf(2, 1, 4, 3, {1, 9}, {{255, 0, 0}, {0, 255, 0}}),
         QImage::Format_Indexed8,
         {qRgb(0, 255, 0), Black}},
    };
    TemporaryFolder folder;
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / "case.png";
        WriteFile(path, Encode(c.recipe));
        QImage image;
        // Set to something that is not the default, so the check below proves that Read resets it
        // when the file has no pHYs chunk.
        ImageResolution resolution{1, 2};
        const CodecResult result = codec.Read(path, 0, image, resolution);
        ASSERT_TRUE(result.Ok()) << result.Message();
        // The format depends on the file. Sub-byte grey widens to Grayscale8, one bit stays Mono,
        // a tRNS chunk gives ARGB32, and other palettes give Indexed8.
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.size(), QSize(int(c.recipe.width), int(c.recipe.height)));
        EXPECT_EQ(PixelsOf(image), c.pixels);
        // None of these files has a pHYs chunk.
        EXPECT_EQ(resolution, ImageResolution{});
    }
}

TEST(PngRead, InterlacedAndProgressiveFilesDecodeAlike)
{
    // 11 x 7 leaves the last Adam7 columns and rows of each pass partly filled.
    struct Case {
        // Each pair is a colour type and a bit depth that PNG allows.
        int colourType;
        int bitDepth;
    } cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                 {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    TemporaryFolder folder;
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE("colour type " + std::to_string(c.colourType) + ", " + std::to_string(c.bitDepth) + " bits");
        PngRecipe recipe;
        recipe.width = 11;
        recipe.height = 7;
        recipe.colourType = c.colourType;
        recipe.bitDepth = c.bitDepth;
        const int channels = ChannelsOf(c.colourType);
        // The number of possible sample values. For a palette this is also the palette size, so
        // every noise value is a valid index.
        const std::uint32_t levels = 1u << c.bitDepth;
        // For 8-bit palettes, i * 37 wraps through the uint8_t cast; the entries need not be
        // distinct.
        if (c.colourType == 3) {
            for (std::uint32_t i = 0; i < levels; ++i)
                recipe.palette.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * 11)});
        }
        // The same seed for every case keeps a failure reproducible.
        std::uint32_t noise = 7;
        // One sample per channel per pixel: 11 × 7 × channels values.
        for (std::uint32_t i = 0; i < recipe.width * recipe.height * std::uint32_t(channels); ++i)
            recipe.samples.push_back(std::uint16_t(NextNoise(noise) % levels));

        WriteFile(folder.Path() / "progressive.png", Encode(recipe));
        // The same samples are encoded again, this time with Adam7.
        recipe.interlaced = true;
        WriteFile(folder.Path() / "interlaced.png", Encode(recipe));

        QImage progressive;
        QImage interlaced;
        // Shared by both reads and not checked; this test is about the pixels.
        ImageResolution resolution;
        ASSERT_TRUE(codec.Read(folder.Path() / "progressive.png", 0, progressive, resolution).Ok());
        const CodecResult result = codec.Read(folder.Path() / "interlaced.png", 0, interlaced, resolution);
        ASSERT_TRUE(result.Ok()) << result.Message();
        EXPECT_EQ(interlaced.format(), progressive.format());
        // The non-interlaced decode serves as the reference: the formats and every pixel must
        // agree.
        EXPECT_EQ(PixelsOf(interlaced), PixelsOf(progressive));
    }
}

// Images of each kind the writer distinguishes, with every pixel different from its
// neighbours where the format allows it.
QImage MakeRgb888()
{
    // 15 distinct colours, few enough for a 4-bit palette, which is the round-trip case "24-bit
    // RGB of few colours".
    QImage image(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 50, y * 100, 255 - x * 10 - y));
    }
    return image;
}

QImage MakeOpaqueRgb32()
{
    // The same pixels in a 32-bit format whose alpha byte is always opaque.
    return MakeRgb888().convertToFormat(QImage::Format_RGB32);
}

QImage MakeGrey()
{
    // Values x * 40 + y run from 0 to 241 without repeating.
    QImage image(7, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = uchar(x * 40 + y);
    }
    return image;
}

// 13 pixels wide, so that rows end inside a byte.
QImage MakeMono(QImage::Format format, const QList<QRgb> &table)
{
    // A pixel gets index 1 where (3x + y) % 5 == 0. At 13 pixels a row fills one byte and 5 bits
    // of the next.
    QImage image(13, 3, format);
    image.setColorTable(table);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x * 3 + y) % 5 == 0));
    }
    return image;
}

QImage MakeIndexed(const QList<QRgb> &table)
{
    // Index (x + y) mod the table size. x + y runs from 0 to 8, so a table of 20 colours uses only
    // its first nine entries.
    QImage image(6, 4, QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint(x + y) % uint(table.size()));
    }
    return image;
}

QImage MakeTranslucent()
{
    // Alpha x * 80 + y * 5 runs from 0 at the top left to 255 at the bottom right, so the image is
    // fully transparent at one corner and opaque at the other.
    QImage image(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 60, y * 60, 200, x * 80 + y * 5));
    }
    return image;
}

// Each entry differs in red and green, so the colours are distinct for the counts used here.
QList<QRgb> ManyColours(int count)
{
    QList<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.append(qRgb(i * 12, 255 - i * 12, i % 3 * 100));
    return table;
}

TEST(PngRoundTrip, PixelsAndResolutionComeBack)
{
    struct Case {
        const char *what;
        QImage image;
        ImageResolution resolution;
        std::array<std::uint32_t, 2> pixelsPerMetre; // as pHYs must hold them
        int colourType;
        int bitDepth;
        QImage::Format readFormat;
        // Only the cases that name a depth change it from automatic.
        ColourDepth depth = ColourDepth::Automatic;
    } cases[] = {
        {"24-bit RGB asked for", MakeRgb888(), {300, 150}, {11811, 5906}, 2, 8, QImage::Format_RGB888,
         ColourDepth::TrueColour},
        {"opaque 32-bit RGB asked for as 24-bit", MakeOpaqueRgb32(), {96, 96}, {3780, 3780}, 2, 8,
         QImage::Format_RGB888, ColourDepth::TrueColour},
        // A picture of few colours becomes a palette of the fewest bits that holds them.
        {"24-bit RGB of few colours", MakeRgb888(), {300, 150}, {11811, 5906}, 3, 4, QImage::Format_Indexed8},
        {"8-bit grey", MakeGrey(), {72, 600}, {2835, 23622}, 0, 8, QImage::Format_Grayscale8},
        {"black and white", MakeMono(QImage::Format_Mono, {Black, White}), {200, 200}, {7874, 7874}, 0, 1,
         QImage::Format_Mono},
        {"white and black, least significant bit first", MakeMono(QImage::Format_MonoLSB, {White, Black}), {400, 400},
         {15748, 15748}, 0, 1, QImage::Format_Mono},
        {"two colours", MakeMono(QImage::Format_Mono, {qRgb(0, 0, 128), qRgb(255, 255, 0)}), {254.5, 1200},
         {10020, 47244}, 3, 1, QImage::Format_Mono},
        {"three-colour palette", MakeIndexed(ManyColours(3)), {150, 150}, {5906, 5906}, 3, 2, QImage::Format_Indexed8},
        {"twenty-colour palette", MakeIndexed(ManyColours(20)), {150, 150}, {5906, 5906}, 3, 8, QImage::Format_Indexed8},
        {"palette with a translucent entry", MakeIndexed({qRgba(255, 0, 0, 100), Black, White}), {96, 96}, {3780, 3780},
         3, 2, QImage::Format_ARGB32},
        {"32-bit with alpha", MakeTranslucent(), {96, 96}, {3780, 3780}, 6, 8, QImage::Format_ARGB32},
    };
    TemporaryFolder folder;
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / "round-trip.png";
        WriteParameters parameters;
        parameters.colourDepth = c.depth;
        const CodecResult written = codec.Write(c.image, c.resolution, path, parameters);
        ASSERT_TRUE(written.Ok()) << written.Message();

        // The file as another reader sees it: sound chunks, the chosen type, pHYs in metres.
        const std::vector<Chunk> chunks = ChunksOf(ReadFile(path));
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        EXPECT_TRUE(std::all_of(chunks.begin(), chunks.end(), [](const Chunk &k) { return k.crcMatches; }));
        ASSERT_EQ(chunks.front().data.size(), 13u);
        // IHDR data byte 8 is the bit depth and byte 9 the colour type.
        EXPECT_EQ(chunks.front().data[8], c.bitDepth);
        EXPECT_EQ(chunks.front().data[9], c.colourType);
        const Chunk *phys = FindChunk(chunks, "pHYs");
        ASSERT_NE(phys, nullptr);
        ASSERT_EQ(phys->data.size(), 9u);
        // For example, 254.5 dpi becomes 254.5 / 0.0254 = 10019.7, stored as 10020, and 1200 dpi
        // becomes 47244.09, stored as 47244.
        EXPECT_EQ(BigEndian32(&phys->data[0]), c.pixelsPerMetre[0]);
        EXPECT_EQ(BigEndian32(&phys->data[4]), c.pixelsPerMetre[1]);
        EXPECT_EQ(phys->data[8], 1); // the unit is the metre

        QImage image;
        ImageResolution resolution;
        const CodecResult read = codec.Read(path, 0, image, resolution);
        ASSERT_TRUE(read.Ok()) << read.Message();
        EXPECT_EQ(image.format(), c.readFormat);
        EXPECT_EQ(image.size(), c.image.size());
        // The pixels are compared with the original, so a palette or grey encoding must lose
        // nothing.
        EXPECT_EQ(PixelsOf(image), PixelsOf(c.image));
        // The dpi must come back exactly as written, 254.5 and not 10020 × 0.0254 = 254.508, so
        // the reader cannot simply multiply pixels per metre by 0.0254.
        EXPECT_DOUBLE_EQ(resolution.dpiX, c.resolution.dpiX);
        EXPECT_DOUBLE_EQ(resolution.dpiY, c.resolution.dpiY);
        // The QImage also carries the pHYs values unchanged.
        EXPECT_EQ(image.dotsPerMeterX(), int(c.pixelsPerMetre[0]));
        EXPECT_EQ(image.dotsPerMeterY(), int(c.pixelsPerMetre[1]));
    }
}

TEST(PngWrite, OptionsReachTheFile)
{
    // A smooth gradient: adaptive filters have something to gain on it.
    QImage smooth(64, 16, QImage::Format_RGB888);
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(x * 4, y * 16, 128));
    }
    // zlib records a class of compression level in its stream header (FLEVEL, the top two
    // bits of the second byte): 0 for levels 0 and 1, 1 for 2 to 5, 2 for 6, 3 for 7 to 9.
    struct Case {
        const char *what;
        WriteParameters options;
        // The FLEVEL the zlib header must hold for the level asked.
        int zlibLevelClass;
    } cases[] = {
        {"defaults", WriteParameters{}, 2},
        {"stored", WithLevel(0), 0},
        {"fastest", WithLevel(1), 0},
        // The description is for the formats that carry one; a PNG gets no text chunk.
        {"smallest, with a description", WithLevel(9, "Drawn by Corvane"), 3},
        {"a description beyond Latin-1", WithLevel(6, "Plan \xE2\x84\x96 7"), 2},
    };
    TemporaryFolder folder;
    const PngCodec codec;
    const fs::path path = folder.Path() / "options.png";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(codec.Write(smooth, ImageResolution{}, path, c.options).Ok());
        const std::vector<Chunk> chunks = ChunksOf(ReadFile(path));
        const Bytes idat = ConcatenatedIdat(chunks);
        ASSERT_GE(idat.size(), 2u);
        // idat[0] is the zlib CMF byte and idat[1] the FLG byte; its top two bits are FLEVEL.
        EXPECT_EQ(idat[1] >> 6, c.zlibLevelClass);

        // One filter byte plus 3 bytes per pixel: 1 + 3 × 64 = 193 bytes per row, 3088 for the 16
        // rows.
        const size_t rowBytes = 1 + 3 * size_t(smooth.width());
        const Bytes raw = Inflate(idat, rowBytes * size_t(smooth.height()));
        ASSERT_EQ(raw.size(), rowBytes * size_t(smooth.height()));
        // Level 0 writes stored blocks, so the stream is the raw rows plus headers and checksum.
        if (c.options.pngCompressionLevel == 0) {
            EXPECT_GT(idat.size(), raw.size()); // stored blocks only add framing
        }
        bool filtered = false;
        // The first byte of each row is its filter type; this only holds because the file is not
        // interlaced.
        for (size_t row = 0; row < raw.size(); row += rowBytes)
            filtered = filtered || raw[row] != 0;
        EXPECT_TRUE(filtered) << "no row of a smooth RGB image chose a filter";

        // No text chunk of any kind is written, whatever the description holds.
        EXPECT_FALSE(FindChunk(chunks, "tEXt") || FindChunk(chunks, "iTXt") || FindChunk(chunks, "zTXt"));
    }

    // Palette indices are not filtered: differences between them mean nothing.
    ASSERT_TRUE(codec.Write(MakeIndexed(ManyColours(20)), ImageResolution{}, path, WriteParameters{}).Ok());
    // Twenty colours need an 8-bit palette, so each of the 4 rows has 1 filter byte and 6 index
    // bytes: 28 bytes in all.
    const Bytes raw = Inflate(ConcatenatedIdat(ChunksOf(ReadFile(path))), 4 * 7);
    ASSERT_EQ(raw.size(), 4u * 7u);
    // Every row starts with filter type 0.
    for (size_t row = 0; row < raw.size(); row += 7)
        EXPECT_EQ(raw[row], 0) << "row " << row / 7;
}

TEST(PngWrite, LargeUnfilteredPicturesComeOutTheSameOnAnyNumberOfThreads)
{
    // Unfiltered rows (palettes, and true colour when asked) are compressed in pieces of about a
    // quarter megabyte side by side; these pictures make several pieces, with rows of packed
    // indices that end inside a byte. The pieces must join into one zlib stream whose checksum
    // holds, give back every pixel, and make the same file whatever the number of threads.
    const auto picture = [](int width, int height, int colours, std::uint32_t seed) {
        // Runs of one colour imitate a drawing, so the pieces compress unevenly.
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width;) {
                seed = seed * 1664525u + 1013904223u;
                // The top 4 bits of the seed give a run of 1 to 16 pixels.
                const int run = 1 + int(seed >> 28);
                // An index below colours, so the picture never has more distinct colours than
                // asked; that count sets the palette depth.
                const int c = int((seed >> 8) % std::uint32_t(colours));
                for (int k = 0; k < run && x < width; ++k, ++x)
                    image.setPixel(x, y, qRgb(40 + c * 9, 255 - c * 11, (c * 37) % 256));
            }
        return image;
    };
    struct Case {
        const char *what;
        QImage image;
        ColourDepth depth;
        PngFilter filter;
        int bitDepth;
        int channels;
    } cases[] = {
        {"8-bit palette", picture(1100, 1300, 20, 1), ColourDepth::Automatic, PngFilter::Automatic, 8, 1},
        {"4-bit palette of odd width", picture(1001, 1700, 12, 2), ColourDepth::Automatic, PngFilter::Automatic, 4, 1},
        {"2-bit palette of a width one short of whole bytes", picture(2003, 1700, 4, 5), ColourDepth::Automatic,
         PngFilter::Automatic, 2, 1},
        {"1-bit palette", picture(4003, 1700, 2, 3), ColourDepth::Automatic, PngFilter::Automatic, 1, 1},
        {"true colour without filters", picture(700, 600, 200, 4), ColourDepth::TrueColour, PngFilter::None, 8, 3},
    };
    TemporaryFolder folder;
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Bytes> first;
        // The single-threaded file is kept as the reference, and the three-threaded one must equal
        // it byte for byte.
        for (int threads : {1, 3}) {
            WriteParameters parameters;
            parameters.colourDepth = c.depth;
            parameters.pngFilter = c.filter;
            parameters.threads = threads;
            const fs::path path = folder.Path() / ("pieces" + std::to_string(threads) + ".png");
            ASSERT_TRUE(codec.Write(c.image, ImageResolution{}, path, parameters).Ok());
            const Bytes file = ReadFile(path);
            const std::vector<Chunk> chunks = ChunksOf(file);
            ASSERT_GE(chunks.size(), 3u);
            EXPECT_EQ(chunks.front().data[8], c.bitDepth);
            EXPECT_EQ(chunks.back().type, "IEND");
            EXPECT_TRUE(std::all_of(chunks.begin(), chunks.end(), [](const Chunk &k) { return k.crcMatches; }));
            // One filter byte plus the packed row rounded up to whole bytes. For example, a 4-bit
            // row of 1001 pixels takes (4004 + 7) / 8 = 501 bytes, so 502 bytes per row.
            const size_t rowBytes = 1 + (size_t(c.image.width()) * size_t(c.channels * c.bitDepth) + 7) / 8;
            const size_t expected = rowBytes * size_t(c.image.height());
            // 3 << 18 is 786432 bytes, three quarter megabytes.
            ASSERT_GT(expected, size_t(3) << 18) << "not several pieces";
            const Bytes raw = Inflate(ConcatenatedIdat(chunks), expected);
            ASSERT_EQ(raw.size(), expected);
            for (size_t row = 0; row < raw.size(); row += rowBytes)
                ASSERT_EQ(raw[row], 0) << "row " << row / rowBytes;

            QImage back;
            ImageResolution resolution;
            ASSERT_TRUE(codec.Read(path, 0, back, resolution).Ok());
            EXPECT_EQ(PixelsOf(back), PixelsOf(c.image));
            if (first)
                EXPECT_TRUE(file == *first) << "the file depends on the number of threads";
            else
                first = file;
        }
    }
}

TEST(PngProbe, ReadsTheHeaderWithoutDecoding)
{
    PngRecipe noPhys;
    noPhys.width = 3;
    noPhys.height = 2;
    // Six grey samples of 128 for a 3 x 2 image.
    noPhys.samples.assign(6, 128);
    PngRecipe aspectOnly = noPhys;
    // Unit 0 gives only an aspect ratio, so the expected result is the same 96 x 96 dpi as with no
    // pHYs chunk at all.
    aspectOnly.pixelsPerMetre = std::array<std::uint32_t, 2>{2, 1};
    aspectOnly.resolutionUnit = 0;

    // A header that promises 100000 x 50000 RGB pixels followed by deflate data that is not
    // valid: only a probe that never touches the pixels can answer.
    PngRecipe huge = GradientRecipe();
    // The chunks are kept apart so that IHDR and IDAT can be swapped; pHYs stays, hence the 300 x
    // 150 dpi expected for this file.
    std::vector<Chunk> hugeChunks = ChunksFor(huge);
    // A new 13-byte IHDR that keeps 8-bit RGB, with compression, filter and interlace bytes of 0.
    hugeChunks[0].data = {0, 1, 0x86, 0xA0, 0, 0, 0xC3, 0x50, 8, 2, 0, 0, 0};
    for (Chunk &chunk : hugeChunks) {
        if (chunk.type == "IDAT")
            chunk.data = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF};
    }

    const Bytes gradient = Encode(GradientRecipe());
    struct Case {
        const char *what;
        Bytes file;
        std::optional<ImageInfo> info;
        bool readable;
    } cases[] = {
        {"a 16 x 16 RGB image at 300 x 150 dpi", gradient, ImageInfo{16, 16, {300, 150}}, true},
        {"no pHYs chunk", Encode(noPhys), ImageInfo{3, 2, {96, 96}}, true},
        {"pHYs with an aspect ratio only", Encode(aspectOnly), ImageInfo{3, 2, {96, 96}}, true},
        {"a huge header over broken data", Serialise(hugeChunks), ImageInfo{100000, 50000, {300, 150}}, false},
        {"cut inside IHDR", Bytes(gradient.begin(), gradient.begin() + 20), std::nullopt, false},
        {"a text file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, std::nullopt, false},
    };
    TemporaryFolder folder;
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / "probe.png";
        WriteFile(path, c.file);
        // Probe gives nullopt for every file it cannot read, including a missing one, as checked
        // at the end.
        EXPECT_EQ(codec.Probe(path), c.info);
        if (c.readable) {
            // A probe agrees with a full read.
            QImage image;
            ImageResolution resolution;
            ASSERT_TRUE(codec.Read(path, 0, image, resolution).Ok());
            // What a full read returns must match what the probe reported.
            EXPECT_EQ((ImageInfo{image.width(), image.height(), resolution}), c.info);
        }
    }
    EXPECT_EQ(codec.Probe(folder.Path() / "missing.png"), std::nullopt);
}

TEST(PngRead, DamagedFilesFailWithAClearError)
{
    const PngRecipe recipe = GradientRecipe();
    const Bytes good = Encode(recipe);
    const std::vector<Chunk> goodChunks = ChunksOf(good);
    // Both chunks are sure to exist in a file made by Encode, so the dereference is sound.
    const Chunk &idat = *FindChunk(goodChunks, "IDAT");
    const Chunk &iend = *FindChunk(goodChunks, "IEND");

    // Damage with the CRC left as it was, so that the chunk check catches it.
    const auto flipped = [&](size_t at) {
        // XOR with 0x55 changes the byte but leaves the stored CRC as it was.
        Bytes file = good;
        file.at(at) ^= 0x55;
        return file;
    };
    // Damage with a fresh CRC, so that the check of the content itself must catch it.
    const auto rebuilt = [&](const std::function<void(std::vector<Chunk> &)> &change) {
        // Rebuilt from the recipe rather than from the good bytes; Serialise gives every chunk a
        // correct CRC.
        std::vector<Chunk> chunks = ChunksFor(recipe);
        change(chunks);
        return Serialise(chunks);
    };
    const auto ihdrByte = [&](size_t at, std::uint8_t value) {
        // IHDR data holds the width in bytes 0 to 3, the height in 4 to 7, then the depth (8),
        // colour type (9) and interlace method (12). A width of 16 has only byte 3 non-zero, so
        // setting it to 0 makes the width zero.
        return rebuilt([=](std::vector<Chunk> &chunks) { chunks[0].data.at(at) = value; });
    };
    // A file made of only the first size bytes of the good one.
    const auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)); };

    // The first half of the rows, deflated properly: the stream ends before the image does.
    Bytes halfRows;
    // Eight rows of 1 + 48 unfiltered bytes, deflated as a complete stream, so that only the
    // amount of data is wrong.
    for (std::uint32_t y = 0; y < recipe.height / 2; ++y) {
        halfRows.push_back(0);
        for (std::uint32_t x = 0; x < recipe.width * 3; ++x)
            halfRows.push_back(std::uint8_t(recipe.samples[y * recipe.width * 3 + x]));
    }

    // The offsets the cases use: IDAT data starts 8 bytes after its chunk offset, so idat.offset +
    // 8 + size + 3 is the last byte of its CRC; 8 + 8 + 13 = 29 is the first CRC byte of IHDR.
    // chunks[2] is IDAT, after IHDR and pHYs.
    struct Case {
        const char *what;
        Bytes file;
        std::string expected; // a fragment of the message
        bool stopsAtEndOfFile;  // the message gives the file size as the place
    } cases[] = {
        {"an empty file", {}, "the file is empty", false},
        {"a text file", Bytes{'P', 'N', 'G', ' ', 'i', 's', ' ', 'a', ' ', 'f', 'o', 'r', 'm', 'a', 't'},
         "not a PNG file", false},
        {"the signature alone", cut(8), "ends before the image is complete", true},
        {"cut inside IHDR", cut(20), "ends before the image is complete", true},
        {"cut inside IDAT", cut(idat.offset + 8 + idat.data.size() / 2), "ends before the image is complete", true},
        {"cut before IEND", cut(iend.offset), "ends before the image is complete", true},
        {"a damaged byte in the IDAT data", flipped(idat.offset + 8 + idat.data.size() / 2),
         "cannot decode the PNG data (IDAT: ", false},
        {"a damaged IDAT CRC", flipped(idat.offset + 8 + idat.data.size() + 3), "IDAT: CRC error", false},
        {"a damaged IHDR CRC", flipped(8 + 8 + 13), "IHDR: CRC error", false},
        {"a width of zero", ihdrByte(3, 0), "width is zero", false},
        {"4-bit RGB", ihdrByte(8, 4), "bit depth", false},
        {"an unknown colour type", ihdrByte(9, 5), "color type", false},
        {"an unknown interlace method", ihdrByte(12, 2), "interlace", false},
        {"a palette image without PLTE", ihdrByte(9, 3), "PLTE", false},
        {"deflate data that is not deflate",
         rebuilt([](std::vector<Chunk> &chunks) { chunks[2].data = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1}; }),
         "IDAT", false},
        {"half the rows", rebuilt([&](std::vector<Chunk> &chunks) { chunks[2].data = Deflate(halfRows); }),
         "Not enough image data", false},
        {"no IDAT at all", rebuilt([](std::vector<Chunk> &chunks) { chunks.erase(chunks.begin() + 2); }),
         "IEND", false},
        // The top byte of the length of pHYs, the chunk after the 25 bytes of IHDR.
        {"a chunk length beyond 2^31", [&] { Bytes file = good; file.at(8 + 25) = 0xFF; return file; }(),
         "out of range", false},
    };

    TemporaryFolder folder;
    const PngCodec codec;
    const fs::path path = folder.Path() / "damaged.png";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.file);
        // Filled with a known pixel, so that any change made by a failed read shows.
        QImage image(1, 1, QImage::Format_RGB888);
        image.fill(qRgb(1, 2, 3));
        ImageResolution resolution{11, 22};
        const CodecResult result = codec.Read(path, 0, image, resolution);
        ASSERT_FALSE(result.Ok());
        const std::string message = result.Message();
        // Every message starts with the path of the file.
        EXPECT_EQ(message.rfind(path.string(), 0), 0u) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // And every message ends with a full stop.
        EXPECT_EQ(message.back(), '.');
        if (c.stopsAtEndOfFile) {
            // For a cut file, the place where reading stopped is its last byte.
            EXPECT_EQ(result.error->offset, c.file.size()) << message;
        }
        // A failed read leaves the caller's image and resolution alone.
        EXPECT_EQ(image.size(), QSize(1, 1));
        EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
        EXPECT_EQ(resolution, (ImageResolution{11, 22}));
    }

    QImage image;
    ImageResolution resolution;
    const CodecResult missing = codec.Read(folder.Path() / "missing.png", 0, image, resolution);
    // A missing file gets its own message rather than a decode error.
    EXPECT_NE(missing.Message().find("does not exist"), std::string::npos) << missing.Message();
}

// Lowers the largest file this process may write, so that a write fails part-way through as
// on a full disk; the signal that would otherwise end the process is ignored meanwhile.
class FileSizeLimit {
public:
    // Saves the old limit and handler, then lowers only the soft limit; the hard limit stays, so
    // the destructor can raise it again without privileges.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process. Ignored, it leaves the failing write to report an
        // error instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Raises the limit before restoring the handler, so the default handler never meets a write
    // over the lowered limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Not copyable: two copies would each restore the saved state.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(PngWrite, FailedWritesLeaveNoFileAndTheOldOneIntact)
{
    // Random bytes barely compress, so at level 0 the file is larger than 128 × 128 × 3 = 49152
    // bytes, far beyond the limit of 4096.
    QImage noise(128, 128, QImage::Format_RGB888);
    std::uint32_t state = 1;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width() * 3; ++x)
            noise.scanLine(y)[x] = uchar(NextNoise(state));
    }
    const Bytes oldContent{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    enum class Target { InMissingFolder, OverExistingFile, OverFolder, UnderRegularFile };
    struct Case {
        const char *what;
        Target target;
        QImage image;
        ImageResolution resolution;
        int compressionLevel;
        std::string expected;
        // Only the case that runs out of room lowers the file size limit.
        bool fileSizeLimit = false;
    } cases[] = {
        {"into a folder that does not exist", Target::InMissingFolder, MakeRgb888(), {}, 6, "does not exist"},
        {"a null image", Target::OverExistingFile, QImage(), {}, 6, "empty image"},
        {"a resolution of zero", Target::OverExistingFile, MakeRgb888(), {0, 96}, 6, "0 x 96 dpi"},
        {"a resolution that is not a number", Target::OverExistingFile, MakeRgb888(), {96, std::nan("")}, 6, "dpi"},
        {"compression level 10", Target::OverExistingFile, MakeRgb888(), {}, 10, "compression level 10"},
        // Unwritable whoever runs the test, root included.
        {"under a regular file", Target::UnderRegularFile, MakeRgb888(), {}, 6, "is not a folder"},
        {"over a folder of that name", Target::OverFolder, MakeRgb888(), {}, 6, "cannot replace the file"},
        {"running out of room half-way", Target::OverExistingFile, noise, {}, 0, "File too large", true},
    };
    const PngCodec codec;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so a file left behind by one case cannot hide in another.
        TemporaryFolder folder;
        fs::path path = folder.Path() / "out.png";
        switch (c.target) {
        case Target::InMissingFolder:
            path = folder.Path() / "missing" / "out.png";
            break;
        case Target::OverExistingFile:
            WriteFile(path, oldContent);
            break;
        case Target::OverFolder:
            fs::create_directory(path);
            break;
        case Target::UnderRegularFile:
            WriteFile(folder.Path() / "plain", oldContent);
            path = folder.Path() / "plain" / "out.png";
            break;
        }
        // The names before the write; a temporary file left by a failed write would add a name.
        const std::set<std::string> before = NamesIn(folder.Path());

        CodecResult result;
        {
            // The limit lives only for this block and is lifted before any check, so the rest of
            // the test writes normally.
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(4096);
            result = codec.Write(c.image, c.resolution, path, WithLevel(c.compressionLevel));
        }
        ASSERT_FALSE(result.Ok());
        // The message starts with the target path and ": ".
        EXPECT_EQ(result.Message().rfind(path.string() + ": ", 0), 0u) << result.Message();
        EXPECT_NE(result.Message().find(c.expected), std::string::npos) << result.Message();
        EXPECT_EQ(NamesIn(folder.Path()), before) << "a temporary file was left behind";
        if (c.target == Target::OverExistingFile) {
            // A failed write must not touch the file it would have replaced.
            EXPECT_EQ(ReadFile(path), oldContent);
        }
        if (c.target == Target::OverFolder) {
            // The folder at the target path is still there.
            EXPECT_TRUE(fs::is_directory(path));
        }
    }
}

TEST(PngWrite, ReadOnlyFolderRefusesTheWrite)
{
    // For root, the permission change below would not stop the write.
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root; PngWrite.FailedWritesLeaveNoFileAndTheOldOneIntact "
                        "writes under a regular file instead";
    TemporaryFolder folder;
    const fs::path path = folder.Path() / "out.png";
    WriteFile(path, Bytes{'o', 'l', 'd'});
    // The folder loses write permission, so no entry can be added, removed or renamed in it;
    // out.png keeps its own mode.
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    const CodecResult result = PngCodec().Write(MakeRgb888(), {}, path, WriteParameters{});
    // Permissions are restored before any check, so an assertion failure cannot leave a folder
    // that cannot be deleted.
    fs::permissions(folder.Path(), fs::perms::owner_all, fs::perm_options::add);
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.Message().find("no permission"), std::string::npos) << result.Message();
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
    // No temporary file was created next to the old one.
    EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::string>{"out.png"}));
}

TEST(PngWrite, ReplacesAnExistingFileKeepingItsPermissionsAndLinks)
{
    TemporaryFolder folder;
    const PngCodec codec;
    const fs::path real = folder.Path() / "real.png";
    const fs::path link = folder.Path() / "link.png";
    WriteFile(real, Bytes{'o', 'l', 'd'});
    ::chmod(real.c_str(), 0640);
    // A relative link target, resolved inside the folder.
    fs::create_symlink(real.filename(), link);

    // Written first through the file itself and then through the link, checking after each write.
    for (const fs::path &target : {real, link}) {
        SCOPED_TRACE(target.filename().string());
        // A different image on each pass, so the read back shows which write reached real.png.
        const QImage image = target == real ? MakeGrey() : MakeRgb888();
        ASSERT_TRUE(codec.Write(image, ImageResolution{300, 300}, target, WriteParameters{}).Ok());
        // Writing through the link must replace the file it points to, not the link itself.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::string>{"link.png", "real.png"}));
        struct stat status {};
        ASSERT_EQ(::stat(real.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0640u);
        QImage back;
        ImageResolution resolution;
        // Read from real.png, so on the second pass this proves the write through the link landed
        // there.
        ASSERT_TRUE(codec.Read(real, 0, back, resolution).Ok());
        EXPECT_EQ(PixelsOf(back), PixelsOf(image));
    }
}

} // namespace
} // namespace corvane
