#include "codecs/bmp_codec.h"

#include "codecs/byte_io.h"
#include "codecs/colour_depth.h"
#include "codecs/raster_support.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 3> kExtensions{"bmp", "dib", "rle"};

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12; // OS/2 1.x BITMAPCOREHEADER
constexpr std::uint32_t kInfoHeaderSize = 40; // Windows BITMAPINFOHEADER

// Compression codes of the info header.
enum : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3, // OS/2 2.x: Huffman 1D
    kJpeg = 4,      // OS/2 2.x: RLE24
    kPng = 5,
    kAlphaBitFields = 6,
};

// RLE describes many pixels with few bytes: runs of 255 in two bytes, and moves and an early
// end mark that leave whole areas at index 0. A file that claims more than this many pixels per
// byte of its size is refused before anything is allocated; at two bytes a pixel while decoding,
// a 1 KB file may ask for at most 2 MB.
constexpr double kRlePixelsPerByte = 1024;
constexpr double kPlainPixelsPerByte = 8;

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

Channel ChannelOf(std::uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask != 0) {
        c.shift = std::countr_zero(mask);
        c.bits = std::min(std::popcount(mask >> c.shift), 32 - c.shift);
    }
    return c;
}

std::uint8_t Extract(std::uint32_t value, const Channel &c)
{
    if (c.mask == 0)
        return 0;
    const std::uint32_t v = (value & c.mask) >> c.shift;
    if (c.bits >= 8)
        return static_cast<std::uint8_t>(v >> (c.bits - 8));
    // Fewer bits are widened by repeating them (5 bits abcde give abcdeabc), which maps the
    // largest value to 255 and agrees with other readers to the last bit.
    std::uint32_t widened = 0;
    for (int shift = 8 - c.bits; shift > -c.bits; shift -= c.bits)
        widened |= shift >= 0 ? v << shift : v >> -shift;
    return static_cast<std::uint8_t>(widened);
}

struct DibHeader {
    std::uint32_t size = 0;
    long long width = 0;
    long long height = 0; // always positive; topDown says which way the rows go
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    std::int32_t pelsPerMetreX = 0;
    std::int32_t pelsPerMetreY = 0;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue, alpha
    bool os2 = false;                      // either OS/2 header: OS/2 meanings of the codes
    std::size_t paletteEntrySize = 4;
    std::size_t masksAfterHeader = 0; // bytes of masks between the header and the palette
};

