/*
 * Reads and writes Targa pictures between a byte span and a QImage. ParseHeader decodes the fixed
 * 18-byte header; IsTgaHeader checks it for sniffing and probing, and DecodeTga checks it again
 * with error offsets. DecodeTga then reads the optional colour map, unpacks stored or run-length
 * pixels into a buffer in file order, and places them in the QImage by the header's origin bits.
 * EncodeTga chooses grey, colour-mapped, 24-bit or 32-bit storage from the converted picture and
 * always writes run-length packets bottom row first, closing with the footer. TgaCodec wraps both
 * around reading the file and the safe file writer.
 */
#include "codecs/tga_codec.h"

#include "codecs/byte_io.h"
#include "codecs/colour_depth.h"
#include "codecs/raster_support.h"

#include <QImage>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 6> kExtensions{"tga", "targa", "vda", "icb", "vst", "pix"};

// Every caller checks the span against this size before ParseHeader reads the header.
constexpr std::size_t kHeaderSize = 18;
// The explicit length keeps the trailing NUL, so the signature is written as 18 bytes.
constexpr std::string_view kFooterSignature{"TRUEVISION-XFILE.\0", 18};

enum : std::uint8_t {
    kColourMapped = 1,
    kTrueColour = 2,
    kGrey = 3,
    // Type 9 is run-length colour-mapped, 10 run-length true colour and 11 run-length grey.
    kRle = 8, // added to the three above
};

// A run packet holds at most 128 pixels in one byte plus one pixel.
constexpr double kRlePixelsPerByte = 64;
// Both are the CheckDecodeSize limit on how many pixels one file byte may stand for. Run-length
// data gets 64, because a run packet of 128 eight-bit pixels takes two bytes; stored pixels get 1,
// because each takes at least a byte.
constexpr double kPlainPixelsPerByte = 1;

struct TgaHeader {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int pixelBits = 0;
    int alphaBits = 0;
    bool rightToLeft = false;
    // rightToLeft and topDown are descriptor bits 4 and 5; with both clear, the first stored pixel
    // is the bottom-left one.
    bool topDown = false;
};

TgaHeader ParseHeader(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    TgaHeader h;
    h.idLength = r.U8();
    h.colourMapType = r.U8();
    h.imageType = r.U8();
    h.mapFirst = r.U16Le();
    h.mapLength = r.U16Le();
    h.mapEntryBits = r.U8();
    r.U16Le(); // x origin
    r.U16Le(); // y origin
    h.width = r.U16Le();
    h.height = r.U16Le();
    h.pixelBits = r.U8();
    const std::uint8_t descriptor = r.U8();
    // The low four descriptor bits count the alpha bits per pixel. Bits 6 and 7 (interleaving) are
    // checked only by IsTgaHeader.
    h.alphaBits = descriptor & 0x0F;
    h.rightToLeft = descriptor & 0x10;
    h.topDown = descriptor & 0x20;
    return h;
}

bool ValidPixelBits(int type, int bits)
{
    // The run-length flag is removed first, so type 10 is checked as type 2.
    switch (type & ~kRle) {
    case kColourMapped:
        return bits == 8;
    case kTrueColour:
        return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    case kGrey:
        return bits == 8 || bits == 16;
    default:
        return false;
    }
}

// A 15- or 16-bit entry: five bits each of red, green and blue, and an attribute bit on top.
QRgb FromFiveBits(std::uint16_t v, bool withAlpha)
{
    // Five bits widen to eight by repeating their top bits below them: 31 gives 255, 16 gives 132
    // and 0 gives 0.
    auto expand = [](int five) { return (five << 3) | (five >> 2); };
    // With withAlpha the top bit makes the pixel fully opaque or fully clear; without it, every
    // entry is opaque.
    return qRgba(expand(v >> 10 & 31), expand(v >> 5 & 31), expand(v & 31), withAlpha ? (v & 0x8000 ? 255 : 0) : 255);
}

QRgb FromBytes(const std::uint8_t *p, int bits, bool withAlpha)
{
    switch (bits) {
    case 15:
    case 16:
        // Read as a little-endian word; only a 16-bit entry may carry the alpha bit, never a
        // 15-bit one.
        return FromFiveBits(static_cast<std::uint16_t>(p[0] | p[1] << 8), withAlpha && bits == 16);
    case 24:
        // Targa stores blue, green, red, so the bytes are taken in the order 2, 1, 0.
        return qRgb(p[2], p[1], p[0]);
    default:
        // At 32 bits the fourth byte is alpha, used only when the caller asks for it.
        return qRgba(p[2], p[1], p[0], withAlpha ? p[3] : 255);
    }
}

} // namespace

