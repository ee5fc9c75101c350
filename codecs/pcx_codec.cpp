/*
 * Reads and writes PCX pictures. ParseHeader fills a PcxHeader from the fixed 128-byte header and
 * rejects unknown layouts. DecodePcx picks a QImage format from the bits per pixel and the plane
 * count, pulls each scanline of all planes through LineDecoder to undo the run-length coding, and
 * unpacks the planes into pixels. Its palette comes from the file's tail, the header or a grey
 * ramp. EncodePcx converts the picture to the requested depth and chooses a one-bit, 8-bit palette
 * or three-plane colour layout. It then writes the header, the lines (run-length coded or not)
 * and, for palettes, the 256-colour tail.
 */
#include "codecs/pcx_codec.h"

#include "codecs/byte_io.h"
#include "codecs/colour_depth.h"
#include "codecs/raster_support.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 1> kExtensions{"pcx"};

// Pixel data starts at this offset: the header parse skips up to it and LineDecoder starts reading
// there.
constexpr std::size_t kHeaderSize = 128;
constexpr std::uint8_t kManufacturer = 0x0A;
// The 256-colour palette follows this byte at 769 bytes from the end.
constexpr std::uint8_t kPaletteMark = 0x0C;
// The trailer is the mark byte plus 256 RGB triples: 1 + 768 = 769.
constexpr std::size_t kPaletteTrailer = 769;

// A run packs at most 63 bytes into two, and a byte at most 8 pixels.
constexpr double kMaxPixelsPerByte = 63.0 / 2 * 8;

struct PcxHeader {
    int encoding = 1;
    int bitsPerPixel = 0;
    int planes = 0;
    long long width = 0;
    long long height = 0;
    int bytesPerLine = 0;
    int dpiX = 0;
    int dpiY = 0;
    std::array<QRgb, 16> palette{};
};

// Every field is read first and the reader is checked once, so a truncated header is reported
// before any field is judged. Each number given to FormatFailure is the header offset of the field
// it blames, following the read order: 0 for manufacturer, 2 for encoding, 3 for bits, 4 for the
// window and 66 for bytes per line.
CodecResult ParseHeader(std::span<const std::uint8_t> bytes, PcxHeader &h)
{
    ByteReader reader(bytes);
    const std::uint8_t manufacturer = reader.U8();
    reader.U8(); // version
    h.encoding = reader.U8();
    h.bitsPerPixel = reader.U8();
    const int xmin = reader.U16Le();
    const int ymin = reader.U16Le();
    const int xmax = reader.U16Le();
    const int ymax = reader.U16Le();
    h.dpiX = reader.U16Le();
    h.dpiY = reader.U16Le();
    for (QRgb &entry : h.palette) {
        const std::span<const std::uint8_t> rgb = reader.Take(3);
        if (!rgb.empty())
            entry = qRgb(rgb[0], rgb[1], rgb[2]);
    }
    reader.U8(); // reserved
    h.planes = reader.U8();
    h.bytesPerLine = reader.U16Le();
    // Reading stops at offset 68, so this skips the remaining 60 bytes; a file shorter than 128
    // bytes then fails as truncated.
    reader.Skip(kHeaderSize - reader.Offset());
    if (reader.Failed())
        return Truncated(reader, "the PCX header");
    if (manufacturer != kManufacturer)
        return FormatFailure("this is not a PCX picture (its first byte is not 10)", 0);
    if (h.encoding != 0 && h.encoding != 1)
        return FormatFailure("the PCX encoding " + std::to_string(h.encoding) + " is not known", 2);
    if (xmax < xmin || ymax < ymin)
        return FormatFailure("the picture window of the PCX header is inside out", 4);
    // The window is inclusive, so xmin 0 and xmax 639 give 640 pixels.
    h.width = xmax - xmin + 1LL;
    h.height = ymax - ymin + 1LL;
    // The accepted layouts are one plane of 1, 2, 4 or 8 bits, two to four planes of one bit, or
    // three or four planes of 8 bits.
    const bool known = (h.planes == 1 && (h.bitsPerPixel == 1 || h.bitsPerPixel == 2 || h.bitsPerPixel == 4 ||
                                          h.bitsPerPixel == 8)) ||
                       (h.bitsPerPixel == 1 && h.planes >= 2 && h.planes <= 4) ||
                       (h.bitsPerPixel == 8 && (h.planes == 3 || h.planes == 4));
    if (!known)
        return FormatFailure(std::to_string(h.planes) + " planes of " + std::to_string(h.bitsPerPixel) +
                                 " bits are not a PCX layout",
                             3);
    // For example, a 100-pixel line at 1 bit needs (100 + 7) / 8 = 13 bytes per plane, so a header
    // giving 12 is refused.
    if (h.bytesPerLine < (h.width * h.bitsPerPixel + 7) / 8)
        return FormatFailure("a PCX line of " + std::to_string(h.bytesPerLine) + " bytes cannot hold " +
                                 std::to_string(h.width) + " pixels",
                             66);
    return {};
}

