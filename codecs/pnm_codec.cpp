/*
 * Decodes portable any-map bytes into a QImage and encodes a QImage into raw any-map bytes; the
 * PnmCodec members wrap these two with file reading and writing. ParseHeader uses a TokenReader to
 * pull the magic digit, width, height and maximum value, and records where the samples start.
 * DecodePnm then takes the raw path (fixed-size rows through a ByteReader) or the plain path
 * (decimal tokens). EncodePnm first turns the picture into one matching pixel format and then
 * writes the magic number, comment lines, size, maximum value and packed rows.
 */
#include "codecs/pnm_codec.h"

#include "codecs/byte_io.h"
#include "codecs/colour_depth.h"
#include "codecs/raster_support.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <climits>

namespace corvane {

namespace {

// Reads the text parts of an any-map: decimal numbers between whitespace and comments.
class TokenReader {
public:
    // The reader keeps only a cursor over bytes it does not own, so the bytes must outlive it;
    // Number, Bit, SkipSpace and EndOfHeader all advance the same offset.
    explicit TokenReader(std::span<const std::uint8_t> bytes, std::size_t offset) : m_bytes(bytes), m_offset(offset) {}

    std::size_t Offset() const { return m_offset; }

    // Passes over whitespace and comments (from "#" to the end of its line).
    void SkipSpace()
    {
        while (m_offset < m_bytes.size()) {
            const std::uint8_t c = m_bytes[m_offset];
            if (c == '#') {
                // A comment stops before its line break without consuming it, so the next pass of
                // the outer loop skips the break as whitespace.
                while (m_offset < m_bytes.size() && m_bytes[m_offset] != '\n' && m_bytes[m_offset] != '\r')
                    ++m_offset;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++m_offset;
            } else {
                return;
            }
        }
    }

    // The next number, no larger than `limit`; nothing when the next token is not a number
    // or is larger.
    std::optional<long long> Number(long long limit)
    {
        SkipSpace();
        long long value = 0;
        const std::size_t start = m_offset;
        while (m_offset < m_bytes.size() && m_bytes[m_offset] >= '0' && m_bytes[m_offset] <= '9') {
            value = value * 10 + (m_bytes[m_offset] - '0');
            // Checking after each digit keeps the value below limit*10+9, so no limit used here
            // can overflow. With limit 65535, "65536" fails at its last digit. Leading zeros are
            // accepted, and "12abc" yields 12 with the cursor left on 'a'.
            if (value > limit)
                return std::nullopt;
            ++m_offset;
        }
        // A sign, a letter or the end of the bytes gives no digits, so nothing is returned.
        if (m_offset == start)
            return std::nullopt;
        return value;
    }

    // One digit 0 or 1 of a plain bitmap, where digits need no space between them.
    std::optional<int> Bit()
    {
        SkipSpace();
        // Because spaces are optional, "0110" reads as four separate bits.
        if (m_offset < m_bytes.size() && (m_bytes[m_offset] == '0' || m_bytes[m_offset] == '1'))
            return m_bytes[m_offset++] - '0';
        return std::nullopt;
    }