bool IsWindowsHeaderSize(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

CodecResult ParseDibHeader(std::span<const std::uint8_t> bytes, std::size_t at, DibHeader &h)
{
    ByteReader reader(bytes, at);
    h.size = reader.U32Le();
    if (reader.Failed())
        return Truncated(reader, "the bitmap header");
    if (h.size == kCoreHeaderSize) {
        // OS/2 1.x: 16-bit sizes, three-byte palette entries, nothing else.
        h.width = reader.U16Le();
        h.height = reader.U16Le();
        reader.U16Le(); // planes
        h.bitsPerPixel = reader.U16Le();
        h.os2 = true;
        h.paletteEntrySize = 3;
        if (reader.Failed())
            return Truncated(reader, "the bitmap header");
        return {};
    }
    if (h.size < 16 || h.size > 4096)
        return FormatFailure("the bitmap header size " + std::to_string(h.size) + " is not one of a BMP header",
                             at);
    h.os2 = !IsWindowsHeaderSize(h.size);
    // Fields past the header's own size are absent and read as zero: the OS/2 2.x header may
    // stop after any field.
    const std::span<const std::uint8_t> fields = reader.Take(h.size - 4);
    if (reader.Failed())
        return Truncated(reader, "the bitmap header");
    std::vector<std::uint8_t> full(fields.begin(), fields.end());
    full.resize(std::max<std::size_t>(full.size(), 52), 0);
    ByteReader f(full);
    const std::int32_t width = f.I32Le();
    const std::int32_t height = f.I32Le();
    f.U16Le(); // planes
    h.bitsPerPixel = f.U16Le();
    h.compression = f.U32Le();
    f.U32Le(); // image size
    h.pelsPerMetreX = f.I32Le();
    h.pelsPerMetreY = f.I32Le();
    h.coloursUsed = f.U32Le();
    f.U32Le(); // colours important
    if (height == INT_MIN)
        return FormatFailure("the bitmap height is not valid", at + 8);
    h.width = width;
    h.height = height < 0 ? -static_cast<long long>(height) : height;
    h.topDown = height < 0;
    if (!h.os2 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        if (h.size >= 52) {
            for (int i = 0; i < (h.size >= 56 ? 4 : 3); ++i)
                h.masks[i] = f.U32Le();
        } else {
            // The 40-byte header keeps its masks after itself, before the palette.
            const int count = h.compression == kAlphaBitFields ? 4 : 3;
            ByteReader m(bytes, at + h.size);
            for (int i = 0; i < count; ++i)
                h.masks[i] = m.U32Le();
            if (m.Failed())
                return Truncated(m, "the colour masks");
            h.masksAfterHeader = 4u * count;
        }
    } else if (!h.os2 && h.size >= 56 && h.compression == kRgb) {
        // Later headers carry an alpha mask even without bit fields.
        f.Seek(48);
        h.masks[3] = f.U32Le();
    }
    return {};
}

double DpiOf(std::int32_t pelsPerMetre)
{
    if (pelsPerMetre <= 0)
        return 96;
    // Whole pixels per metre are 0.0254 dpi apart; a tenth of a dpi gives back what was saved.
    return std::round(pelsPerMetre * 0.0254 * 10.0) / 10.0;
}

// Turns the indexes of a run-length stream into rows; `indexes` holds width x height bytes, the
// stored order (first row is the bottom one unless top-down).
CodecResult DecodeRle(ByteReader &reader, const DibHeader &h, std::vector<std::uint8_t> &indexes)
{
    const bool four = h.compression == kRle4;
    const long long width = h.width;
    const long long height = h.height;
    long long x = 0;
    long long y = 0;
    auto put = [&](std::uint8_t index) {
        // A run that passes the end of its row is cut there, as it would have been drawn.
        if (x < width && y < height)
            indexes[static_cast<std::size_t>(y * width + x)] = index;
        ++x;
    };
    while (y < height) {
        const std::size_t at = reader.Offset();
        const std::uint8_t count = reader.U8();
        const std::uint8_t value = reader.U8();
        if (reader.Failed()) {
            return FormatFailure("the run-length data ends at row " + std::to_string(y + 1) + " of " +
                                     std::to_string(height) + ", before its end mark",
                                 reader.FailedAt());
        }
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0: // end of row
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return {};
        case 2: { // move right and up
            const std::uint8_t dx = reader.U8();
            const std::uint8_t dy = reader.U8();
            if (reader.Failed())
                return Truncated(reader, "a run-length move");
            x += dx;
            y += dy;
            break;
        }
        default: { // `value` pixels stored as they are, padded to a 16-bit boundary
            const std::size_t length = four ? (value + 1u) / 2 : value;
            const std::span<const std::uint8_t> run = reader.Take(length + (length & 1));
            if (reader.Failed())
                return FormatFailure("a run of " + std::to_string(value) + " pixels passes the end of the file",
                                     at);
            for (int i = 0; i < value; ++i)
                put(four ? (i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i]);
            break;
        }
        }
    }
    return {};
}