// A zero in the header means no resolution is recorded, and it is read as 96 dpi.
double DpiOf(int dpi) { return dpi > 0 ? dpi : 96; }

// Hands out the decoded bytes of the picture one plane line at a time; runs may go on from one
// line to the next, as some writers let them.
class LineDecoder {
public:
    // The reader starts at the pixel data, just past the header.
    LineDecoder(std::span<const std::uint8_t> bytes, bool encoded) : m_reader(bytes, kHeaderSize), m_encoded(encoded) {}

    // Fills the whole span, so the caller passes a buffer for one scanline of all its planes.
    // Returns false as soon as the data runs out.
    bool Next(std::span<std::uint8_t> line)
    {
        for (std::uint8_t &out : line) {
            // A run of none is legal and says nothing, so it may take several reads.
            while (m_count == 0) {
                const std::uint8_t b = m_reader.U8();
                // When the top two bits are set, the low six give the count and the next byte
                // gives the value, so C3 41 yields three bytes of 41. Unencoded files take every
                // byte literally.
                if (m_encoded && (b & 0xC0) == 0xC0) {
                    m_count = b & 0x3F;
                    m_value = m_reader.U8();
                } else {
                    m_count = 1;
                    m_value = b;
                }
                // The check comes after both reads, so a count byte at the very end of the data
                // also counts as running out.
                if (m_reader.Failed())
                    return false;
            }
            out = m_value;
            --m_count;
        }
        return true;
    }

    // Gives the caller the failure offset for its error message.
    const ByteReader &Reader() const { return m_reader; }

private:
    ByteReader m_reader;
    bool m_encoded;
    int m_count = 0;
    std::uint8_t m_value = 0;
};

} // namespace