    // The single whitespace character between the header and raw samples.
    bool EndOfHeader()
    {
        // Exactly one byte is consumed and comments are not skipped. The raw data that follows may
        // therefore begin with a byte that looks like whitespace, and a comment placed right after
        // the last number makes the header fail.
        if (m_offset >= m_bytes.size())
            return false;
        const std::uint8_t c = m_bytes[m_offset];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return false;
        ++m_offset;
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset;
};

// maxValue stays 1 for bitmaps, which carry no maximum. dataAt is the offset of the first sample
// byte or token.
struct PnmHeader {
    int kind = 0; // the digit after P
    int width = 0;
    int height = 0;
    int maxValue = 1;
    std::size_t dataAt = 0;
};

// Plain kinds must also end their header with a whitespace byte. Each failure carries the byte
// offset where parsing stopped.
CodecResult ParseHeader(std::span<const std::uint8_t> bytes, PnmHeader &h)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return FormatFailure("this is not a portable any-map (it does not start with P1 to P6)", 0);
    h.kind = bytes[1] - '0';
    TokenReader tokens(bytes, 2);
    const auto width = tokens.Number(INT_MAX);
    const auto height = tokens.Number(INT_MAX);
    // A zero width or height is refused, just like a missing or non-numeric one.
    if (!width || !height || *width == 0 || *height == 0)
        return FormatFailure("the any-map header gives no valid width and height", tokens.Offset());
    h.width = static_cast<int>(*width);
    h.height = static_cast<int>(*height);
    if (h.kind != 1 && h.kind != 4) {
        const auto maxValue = tokens.Number(65535);
        if (!maxValue || *maxValue == 0)
            return FormatFailure("the any-map header gives no maximum value from 1 to 65535", tokens.Offset());
        h.maxValue = static_cast<int>(*maxValue);
    }
    if (!tokens.EndOfHeader())
        return FormatFailure("the any-map header does not end with a space or line break", tokens.Offset());
    h.dataAt = tokens.Offset();
    return {};
}

} // namespace

// The third byte must be whitespace or '#', so "P7" and "P6x" are rejected. '\v' and '\f' are not
// accepted here, although the parser accepts them.
bool IsPnmHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return false;
    const std::uint8_t c = bytes[2];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#';
}