bool IsTgaHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        return false;
    const TgaHeader h = ParseHeader(bytes);
    const int base = h.imageType & ~kRle;
    if (h.imageType != base && h.imageType != (base | kRle))
        return false;
    // Besides a wrong pixel depth, a zero side or any interleave bit (bits 6–7 of byte 17) rejects
    // the header.
    if (!ValidPixelBits(h.imageType, h.pixelBits) || h.width == 0 || h.height == 0 || (bytes[17] & 0xC0) != 0)
        return false;
    // A colour-mapped picture must carry a type 1 map with a known entry size.
    if (base == kColourMapped)
        return h.colourMapType == 1 && (h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 ||
                                        h.mapEntryBits == 32);
    // Without a map its five bytes are zero; with one (allowed, unused) its size must make sense.
    if (h.colourMapType == 0)
        return std::all_of(bytes.begin() + 3, bytes.begin() + 8, [](std::uint8_t b) { return b == 0; });
    // A map type of 2 or more is refused here.
    return h.colourMapType == 1 &&
           (h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 || h.mapEntryBits == 32);
}

CodecResult DecodeTga(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution)
{
    if (bytes.size() < kHeaderSize)
        return FormatFailure("the file ends inside the Targa header", bytes.size());
    const TgaHeader h = ParseHeader(bytes);
    const int base = h.imageType & ~kRle;
    const bool rle = (h.imageType & kRle) != 0;
    // Refuses any bit other than the run-length flag and the two low type bits (type 32, for one)
    // and base 0. The number after each message is the header offset of the field at fault.
    if ((base != kColourMapped && base != kTrueColour && base != kGrey) || (h.imageType & ~(kRle | 3)) != 0)
        return FormatFailure("the Targa image type " + std::to_string(h.imageType) + " is not supported", 2);
    if (!ValidPixelBits(h.imageType, h.pixelBits))
        return FormatFailure(std::to_string(h.pixelBits) + " bits per pixel do not fit Targa image type " +
                                 std::to_string(h.imageType),
                             16);
    // A map type above 1 is refused, and a colour-mapped picture must have a map.
    if (h.colourMapType > 1 || (base == kColourMapped && h.colourMapType != 1))
        return FormatFailure("the colour map type " + std::to_string(h.colourMapType) + " does not fit the picture", 1);
    // Width × height is checked against the file size before any buffer is sized from it.
    if (auto refused = CheckDecodeSize(h.width, h.height, bytes.size(), rle ? kRlePixelsPerByte : kPlainPixelsPerByte))
        return FormatFailure(*refused);

    ByteReader reader(bytes, kHeaderSize);
    // Byte 0 of the header gives the length of the identification text skipped here.
    reader.Skip(h.idLength);
    // The colour map, kept even when the picture does not use it, so that the pixels are found.
    std::array<QRgb, 256> table;
    // Indexes the map does not cover read as black.
    table.fill(qRgb(0, 0, 0));
    bool mapAlpha = false;
    if (h.colourMapType == 1) {
        if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32)
            return FormatFailure("colour map entries of " + std::to_string(h.mapEntryBits) + " bits are not valid", 7);
        // Entries take whole bytes: 15 or 16 bits take 2, 24 take 3 and 32 take 4.
        const std::size_t entryBytes = (h.mapEntryBits + 7) / 8;
        const std::span<const std::uint8_t> map = reader.Take(entryBytes * h.mapLength);
        if (reader.Failed())
            return Truncated(reader, "the colour map");
        const bool withAlpha = h.alphaBits > 0;
        for (int i = 0; i < h.mapLength; ++i) {
            // The map starts at index mapFirst. Entries whose index reaches 256 are read past but
            // not kept, since an 8-bit pixel cannot reach them.
            const int index = h.mapFirst + i;
            if (index < 256)
                table[index] = FromBytes(&map[i * entryBytes], h.mapEntryBits, withAlpha);
        }
        // Only 16- and 32-bit entries carry alpha, and only when the descriptor counts alpha bits.
        mapAlpha = withAlpha && (h.mapEntryBits == 32 || h.mapEntryBits == 16);
    }
    if (reader.Failed())
        return Truncated(reader, "the identification text");

    // The pixels in file order, then placed by the origin.
    const std::size_t pixelBytes = (h.pixelBits + 7) / 8;
    const std::size_t count = static_cast<std::size_t>(h.width) * h.height;
    std::vector<std::uint8_t> data(count * pixelBytes);
    if (!rle) {
        const std::span<const std::uint8_t> stored = reader.Take(data.size());
        // The message gives the bytes left after the reader's offset, or zero once it stands past
        // the end.
        if (reader.Failed())
            return FormatFailure("the pixel data needs " + std::to_string(data.size()) + " bytes but the file has " +
                                     std::to_string(bytes.size() - std::min(bytes.size(), reader.Offset())),
                                 reader.Offset());
        std::copy(stored.begin(), stored.end(), data.begin());
    } else {
        // Packets may run on from one row to the next, as the first version of the format
        // allowed; one that passes the last pixel is cut there.
        std::size_t filled = 0;
        while (filled < count) {
            // The offset of the packet's header byte, reported if the packet is cut short.
            const std::size_t at = reader.Offset();
            const std::uint8_t packet = reader.U8();
            // The low seven bits plus one give 1 to 128 pixels, cut to the pixels still missing:
            // with 3 left, a run packet 0x85 (six pixels) fills 3.
            const std::size_t n = std::min<std::size_t>((packet & 0x7F) + 1u, count - filled);
            // With the high bit set, one pixel value is repeated n times.
            if (packet & 0x80) {
                const std::span<const std::uint8_t> pixel = reader.Take(pixelBytes);
                if (reader.Failed())
                    return FormatFailure("the run-length data ends at pixel " + std::to_string(filled + 1) + " of " +
                                             std::to_string(count),
                                         at);
                for (std::size_t i = 0; i < n; ++i)
                    std::copy(pixel.begin(), pixel.end(), data.begin() + (filled + i) * pixelBytes);
            } else {
                // A raw packet still consumes all its stored pixels from the reader, even when
                // only n of them are kept.
                const std::span<const std::uint8_t> run = reader.Take(((packet & 0x7F) + 1u) * pixelBytes);
                if (reader.Failed())
                    return FormatFailure("the run-length data ends at pixel " + std::to_string(filled + 1) + " of " +
                                             std::to_string(count),
                                         at);
                std::copy_n(run.begin(), n * pixelBytes, data.begin() + filled * pixelBytes);
            }
            filled += n;
        }
    }

    // Alpha is used only with 16- or 32-bit pixels and a non-zero alpha count.
    const bool alpha = h.alphaBits > 0 && (h.pixelBits == 32 || h.pixelBits == 16);
    // Colour-mapped pixels become Indexed8 holding the raw index bytes, 8-bit grey becomes
    // Grayscale8, and 16-bit grey (level, then alpha byte) becomes ARGB32. Colour with alpha
    // becomes ARGB32 and any other colour RGB888.
    QImage::Format format = QImage::Format_RGB888;
    if (base == kColourMapped)
        format = QImage::Format_Indexed8;
    else if (base == kGrey)
        format = h.pixelBits == 16 ? QImage::Format_ARGB32 : QImage::Format_Grayscale8;
    else if (alpha)
        format = QImage::Format_ARGB32;
    QImage decoded(h.width, h.height, format);
    if (decoded.isNull())
        return FormatFailure(NoMemoryFor(h.width, h.height));
    bool anyAlpha = false;
    for (int row = 0; row < h.height; ++row) {
        // Rows are stored bottom first unless topDown is set: with a height of 4, file row 0 goes
        // to y = 3.
        const int y = h.topDown ? row : h.height - 1 - row;
        uchar *out = decoded.scanLine(y);
        for (int column = 0; column < h.width; ++column) {
            // rightToLeft mirrors each row; x indexes the picture and column indexes the file
            // buffer.
            const int x = h.rightToLeft ? h.width - 1 - column : column;
            const std::uint8_t *p = &data[(static_cast<std::size_t>(row) * h.width + column) * pixelBytes];
            switch (format) {
            case QImage::Format_Indexed8:
                out[x] = p[0];
                break;
            case QImage::Format_Grayscale8:
                out[x] = p[0];
                break;
            case QImage::Format_RGB888: {
                const QRgb c = FromBytes(p, h.pixelBits, false);
                out[3 * x] = qRed(c);
                out[3 * x + 1] = qGreen(c);
                out[3 * x + 2] = qBlue(c);
                break;
            }
            default: {
                // In 16-bit grey the first byte is the grey level and the second is alpha.
                const QRgb c = base == kGrey ? qRgba(p[0], p[0], p[0], p[1]) : FromBytes(p, h.pixelBits, true);
                // Records whether any pixel has a non-zero alpha, for the opaque fallback below.
                anyAlpha = anyAlpha || qAlpha(c) != 0;
                reinterpret_cast<QRgb *>(out)[x] = c;
                break;
            }
            }
        }
    }
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> colours(table.begin(), table.end());
        // When every one of the 256 colours has alpha zero, the alpha is taken as unused and each
        // colour is made opaque.
        if (mapAlpha && std::all_of(colours.begin(), colours.end(), [](QRgb c) { return qAlpha(c) == 0; }))
            for (QRgb &c : colours)
                c |= 0xFF000000u;
        decoded.setColorTable(colours);
    } else if (format == QImage::Format_ARGB32 && !anyAlpha) {
        // Alpha zero everywhere: the writer did not use it.
        decoded = decoded.convertToFormat(base == kGrey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    }
    // The header carries no resolution, so the default ImageResolution is both returned and stored
    // in the picture.
    resolution = ImageResolution{};
    SetResolution(decoded, resolution);
    image = std::move(decoded);
    return {};
}