bool IsPcxHeader(std::span<const std::uint8_t> bytes)
{
    // Manufacturer 10, a known version, encoding 0 or 1, and a plausible depth.
    if (bytes.size() < 4 || bytes[0] != kManufacturer || bytes[2] > 1)
        return false;
    const std::uint8_t version = bytes[1];
    const std::uint8_t bits = bytes[3];
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

std::optional<ImageInfo> ProbePcx(std::span<const std::uint8_t> bytes)
{
    PcxHeader h;
    // The 65536 bound keeps the narrowing cast to int below in range.
    if (!ParseHeader(bytes, h).Ok() || h.width > 65536 || h.height > 65536)
        return std::nullopt;
    return ImageInfo{static_cast<int>(h.width), static_cast<int>(h.height), {DpiOf(h.dpiX), DpiOf(h.dpiY)}, 1};
}

CodecResult DecodePcx(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution)
{
    PcxHeader h;
    if (CodecResult parsed = ParseHeader(bytes, h); !parsed.Ok())
        return parsed;
    // The size is checked against the file length before anything is allocated, since no byte can
    // unpack to more than kMaxPixelsPerByte pixels.
    if (auto refused = CheckDecodeSize(h.width, h.height, bytes.size(), kMaxPixelsPerByte))
        return FormatFailure(*refused);
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height);
    const int bpp = h.bitsPerPixel;

    QImage::Format format = QImage::Format_Indexed8;
    QList<QRgb> palette;
    // Three or four byte planes become RGB888 and one 1-bit plane becomes Mono with black at index
    // 0. One 8-bit plane takes the trailing palette or a grey ramp. Everything else is indexed
    // through the header's sixteen colours.
    if (bpp == 8 && h.planes >= 3) {
        format = QImage::Format_RGB888;
    } else if (bpp == 1 && h.planes == 1) {
        format = QImage::Format_Mono;
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bpp == 8) {
        // The palette at the end; without it the indexes are grey levels.
        if (bytes.size() >= kHeaderSize + kPaletteTrailer && bytes[bytes.size() - kPaletteTrailer] == kPaletteMark) {
            // Steps past the mark byte; the 768 palette bytes run up to the end of the file.
            const std::uint8_t *p = bytes.data() + bytes.size() - kPaletteTrailer + 1;
            for (int i = 0; i < 256; ++i, p += 3)
                palette.append(qRgb(p[0], p[1], p[2]));
        } else {
            for (int i = 0; i < 256; ++i)
                palette.append(qRgb(i, i, i));
        }
    } else {
        // 2 or 4 bits in one plane, or 2 to 4 planes of one bit: the header's sixteen colours.
        palette = QList<QRgb>(h.palette.begin(), h.palette.end());
    }

    QImage decoded(width, height, format);
    if (decoded.isNull())
        return FormatFailure(NoMemoryFor(width, height));
    // One buffer holds every plane of a line, each bytesPerLine long, so plane p starts at p *
    // bytesPerLine.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(h.bytesPerLine) * h.planes);
    std::vector<std::uint8_t> alpha;
    // A fourth 8-bit plane is kept aside as alpha and applied only after all lines are decoded.
    if (h.planes == 4 && bpp == 8)
        alpha.resize(static_cast<std::size_t>(width) * height);
    LineDecoder decoder(bytes, h.encoding == 1);
    for (int y = 0; y < height; ++y) {
        if (!decoder.Next(line))
            return FormatFailure("the PCX data ends at line " + std::to_string(y + 1) + " of " +
                                     std::to_string(height),
                                 decoder.Reader().FailedAt());
        uchar *out = decoded.scanLine(y);
        const std::uint8_t *plane = line.data();
        const std::size_t bpl = static_cast<std::size_t>(h.bytesPerLine);
        if (format == QImage::Format_RGB888) {
            for (int x = 0; x < width; ++x) {
                out[3 * x] = plane[x];
                out[3 * x + 1] = plane[bpl + x];
                out[3 * x + 2] = plane[2 * bpl + x];
            }
            if (!alpha.empty())
                std::copy_n(plane + 3 * bpl, width, &alpha[static_cast<std::size_t>(y) * width]);
        } else if (format == QImage::Format_Mono) {
            // Mono rows are copied unchanged; the palette set after the loop makes bit 0 black.
            std::copy_n(plane, (width + 7) / 8, out);
        } else if (h.planes == 1) {
            // Pixels are packed from the high bit. At 2 bits, x = 5 lies in byte 1 and is shifted
            // right by 8 - 2 * 2 = 4 to reach its pair.
            const int perByte = 8 / bpp;
            const int mask = (1 << bpp) - 1;
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uchar>(plane[x / perByte] >> (8 - bpp * (x % perByte + 1)) & mask);
        } else {
            // In planar layouts, plane p gives bit p of the index, so bits 1, 0, 1 in planes 0, 1,
            // 2 give index 5.
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int p = 0; p < h.planes; ++p)
                    index |= (plane[p * bpl + x / 8] >> (7 - x % 8) & 1) << p;
                out[x] = static_cast<uchar>(index);
            }
        }
    }
    // RGB888 has no colour table; for the other formats the palette is attached once all lines are
    // filled.
    if (format != QImage::Format_RGB888)
        decoded.setColorTable(palette);
    // An alpha plane that is all zeros is ignored, so the picture stays opaque instead of becoming
    // fully transparent.
    if (!alpha.empty() && std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 0; }))
        decoded = WithAlpha(decoded, alpha);
    resolution = {DpiOf(h.dpiX), DpiOf(h.dpiY)};
    SetResolution(decoded, resolution);
    image = std::move(decoded);
    return {};
}