CodecResult DecodeDibAt(std::span<const std::uint8_t> bytes, std::size_t headerAt, std::size_t pixelsAt,
                        DibKind kind, QImage &image, ImageResolution &resolution)
{
    DibHeader h;
    if (CodecResult parsed = ParseDibHeader(bytes, headerAt, h); !parsed.Ok())
        return parsed;
    const int bpp = h.bitsPerPixel;
    if (kind == DibKind::IconWithMask)
        h.height /= 2; // the colour rows, then as many mask rows
    if (h.width <= 0 || h.height <= 0)
        return FormatFailure("the bitmap size " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                                 " is not valid",
                             headerAt + 4);

    // What the compression code means for this header and depth.
    bool rle = false;
    if (h.compression == kRle8 || h.compression == kRle4) {
        if ((h.compression == kRle8 && bpp != 8) || (h.compression == kRle4 && bpp != 4))
            return FormatFailure(std::string(h.compression == kRle8 ? "RLE8" : "RLE4") + " data with " +
                                 std::to_string(bpp) + " bits per pixel is not valid");
        rle = true;
    } else if (h.os2 && (h.compression == kBitFields || h.compression == kJpeg)) {
        return FormatFailure(std::string("OS/2 bitmaps compressed with ") +
                             (h.compression == kBitFields ? "Huffman 1D" : "RLE24") + " are not supported");
    } else if (h.compression == kJpeg || h.compression == kPng) {
        return FormatFailure(std::string("bitmaps holding ") + (h.compression == kJpeg ? "JPEG" : "PNG") +
                             " data are not supported");
    } else if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        if (bpp != 16 && bpp != 32)
            return FormatFailure("colour masks with " + std::to_string(bpp) + " bits per pixel are not valid");
    } else if (h.compression != kRgb) {
        return FormatFailure("the compression code " + std::to_string(h.compression) + " is not one of BMP");
    }
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return FormatFailure(std::to_string(bpp) + " bits per pixel is not a BMP depth", headerAt + 14);
    if (auto refused = CheckDecodeSize(h.width, h.height, bytes.size(), rle ? kRlePixelsPerByte : kPlainPixelsPerByte))
        return FormatFailure(*refused);

    // The palette, padded with black to every index the depth can hold.
    QList<QRgb> palette;
    const std::size_t paletteAt = headerAt + h.size + h.masksAfterHeader;
    if (bpp <= 8) {
        std::size_t count = std::size_t(1) << bpp;
        if (h.coloursUsed != 0 && h.coloursUsed < count)
            count = h.coloursUsed;
        // The pixels may start right after fewer entries than the header claims.
        if (pixelsAt > paletteAt)
            count = std::min(count, (pixelsAt - paletteAt) / h.paletteEntrySize);
        ByteReader reader(bytes, paletteAt);
        for (std::size_t i = 0; i < count; ++i) {
            const std::span<const std::uint8_t> e = reader.Take(h.paletteEntrySize);
            if (reader.Failed())
                return Truncated(reader, "the palette");
            palette.append(qRgb(e[2], e[1], e[0]));
        }
        while (palette.size() < (1 << bpp))
            palette.append(qRgb(0, 0, 0));
        if (pixelsAt <= paletteAt)
            pixelsAt = paletteAt + count * h.paletteEntrySize;
    } else if (pixelsAt <= paletteAt) {
        // Colours listed for deeper pictures are only a hint for palette displays; skip them.
        pixelsAt = paletteAt + std::size_t(std::min<std::uint32_t>(h.coloursUsed, 256)) * h.paletteEntrySize;
    }
    if (pixelsAt > bytes.size())
        return FormatFailure("the pixel data would start at byte " + std::to_string(pixelsAt) +
                             ", past the end of the file");

    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    auto rowOf = [&](int stored) { return h.topDown ? stored : height - 1 - stored; };
    ByteReader reader(bytes, pixelsAt);

    QImage decoded;
    if (rle) {
        std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * height, 0);
        if (CodecResult run = DecodeRle(reader, h, indexes); !run.Ok())
            return run;
        decoded = QImage(width, height, QImage::Format_Indexed8);
        if (decoded.isNull())
            return FormatFailure(NoMemoryFor(width, height));
        for (int r = 0; r < height; ++r)
            std::copy_n(&indexes[static_cast<std::size_t>(r) * width], width, decoded.scanLine(rowOf(r)));
        decoded.setColorTable(palette);
    } else {
        const std::size_t stride = static_cast<std::size_t>((h.width * bpp + 31) / 32 * 4);
        const std::size_t used = static_cast<std::size_t>((h.width * bpp + 7) / 8);
        // The last row may go without its padding.
        const std::size_t needed = stride * (height - 1) + used;
        if (reader.Remaining() < needed)
            return FormatFailure("the pixel data needs " + std::to_string(needed) + " bytes from byte " +
                                 std::to_string(pixelsAt) + " but the file has " +
                                 std::to_string(reader.Remaining()));
        const QImage::Format format = bpp == 1   ? QImage::Format_Mono
                                      : bpp <= 8 ? QImage::Format_Indexed8
                                                 : QImage::Format_RGB888;
        decoded = QImage(width, height, format);
        if (decoded.isNull())
            return FormatFailure(NoMemoryFor(width, height));
        const Channel red = ChannelOf(h.masks[0] ? h.masks[0] : bpp == 16 ? 0x7C00 : 0xFF0000);
        const Channel green = ChannelOf(h.masks[1] ? h.masks[1] : bpp == 16 ? 0x03E0 : 0x00FF00);
        const Channel blue = ChannelOf(h.masks[2] ? h.masks[2] : bpp == 16 ? 0x001F : 0x0000FF);
        // Icons keep their alpha in the fourth byte without saying so.
        const Channel alpha = ChannelOf(kind == DibKind::IconWithMask && bpp == 32 && h.masks[3] == 0
                                            ? 0xFF000000u
                                            : h.masks[3]);
        std::vector<std::uint8_t> alphas;
        if (alpha.mask != 0 && bpp >= 16)
            alphas.resize(static_cast<std::size_t>(width) * height);
        for (int r = 0; r < height; ++r) {
            const std::uint8_t *in = bytes.data() + pixelsAt + stride * r;
            const int y = rowOf(r);
            uchar *out = decoded.scanLine(y);
            switch (bpp) {
            case 1:
                std::copy_n(in, used, out);
                break;
            case 2:
            case 4:
            case 8: {
                const int perByte = 8 / bpp;
                const int mask = (1 << bpp) - 1;
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<uchar>(in[x / perByte] >> (8 - bpp * (x % perByte + 1)) & mask);
                break;
            }
            case 24:
                for (int x = 0; x < width; ++x, in += 3, out += 3) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
                break;
            default: { // 16 and 32 through masks
                std::uint8_t *a = alphas.empty() ? nullptr : &alphas[static_cast<std::size_t>(y) * width];
                for (int x = 0; x < width; ++x, out += 3) {
                    std::uint32_t v;
                    if (bpp == 16) {
                        v = in[0] | in[1] << 8;
                        in += 2;
                    } else {
                        v = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
                            std::uint32_t(in[3]) << 24;
                        in += 4;
                    }
                    out[0] = Extract(v, red);
                    out[1] = Extract(v, green);
                    out[2] = Extract(v, blue);
                    if (a)
                        a[x] = Extract(v, alpha);
                }
                break;
            }
            }
        }
        if (bpp <= 8)
            decoded.setColorTable(bpp == 1 ? palette.mid(0, 2) : palette);
        // An alpha channel that is zero everywhere was left unused by its writer.
        if (!alphas.empty() && std::any_of(alphas.begin(), alphas.end(), [](std::uint8_t v) { return v != 0; }))
            decoded = WithAlpha(decoded, alphas);
        else
            alphas.clear();
        if (kind == DibKind::IconWithMask && alphas.empty()) {
            // The transparency mask: one bit per pixel, 1 where the picture is transparent. An
            // icon that stops before it is taken as opaque.
            const std::size_t maskStride = static_cast<std::size_t>((h.width + 31) / 32 * 4);
            const std::size_t maskAt = pixelsAt + stride * height;
            if (maskAt + maskStride * height <= bytes.size()) {
                std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height);
                for (int r = 0; r < height; ++r) {
                    const std::uint8_t *in = bytes.data() + maskAt + maskStride * r;
                    std::uint8_t *a = &mask[static_cast<std::size_t>(rowOf(r)) * width];
                    for (int x = 0; x < width; ++x)
                        a[x] = (in[x / 8] >> (7 - x % 8) & 1) ? 0 : 255;
                }
                if (std::any_of(mask.begin(), mask.end(), [](std::uint8_t a) { return a == 0; }))
                    decoded = WithAlpha(decoded, mask);
            }
        }
    }
    resolution = {DpiOf(h.pelsPerMetreX), DpiOf(h.pelsPerMetreY)};
    SetResolution(decoded, resolution);
    image = std::move(decoded);
    return {};
}