CodecResult EncodeTga(const QImage &image, const WriteParameters &parameters, std::vector<std::uint8_t> &bytes)
{
    // Width and height go into 16-bit header fields.
    if (image.width() > 65535 || image.height() > 65535)
        return FormatFailure("a Targa picture holds at most 65535 pixels a side");
    // Alpha survives the depth conversion, and only an opaque picture is offered an exact palette.
    QImage picture = ConvertToDepth(image, parameters.colourDepth, parameters.dithering, KeepAlpha::Yes);
    if (!picture.hasAlphaChannel())
        picture = PaletteIfExact(picture, parameters.colourDepth);
    std::uint8_t type = kTrueColour;
    int pixelBits = 24;
    int alphaBits = 0;
    QList<QRgb> palette;
    // Grey storage is used for Grayscale8, or for an opaque palette picture that IsGrey accepts.
    // This test comes first, so a grey palette is stored as 8-bit grey rather than through a map.
    if (picture.format() == QImage::Format_Grayscale8 || (IsGrey(picture) && picture.colorCount() > 0 &&
                                                          !picture.hasAlphaChannel())) {
        type = kGrey;
        pixelBits = 8;
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    } else if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono ||
               picture.format() == QImage::Format_MonoLSB) {
        // Mono and Indexed8 both become Indexed8, so that every pixel is one index byte.
        type = kColourMapped;
        pixelBits = 8;
        picture = picture.convertToFormat(QImage::Format_Indexed8);
        palette = picture.colorTable();
    } else if (picture.hasAlphaChannel()) {
        // Colour with alpha is stored in 32 bits, 8 of them alpha.
        pixelBits = 32;
        alphaBits = 8;
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    } else {
        picture = picture.convertToFormat(QImage::Format_RGB888);
    }
    // A palette with any non-opaque entry is written with 32-bit entries, and the descriptor then
    // counts 8 alpha bits; otherwise entries are 24-bit.
    const bool mapAlpha = std::any_of(palette.begin(), palette.end(), [](QRgb c) { return qAlpha(c) != 255; });
    if (mapAlpha)
        alphaBits = 8;
    // At most 255 bytes, because its length goes into the single header byte below.
    const std::string id = parameters.description.substr(0, 255);

    ByteWriter out;
    // The header fields in file order: ID length, map type, image type (always with the run-length
    // flag), first map index 0, map length, entry bits (0 without a map), x and y origin 0, width,
    // height, pixel bits, descriptor.
    out.U8(id.size());
    out.U8(type == kColourMapped ? 1 : 0);
    out.U8(type | kRle);
    out.U16Le(0);
    out.U16Le(palette.size());
    out.U8(palette.isEmpty() ? 0 : mapAlpha ? 32 : 24);
    out.U16Le(0);
    out.U16Le(0);
    out.U16Le(picture.width());
    out.U16Le(picture.height());
    out.U8(pixelBits);
    out.U8(alphaBits); // bottom row first, left to right
    out.Append(id);
    // Map entries are blue, green, red, with alpha last only for 32-bit entries.
    for (QRgb c : palette) {
        out.U8(qBlue(c));
        out.U8(qGreen(c));
        out.U8(qRed(c));
        if (mapAlpha)
            out.U8(qAlpha(c));
    }

    const int width = picture.width();
    // 1, 3 or 4 bytes a pixel, matching the three layouts chosen above.
    const std::size_t pixelBytes = pixelBits / 8;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * pixelBytes);
    // Rows go out from the bottom up, matching the descriptor's origin bits of zero.
    for (int y = picture.height() - 1; y >= 0; --y) {
        const uchar *in = picture.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = &row[x * pixelBytes];
            if (pixelBits == 8) {
                // An index or grey level is written as it stands.
                p[0] = in[x];
            } else if (pixelBits == 24) {
                // RGB888 bytes are reversed to blue, green, red.
                p[0] = in[3 * x + 2];
                p[1] = in[3 * x + 1];
                p[2] = in[3 * x];
            } else {
                // ARGB32 is read as QRgb and split into blue, green, red, alpha.
                const QRgb c = reinterpret_cast<const QRgb *>(in)[x];
                p[0] = qBlue(c);
                p[1] = qGreen(c);
                p[2] = qRed(c);
                p[3] = qAlpha(c);
            }
        }
        // Packets stay inside their row, as the second version of the format asks.
        auto same = [&](int a, int b) {
            return std::equal(&row[a * pixelBytes], &row[a * pixelBytes] + pixelBytes, &row[b * pixelBytes]);
        };
        for (int x = 0; x < width;) {
            int run = 1;
            // A run covers 2 to 128 equal pixels and its header is 0x80 | (run - 1), so 5 equal
            // pixels give 0x84 followed by one pixel value.
            while (x + run < width && run < 128 && same(x, x + run))
                ++run;
            if (run >= 2) {
                out.U8(0x80 | (run - 1));
                out.Append(std::span<const std::uint8_t>(&row[x * pixelBytes], pixelBytes));
                x += run;
                continue;
            }
            int length = 1;
            // A raw packet takes pixels up to, but not including, the start of the next equal
            // pair, at most 128, and its header is length - 1.
            while (x + length < width && length < 128 && !(x + length + 1 < width && same(x + length, x + length + 1)))
                ++length;
            out.U8(length - 1);
            out.Append(std::span<const std::uint8_t>(&row[x * pixelBytes], length * pixelBytes));
            x += length;
        }
    }
    // No extension or developer area.
    out.U32Le(0);
    out.U32Le(0);
    out.Append(kFooterSignature);
    bytes = std::move(out.Bytes());
    return {};
}