CodecResult DecodePnm(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution)
{
    PnmHeader h;
    if (CodecResult parsed = ParseHeader(bytes, h); !parsed.Ok())
        return parsed;
    if (auto refused = CheckDecodeSize(h.width, h.height, bytes.size(), h.kind == 4 ? 8 : 1))
        return FormatFailure(*refused);
    const int channels = h.kind == 3 || h.kind == 6 ? 3 : 1;
    const QImage::Format format = h.kind == 1 || h.kind == 4 ? QImage::Format_Mono
                                  : channels == 1             ? QImage::Format_Grayscale8
                                                              : QImage::Format_RGB888;
    QImage decoded(h.width, h.height, format);
    if (decoded.isNull())
        return FormatFailure(NoMemoryFor(h.width, h.height));
    // Clamps to the maximum first, so v*255 cannot overflow, then rounds to the nearest 8-bit
    // level. With max 1023 and v 512: (130560+511)/1023 gives 128, and v 1023 gives 255.
    auto scale = [max = h.maxValue](long long v) {
        v = std::min<long long>(v, max);
        return static_cast<uchar>((v * 255 + max / 2) / max);
    };
    const std::size_t samplesPerRow = static_cast<std::size_t>(h.width) * channels;

    if (h.kind == 4 || h.kind == 5 || h.kind == 6) {
        // Samples above 255 take two bytes, most significant first. A width of 10 gives raw rows
        // of 2 bytes for P4, 10 for P5 with max 255, and 60 for P6 with max 65535.
        const std::size_t sampleBytes = h.maxValue > 255 ? 2 : 1;
        const std::size_t rowBytes = h.kind == 4 ? (h.width + 7u) / 8 : samplesPerRow * sampleBytes;
        ByteReader reader(bytes, h.dataAt);
        for (int y = 0; y < h.height; ++y) {
            const std::span<const std::uint8_t> row = reader.Take(rowBytes);
            if (reader.Failed())
                return FormatFailure("the any-map data ends at row " + std::to_string(y + 1) + " of " +
                                         std::to_string(h.height),
                                     reader.FailedAt());
            uchar *out = decoded.scanLine(y);
            if (h.kind == 4) {
                // Raw bitmap bytes already match Format_Mono with the colour table set below (1 is
                // black), so they are copied whole, padding bits included.
                std::copy(row.begin(), row.end(), out);
            } else if (sampleBytes == 1) {
                for (std::size_t i = 0; i < samplesPerRow; ++i)
                    out[i] = scale(row[i]);
            } else {
                for (std::size_t i = 0; i < samplesPerRow; ++i)
                    out[i] = scale(row[2 * i] << 8 | row[2 * i + 1]);
            }
        }
    } else {
        TokenReader tokens(bytes, h.dataAt);
        for (int y = 0; y < h.height; ++y) {
            uchar *out = decoded.scanLine(y);
            if (h.kind == 1) {
                // Bits are set only by OR, so the whole scanline is zeroed first.
                std::fill_n(out, decoded.bytesPerLine(), 0);
                for (int x = 0; x < h.width; ++x) {
                    const auto b = tokens.Bit();
                    if (!b)
                        return FormatFailure("the plain bitmap has no 0 or 1 for pixel " + std::to_string(x + 1) +
                                                 " of row " + std::to_string(y + 1),
                                             tokens.Offset());
                    // Pixels are packed most significant bit first: x = 10 lands in byte 1 under
                    // mask 0x20.
                    if (*b)
                        out[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
                }
            } else {
                for (std::size_t i = 0; i < samplesPerRow; ++i) {
                    // Samples larger than maxValue are parsed rather than refused; scale then
                    // clamps them to 255.
                    const auto v = tokens.Number(LLONG_MAX / 256);
                    if (!v)
                        return FormatFailure("the plain any-map has no number for row " + std::to_string(y + 1),
                                             tokens.Offset());
                    out[i] = scale(*v);
                }
            }
        }
    }
    // Index 0 is white and index 1 is black, matching the PBM meaning of the bits.
    if (format == QImage::Format_Mono)
        decoded.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // 1 is black
    resolution = ImageResolution{};
    SetResolution(decoded, resolution);
    image = std::move(decoded);
    return {};
}

std::vector<std::uint8_t> EncodePnm(const QImage &image, PnmKind kind, const WriteParameters &parameters)
{
    QImage picture;
    if (kind == PnmKind::Bitmap) {
        picture = ToBilevel(image, parameters.dithering);
    } else {
        picture = ConvertToDepth(image, parameters.colourDepth, parameters.dithering);
        if (kind == PnmKind::AnyMap) {
            // A picture with exactly two colours that are black and white becomes a bitmap. Grey
            // formats or a grey palette become a grey map. Anything else becomes a pixel map.
            if (IsBlackAndWhite(picture) && picture.colorCount() == 2)
                kind = PnmKind::Bitmap;
            else if (picture.format() == QImage::Format_Grayscale8 || picture.format() == QImage::Format_Grayscale16 ||
                     (picture.colorCount() > 0 && IsGrey(picture)))
                kind = PnmKind::GreyMap;
            else
                kind = PnmKind::PixelMap;
            // The picture already holds only black and white, so it is made bilevel without
            // dithering.
            if (kind == PnmKind::Bitmap)
                picture = ToBilevel(picture, Dithering::None);
        }
        // The conversions give one byte per pixel for grey and three for colour, which is the
        // layout rowBytes below assumes.
        if (kind == PnmKind::GreyMap)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        else if (kind == PnmKind::PixelMap)
            picture = picture.convertToFormat(QImage::Format_RGB888);
    }

    ByteWriter out;
    out.Append(kind == PnmKind::Bitmap ? "P4\n" : kind == PnmKind::GreyMap ? "P5\n" : "P6\n");
    // Each line of the description as a comment line of its own.
    std::string_view description = parameters.description;
    while (!description.empty()) {
        // Both '\r' and '\n' end a line, so "a\r\nb" writes "# a", then an empty "# ", then "# b".
        // When neither appears, end becomes the size and remove_prefix empties the view.
        const std::size_t end = std::min(description.find_first_of("\r\n"), description.size());
        out.Append("# ");
        out.Append(description.substr(0, end));
        out.Append("\n");
        description.remove_prefix(std::min(description.size(), end + 1));
    }
    out.Append(std::to_string(picture.width()) + " " + std::to_string(picture.height()) + "\n");
    // After the conversions above every sample is 8-bit, so the maximum is always 255.
    if (kind != PnmKind::Bitmap)
        out.Append("255\n");
    // Only these bytes of each Qt scanline are written, leaving out its alignment padding. A width
    // of 10 gives 2 bytes for a bitmap, 10 for a grey map and 30 for a pixel map.
    const std::size_t rowBytes = kind == PnmKind::Bitmap   ? (picture.width() + 7u) / 8
                                 : kind == PnmKind::GreyMap ? static_cast<std::size_t>(picture.width())
                                                            : picture.width() * 3u;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *in = picture.constScanLine(y);
        if (kind == PnmKind::Bitmap) {
            // ToBilevel gives index 0 to black; in a bitmap 1 is black.
            for (std::size_t i = 0; i < rowBytes; ++i)
                out.U8(static_cast<std::uint8_t>(~in[i]));
            // Bits past the width are padding; clear them.
            if (const int spare = picture.width() % 8)
                out.Bytes().back() &= static_cast<std::uint8_t>(0xFF << (8 - spare));
        } else {
            out.Append(std::span<const std::uint8_t>(in, rowBytes));
        }
    }
    return std::move(out.Bytes());
}