// ----------------------------------------------------------------------------------------------
// Writing.
// ----------------------------------------------------------------------------------------------

// Runs of one index, and stretches of differing ones stored as they are, one row at a time.
void EncodeRle8Row(const uchar *row, int width, ByteWriter &out)
{
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x])
            ++run;
        if (run >= 3 || width - x < 3) {
            out.U8(run);
            out.U8(row[x]);
            x += run;
            continue;
        }
        // A literal stretch goes on until three equal pixels would start a run.
        int length = 0;
        while (x + length < width && length < 255) {
            if (x + length + 2 < width && row[x + length] == row[x + length + 1] &&
                row[x + length] == row[x + length + 2])
                break;
            ++length;
        }
        if (length < 3) {
            // Stretches of one or two pixels would read as escape codes; they go as runs of one.
            for (int i = 0; i < length; ++i) {
                out.U8(1);
                out.U8(row[x + i]);
            }
        } else {
            out.U8(0);
            out.U8(length);
            out.Append(std::span<const std::uint8_t>(row + x, length));
            if (length & 1)
                out.U8(0);
        }
        x += length;
    }
}

} // namespace

CodecResult DecodeBmp(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution)
{
    ByteReader reader(bytes);
    const std::uint8_t b = reader.U8();
    const std::uint8_t m = reader.U8();
    reader.U32Le(); // file size, often wrong
    reader.U32Le(); // reserved
    const std::uint32_t pixelsAt = reader.U32Le();
    if (reader.Failed())
        return Truncated(reader, "the file header");
    if (b != 'B' || m != 'M')
        return FormatFailure("this is not a BMP file (it does not start with \"BM\")", 0);
    return DecodeDibAt(bytes, kFileHeaderSize, pixelsAt, DibKind::Plain, image, resolution);
}