std::string_view TgaCodec::Name() const { return "TGA"; }

std::span<const std::string_view> TgaCodec::Extensions() const { return kExtensions; }

CodecAbilities TgaCodec::Abilities() const { return CodecAbility::Read | CodecAbility::Write; }

bool TgaCodec::Sniff(std::span<const std::uint8_t> header) const { return IsTgaHeader(header); }

std::optional<ImageInfo> TgaCodec::Probe(const std::filesystem::path &path) const
{
    // Probing needs only the header: width and height, no resolution, one page.
    const std::vector<std::uint8_t> head = ReadFilePart(path, 0, kHeaderSize);
    if (!IsTgaHeader(head))
        return std::nullopt;
    const TgaHeader h = ParseHeader(head);
    return ImageInfo{h.width, h.height, {}, 1};
}

CodecResult TgaCodec::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                           ImageResolution &resolution) const
{
    // A Targa file holds a single picture, so any other index fails before the file is read.
    if (pageIndex != 0)
        return CodecFailure(path, "a Targa file holds one page only");
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) { return DecodeTga(bytes, image, resolution); });
}

CodecResult TgaCodec::Write(const QImage &image, const ImageResolution &, const std::filesystem::path &path,
                            const WriteParameters &parameters) const
{
    std::vector<std::uint8_t> bytes;
    // EncodeTga's errors name no file; NameFile attaches the path.
    if (CodecResult encoded = EncodeTga(image, parameters, bytes); !encoded.Ok())
        return NameFile(encoded, path);
    return WriteBytesSafely(path, bytes);
}

} // namespace corvane
