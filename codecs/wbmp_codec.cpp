/*
 * Reads and writes type 0 wireless bitmaps. Such a file is a header of multi-byte numbers (type, a
 * fixed byte, width, height) followed by rows of one bit per pixel, each row padded to a whole
 * byte. ParseHeader is shared by Sniff, Probe and DecodeWbmp, so all three accept and refuse the
 * same headers. DecodeWbmp copies rows straight into a Format_Mono image, and EncodeWbmp makes any
 * picture bilevel before writing the same layout back. The codec methods add file access around
 * these two in-memory functions.
 */
#include "codecs/wbmp_codec.h"

#include "codecs/byte_io.h"
#include "codecs/colour_depth.h"
#include "codecs/raster_support.h"

#include <QImage>

#include <array>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 1> kExtensions{"wbmp"};

// Numbers are stored seven bits to a byte, most significant first, the top bit saying that
// more follow. Four bytes give 28 bits, more than any picture side needs.
std::optional<std::uint32_t> ReadMultiByte(ByteReader &reader)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = reader.U8();
        if (reader.Failed())
            return std::nullopt;
        // Each byte shifts the value up seven bits, so 0x81 0x00 gives 1 << 7 | 0 = 128.
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0)
            return value;
    }
    // A fourth byte that still has its top bit set makes the number too long, and it is refused
    // rather than read further.
    return std::nullopt;
}

void WriteMultiByte(ByteWriter &out, std::uint32_t value)
{
    // Counts the seven-bit groups needed. For 128, 128 >> 7 is 1, so there are two groups, and 128
    // >> 14 is 0, so the count stops. The loop then writes 0x81 and 0x00, with the top bit set on
    // every byte but the last. Zero writes the single byte 0.
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (int i = groups - 1; i >= 0; --i)
        out.U8((value >> (7 * i) & 0x7F) | (i > 0 ? 0x80 : 0));
}

struct WbmpHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Offset of the first pixel row, just past the header.
    std::size_t dataAt = 0;
};

CodecResult ParseHeader(std::span<const std::uint8_t> bytes, WbmpHeader &h)
{
    ByteReader reader(bytes);
    const auto type = ReadMultiByte(reader);
    if (!type)
        return reader.Failed() ? Truncated(reader, "the WBMP header")
                               : FormatFailure("the WBMP type field is longer than any type", 0);
    if (*type != 0)
        return FormatFailure("the WBMP type " + std::to_string(*type) + " is not supported; only type 0 is", 0);
    // The fixed header byte; any value other than 0 announces extension headers.
    const std::uint8_t fixed = reader.U8();
    if (reader.Failed())
        return Truncated(reader, "the WBMP header");
    if (fixed != 0)
        return FormatFailure("WBMP extension headers are not supported", 1);
    const auto width = ReadMultiByte(reader);
    const auto height = ReadMultiByte(reader);
    if (!width || !height)
        return FormatFailure("the WBMP header gives no valid width and height", reader.Offset());
    if (*width == 0 || *height == 0)
        return FormatFailure("the WBMP size " + std::to_string(*width) + " x " + std::to_string(*height) +
                                 " is not valid",
                             2);
    h.width = *width;
    h.height = *height;
    h.dataAt = reader.Offset();
    return {};
}

} // namespace