CodecResult DecodeDib(std::span<const std::uint8_t> bytes, DibKind kind, QImage &image, ImageResolution &resolution)
{
    return DecodeDibAt(bytes, 0, 0, kind, image, resolution);
}

std::optional<ImageInfo> ProbeBmp(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    DibHeader h;
    if (!ParseDibHeader(bytes, kFileHeaderSize, h).Ok() || h.width <= 0 || h.height <= 0 || h.width > INT_MAX ||
        h.height > INT_MAX)
        return std::nullopt;
    return ImageInfo{static_cast<int>(h.width), static_cast<int>(h.height),
                     {DpiOf(h.pelsPerMetreX), DpiOf(h.pelsPerMetreY)}, 1};
}

CodecResult EncodeBmp(const QImage &image, const ImageResolution &resolution, const WriteParameters &parameters,
                      std::vector<std::uint8_t> &bytes)
{
    const bool os2 = parameters.bmpVariant == BmpVariant::Os2;
    if (os2 && (image.width() > 65535 || image.height() > 65535))
        return FormatFailure("an OS/2 bitmap holds at most 65535 pixels a side");
    const bool rle = !os2 && parameters.bmpCompression == BmpCompression::Rle;

    QImage picture = ConvertToDepth(image, parameters.colourDepth, parameters.dithering);
    if (rle)
        picture = ReduceColours(picture, 256, parameters.dithering);
    else
        picture = PaletteIfExact(picture, parameters.colourDepth);
    // 1, 4 or 8 bits for palettes, 24 for everything else.
    int bpp = 24;
    QList<QRgb> palette;
    if (picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB ||
        picture.format() == QImage::Format_Indexed8) {
        picture = picture.convertToFormat(QImage::Format_Indexed8);
        palette = picture.colorTable();
        bpp = rle ? 8 : palette.size() <= 2 ? 1 : palette.size() <= 16 ? 4 : 8;
    } else {
        picture = picture.convertToFormat(QImage::Format_RGB888);
    }
    const int width = picture.width();
    const int height = picture.height();
    const std::size_t stride = static_cast<std::size_t>((static_cast<long long>(width) * bpp + 31) / 32 * 4);
    const std::size_t entrySize = os2 ? 3 : 4;
    const std::size_t headerSize = os2 ? kCoreHeaderSize : kInfoHeaderSize;
    const std::size_t pixelsAt = kFileHeaderSize + headerSize + entrySize * palette.size();

    ByteWriter pixels;
    if (rle) {
        for (int y = height - 1; y >= 0; --y) {
            EncodeRle8Row(picture.constScanLine(y), width, pixels);
            pixels.U8(0);
            pixels.U8(y == 0 ? 1 : 0); // end of row, or of the picture after the last one
        }
    } else {
        pixels.Bytes().reserve(stride * height);
        std::vector<std::uint8_t> row(stride);
        for (int y = height - 1; y >= 0; --y) {
            std::fill(row.begin(), row.end(), 0);
            const uchar *in = picture.constScanLine(y);
            if (bpp == 24) {
                for (int x = 0; x < width; ++x) {
                    row[3 * x] = in[3 * x + 2];
                    row[3 * x + 1] = in[3 * x + 1];
                    row[3 * x + 2] = in[3 * x];
                }
            } else {
                const int perByte = 8 / bpp;
                for (int x = 0; x < width; ++x)
                    row[x / perByte] |= static_cast<std::uint8_t>(in[x] << (8 - bpp * (x % perByte + 1)));
            }
            pixels.Append(row);
        }
    }

    auto pelsPerMetre = [](double dpi) {
        return std::isfinite(dpi) && dpi > 0 ? static_cast<std::uint32_t>(std::lround(std::min(dpi, 1e6) / 0.0254)) : 0u;
    };
    ByteWriter out;
    out.U8('B');
    out.U8('M');
    out.U32Le(static_cast<std::uint32_t>(pixelsAt + pixels.size()));
    out.U32Le(0);
    out.U32Le(static_cast<std::uint32_t>(pixelsAt));
    out.U32Le(static_cast<std::uint32_t>(headerSize));
    if (os2) {
        out.U16Le(width);
        out.U16Le(height);
        out.U16Le(1);
        out.U16Le(bpp);
    } else {
        out.U32Le(width);
        out.U32Le(height);
        out.U16Le(1);
        out.U16Le(bpp);
        out.U32Le(rle ? kRle8 : kRgb);
        out.U32Le(static_cast<std::uint32_t>(pixels.size()));
        out.U32Le(pelsPerMetre(resolution.dpiX));
        out.U32Le(pelsPerMetre(resolution.dpiY));
        out.U32Le(static_cast<std::uint32_t>(palette.size()));
        out.U32Le(0);
    }
    for (QRgb c : palette) {
        out.U8(qBlue(c));
        out.U8(qGreen(c));
        out.U8(qRed(c));
        if (!os2)
            out.U8(0);
    }
    out.Append(pixels.Bytes());
    bytes = std::move(out.Bytes());
    return {};
}