CodecResult EncodePcx(const QImage &image, const ImageResolution &resolution, const WriteParameters &parameters,
                      std::vector<std::uint8_t> &bytes)
{
    // The header stores width - 1 and height - 1 in 16 bits, so 65536 is the largest side it can
    // record.
    if (image.width() > 65536 || image.height() > 65536)
        return FormatFailure("a PCX picture holds at most 65536 pixels a side");
    const QImage picture = PaletteIfExact(ConvertToDepth(image, parameters.colourDepth, parameters.dithering),
                                          parameters.colourDepth);
    const int width = picture.width();
    const int height = picture.height();

    // The layout: black and white in one bit, other palettes in eight, colour in three planes.
    enum class Layout { Bits, Palette, Colour } layout = Layout::Colour;
    QImage pixels;
    QList<QRgb> palette;
    // One bit per pixel only when asked for: readers disagree on which of its values is white
    // (the format's own writers mean 1, some readers take 0), while an 8-bit palette says it.
    if (parameters.colourDepth == ColourDepth::Bilevel && IsBlackAndWhite(picture)) {
        // If the converted picture is not purely black and white, this branch is skipped and the
        // format tests below choose the layout.
        layout = Layout::Bits;
        pixels = picture.convertToFormat(QImage::Format_Indexed8);
        palette = pixels.colorTable();
    } else if (picture.format() == QImage::Format_Grayscale8) {
        // Grey levels are their own indexes into a grey palette.
        layout = Layout::Palette;
        // The grey bytes are copied rather than converted, so each grey level keeps its value as
        // its index into the ramp below.
        pixels = QImage(width, height, QImage::Format_Indexed8);
        for (int y = 0; y < height; ++y)
            std::copy_n(picture.constScanLine(y), width, pixels.scanLine(y));
        for (int i = 0; i < 256; ++i)
            palette.append(qRgb(i, i, i));
    } else if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono ||
               picture.format() == QImage::Format_MonoLSB) {
        layout = Layout::Palette;
        pixels = picture.convertToFormat(QImage::Format_Indexed8);
        palette = pixels.colorTable();
    } else {
        // Any other format is written as three planes of 8-bit RGB; no alpha plane is ever
        // written.
        pixels = picture.convertToFormat(QImage::Format_RGB888);
    }
    const int bpp = layout == Layout::Bits ? 1 : 8;
    const int planes = layout == Layout::Colour ? 3 : 1;
    // Lines hold an even number of bytes.
    const int bytesPerLine = ((width * bpp + 7) / 8 + 1) / 2 * 2;
    const bool encode = parameters.pcxCompression == PcxCompression::Rle;

    ByteWriter out;
    out.U8(kManufacturer);
    out.U8(5); // version 5: 256-colour palettes and 24-bit colour
    out.U8(encode ? 1 : 0);
    out.U8(bpp);
    out.U16Le(0);
    out.U16Le(0);
    out.U16Le(width - 1);
    out.U16Le(height - 1);
    // Resolutions are rounded and clamped into 16 bits. NaN or infinity writes 0, which DpiOf
    // reads back as 96 dpi.
    auto dpi = [](double value) { return std::isfinite(value) ? std::clamp<long>(std::lround(value), 0, 65535) : 0; };
    out.U16Le(dpi(resolution.dpiX));
    out.U16Le(dpi(resolution.dpiY));
    // The header palette: black and white for one bit, as readers expect it there.
    for (int i = 0; i < 16; ++i) {
        const QRgb c = layout == Layout::Bits ? (i == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) : qRgb(0, 0, 0);
        out.U8(qRed(c));
        out.U8(qGreen(c));
        out.U8(qBlue(c));
    }
    out.U8(0);
    out.U8(planes);
    out.U16Le(bytesPerLine);
    out.U16Le(picture.format() == QImage::Format_Grayscale8 ? 2 : 1); // palette of grey levels, or of colours
    out.U16Le(0);
    out.U16Le(0);
    // Zero-fills the header from offset 74 up to 128.
    out.Zeros(kHeaderSize - out.size());

    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine));
    for (int y = 0; y < height; ++y) {
        const uchar *in = pixels.constScanLine(y);
        for (int p = 0; p < planes; ++p) {
            // The line is cleared for every plane so that the pad byte of an odd line and any
            // unset bits stay zero.
            std::fill(line.begin(), line.end(), 0);
            if (layout == Layout::Bits) {
                // Bit 1 is white whatever index the picture gives white.
                for (int x = 0; x < width; ++x) {
                    // White is decided by colour, not index: only entries whose RGB, ignoring
                    // alpha, is 0xFFFFFF set their bit.
                    if ((palette.value(in[x]) & 0xFFFFFF) == 0xFFFFFF)
                        line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            } else if (layout == Layout::Palette) {
                std::copy_n(in, width, line.begin());
            } else {
                // Plane p takes component p of each RGB triple, so the planes are written in the
                // order red, green, blue.
                for (int x = 0; x < width; ++x)
                    line[x] = in[3 * x + p];
            }
            if (!encode) {
                out.Append(line);
                continue;
            }
            // Runs stay inside their line; a single byte that looks like a run count is stored
            // as a run of one.
            for (std::size_t x = 0; x < line.size();) {
                std::size_t run = 1;
                // A run stops at 63, the most six bits can count, and at the end of the line.
                while (x + run < line.size() && run < 63 && line[x + run] == line[x])
                    ++run;
                // A value of C0 or above would read as a count, so even a single such byte is
                // written as C1 followed by the byte.
                if (run > 1 || (line[x] & 0xC0) == 0xC0)
                    out.U8(0xC0 | run);
                out.U8(line[x]);
                x += run;
            }
        }
    }
    // Only the 8-bit palette layout writes this tail; colour tables shorter than 256 entries are
    // padded with black.
    if (layout == Layout::Palette) {
        out.U8(kPaletteMark);
        for (int i = 0; i < 256; ++i) {
            const QRgb c = palette.value(i, qRgb(0, 0, 0));
            out.U8(qRed(c));
            out.U8(qGreen(c));
            out.U8(qBlue(c));
        }
    }
    bytes = std::move(out.Bytes());
    return {};
}

std::string_view PcxCodec::Name() const { return "PCX"; }

std::span<const std::string_view> PcxCodec::Extensions() const { return kExtensions; }

CodecAbilities PcxCodec::Abilities() const { return CodecAbility::Read | CodecAbility::Write; }

bool PcxCodec::Sniff(std::span<const std::uint8_t> header) const { return IsPcxHeader(header); }

std::optional<ImageInfo> PcxCodec::Probe(const std::filesystem::path &path) const
{
    // Only the first 128 bytes are read, so probing never touches the pixel data.
    return ProbePcx(ReadFilePart(path, 0, kHeaderSize));
}

CodecResult PcxCodec::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                           ImageResolution &resolution) const
{
    if (pageIndex != 0)
        return CodecFailure(path, "a PCX file holds one page only");
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) { return DecodePcx(bytes, image, resolution); });
}

CodecResult PcxCodec::Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                            const WriteParameters &parameters) const
{
    std::vector<std::uint8_t> bytes;
    if (CodecResult encoded = EncodePcx(image, resolution, parameters, bytes); !encoded.Ok())
        return NameFile(encoded, path);
    return WriteBytesSafely(path, bytes);
}

} // namespace corvane