CodecResult DecodeWbmp(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution)
{
    WbmpHeader h;
    if (CodecResult parsed = ParseHeader(bytes, h); !parsed.Ok())
        return parsed;
    // CheckDecodeSize returns a refusal text when it rejects these sides for this file length.
    // That text becomes a format failure before the QImage is allocated.
    if (auto refused = CheckDecodeSize(h.width, h.height, bytes.size(), 8))
        return FormatFailure(*refused);
    // Rows start on byte boundaries: width 10 needs 2 bytes per row, and the last 6 bits are
    // padding.
    const std::size_t rowBytes = (h.width + 7) / 8;
    // Only a shortfall is refused; bytes past the last row are ignored.
    if (bytes.size() - h.dataAt < rowBytes * h.height)
        return FormatFailure("the WBMP data needs " + std::to_string(rowBytes * h.height) + " bytes but the file has " +
                                 std::to_string(bytes.size() - h.dataAt),
                             h.dataAt);
    QImage decoded(static_cast<int>(h.width), static_cast<int>(h.height), QImage::Format_Mono);
    if (decoded.isNull())
        return FormatFailure(NoMemoryFor(h.width, h.height));
    // Format_Mono keeps the leftmost pixel in the top bit of each byte, as the file does. With
    // index 0 black and 1 white, rows are therefore copied unchanged. Only rowBytes are copied
    // because Qt pads scan lines further.
    decoded.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (std::uint32_t y = 0; y < h.height; ++y)
        std::copy_n(bytes.data() + h.dataAt + rowBytes * y, rowBytes, decoded.scanLine(static_cast<int>(y)));
    // The file records no resolution, so the default is set and handed to SetResolution with the
    // image.
    resolution = ImageResolution{};
    SetResolution(decoded, resolution);
    image = std::move(decoded);
    return {};
}

std::vector<std::uint8_t> EncodeWbmp(const QImage &image, const WriteParameters &parameters)
{
    // Index 0 is black and 1 white, as in the file.
    const QImage picture = ToBilevel(image, parameters.dithering);
    ByteWriter out;
    // Type 0 and the fixed byte 0, the only header ParseHeader accepts, then the width and the
    // height.
    WriteMultiByte(out, 0);
    out.U8(0);
    WriteMultiByte(out, picture.width());
    WriteMultiByte(out, picture.height());
    const std::size_t rowBytes = (picture.width() + 7u) / 8;
    // Only rowBytes of each scan line are written, which drops Qt's padding of lines to 32 bits.
    for (int y = 0; y < picture.height(); ++y)
        out.Append(std::span<const std::uint8_t>(picture.constScanLine(y), rowBytes));
    return std::move(out.Bytes());
}

std::string_view WbmpCodec::Name() const { return "WBMP"; }

std::span<const std::string_view> WbmpCodec::Extensions() const { return kExtensions; }

CodecAbilities WbmpCodec::Abilities() const { return CodecAbility::Read | CodecAbility::Write; }

bool WbmpCodec::Sniff(std::span<const std::uint8_t> header) const
{
    // No signature: type 0 and no extension, a valid size and, when the whole file is at hand,
    // exactly the bytes that size needs.
    WbmpHeader h;
    if (!ParseHeader(header, h).Ok())
        return false;
    // The arithmetic is 64-bit so that bytes-per-row times height cannot wrap. For example, width
    // 10 and height 2 with a 4-byte header need 4 + 2 * 2 = 8 bytes.
    const std::uint64_t needed = h.dataAt + (h.width + 7ull) / 8 * h.height;
    // A header shorter than kSniffBytes is the whole file, so its length must match exactly.
    // Otherwise the file must reach at least kSniffBytes and each side must be at most 65535,
    // which narrows what arbitrary data can pass.
    if (header.size() < kSniffBytes)
        return needed == header.size();
    return needed >= kSniffBytes && h.width <= 65535 && h.height <= 65535;
}

std::optional<ImageInfo> WbmpCodec::Probe(const std::filesystem::path &path) const
{
    WbmpHeader h;
    // The header takes at most 13 bytes (a type and two sides of four bytes each, plus the fixed
    // byte), so 16 bytes are enough.
    if (!ParseHeader(ReadFilePart(path, 0, 16), h).Ok())
        return std::nullopt;
    return ImageInfo{static_cast<int>(h.width), static_cast<int>(h.height), {}, 1};
}

CodecResult WbmpCodec::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                            ImageResolution &resolution) const
{
    if (pageIndex != 0)
        return CodecFailure(path, "a WBMP file holds one page only");
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) { return DecodeWbmp(bytes, image, resolution); });
}

CodecResult WbmpCodec::Write(const QImage &image, const ImageResolution &, const std::filesystem::path &path,
                             const WriteParameters &parameters) const
{
    // The resolution is not used, since WBMP has no field for it.
    return WriteBytesSafely(path, EncodeWbmp(image, parameters));
}

} // namespace corvane