std::string_view BmpCodec::Name() const { return "BMP"; }

std::span<const std::string_view> BmpCodec::Extensions() const { return kExtensions; }

CodecAbilities BmpCodec::Abilities() const { return CodecAbility::Read | CodecAbility::Write; }

bool BmpCodec::Sniff(std::span<const std::uint8_t> header) const
{
    if (header.size() < 18 || header[0] != 'B' || header[1] != 'M')
        return false;
    const std::uint32_t size = header[14] | header[15] << 8 | header[16] << 16 | std::uint32_t(header[17]) << 24;
    return size == kCoreHeaderSize || (size >= 16 && size <= 124);
}

std::optional<ImageInfo> BmpCodec::Probe(const std::filesystem::path &path) const
{
    const std::vector<std::uint8_t> head = ReadFilePart(path, 0, 256);
    return ProbeBmp(head);
}

CodecResult BmpCodec::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                           ImageResolution &resolution) const
{
    if (pageIndex != 0)
        return CodecFailure(path, "a BMP file holds one page only");
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) { return DecodeBmp(bytes, image, resolution); });
}

CodecResult BmpCodec::Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                            const WriteParameters &parameters) const
{
    std::vector<std::uint8_t> bytes;
    if (CodecResult encoded = EncodeBmp(image, resolution, parameters, bytes); !encoded.Ok())
        return NameFile(encoded, path);
    return WriteBytesSafely(path, bytes);
}

} // namespace corvane