namespace {

// Maps each kind to its name and extensions. Extensions returns a span over a static constexpr
// array, so the span stays valid.
template <PnmKind Kind>
struct PnmTraits;
template <>
struct PnmTraits<PnmKind::Bitmap> {
    static constexpr std::string_view name = "PBM";
    static constexpr std::array<std::string_view, 1> extensions{"pbm"};
};
template <>
struct PnmTraits<PnmKind::GreyMap> {
    static constexpr std::string_view name = "PGM";
    static constexpr std::array<std::string_view, 1> extensions{"pgm"};
};
template <>
struct PnmTraits<PnmKind::PixelMap> {
    static constexpr std::string_view name = "PPM";
    static constexpr std::array<std::string_view, 1> extensions{"ppm"};
};
template <>
struct PnmTraits<PnmKind::AnyMap> {
    static constexpr std::string_view name = "PXM";
    static constexpr std::array<std::string_view, 2> extensions{"pxm", "pnm"};
};

} // namespace

template <PnmKind Kind>
std::string_view PnmCodec<Kind>::Name() const
{
    return PnmTraits<Kind>::name;
}

template <PnmKind Kind>
std::span<const std::string_view> PnmCodec<Kind>::Extensions() const
{
    return PnmTraits<Kind>::extensions;
}

template <PnmKind Kind>
CodecAbilities PnmCodec<Kind>::Abilities() const
{
    return CodecAbility::Read | CodecAbility::Write;
}

template <PnmKind Kind>
bool PnmCodec<Kind>::Sniff(std::span<const std::uint8_t> header) const
{
    return IsPnmHeader(header);
}

template <PnmKind Kind>
std::optional<ImageInfo> PnmCodec<Kind>::Probe(const std::filesystem::path &path) const
{
    // Comments may make the header long; 64 KB of them is more than any writer puts there.
    const std::vector<std::uint8_t> head = ReadFilePart(path, 0, 65536);
    PnmHeader h;
    // A header longer than the 64 KB read fails to parse, and the file is then reported as
    // unknown.
    if (!ParseHeader(head, h).Ok())
        return std::nullopt;
    return ImageInfo{h.width, h.height, {}, 1};
}

template <PnmKind Kind>
CodecResult PnmCodec<Kind>::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                                 ImageResolution &resolution) const
{
    // Only index 0 is accepted; DecodePnm itself never looks past the first picture.
    if (pageIndex != 0)
        return CodecFailure(path, "only the first picture of an any-map file is read");
    // The lambda fills image and resolution through references.
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) { return DecodePnm(bytes, image, resolution); });
}

template <PnmKind Kind>
CodecResult PnmCodec<Kind>::Write(const QImage &image, const ImageResolution &, const std::filesystem::path &path,
                                  const WriteParameters &parameters) const
{
    // The resolution is ignored because the format has nowhere to store it. Kind is passed
    // through, so the any-map codec chooses its output kind inside EncodePnm.
    return WriteBytesSafely(path, EncodePnm(image, Kind, parameters));
}

// The members are defined in this file only, so each alias used elsewhere needs one of these
// explicit instantiations in order to link.
template class PnmCodec<PnmKind::Bitmap>;
template class PnmCodec<PnmKind::GreyMap>;
template class PnmCodec<PnmKind::PixelMap>;
template class PnmCodec<PnmKind::AnyMap>;

} // namespace corvane
