/*
 * Reads and writes Windows icon and cursor files. Reading parses the directory and uses Describe
 * to measure each entry from its own embedded header, either a PNG IHDR or a DIB header. It picks
 * the entry with the most pixels and then the most bits, and decodes it with Qt's PNG reader or
 * with DecodeDib, which also reads the AND mask. Writing converts the picture to the requested
 * depth and shrinks it to fit 256 pixels a side. A picture with a side of exactly 256 is stored as
 * PNG; any other size is stored as a DIB with a transparency mask. The result is a one-entry
 * directory whose type, 1 or 2, comes from m_kind.
 */
#include "codecs/icon_codec.h"

#include "codecs/bmp_codec.h"
#include "codecs/byte_io.h"
#include "codecs/colour_depth.h"
#include "codecs/raster_support.h"
#include "imaging/resample.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 1> kIconExtensions{"ico"};
constexpr std::array<std::string_view, 1> kCursorExtensions{"cur"};

// The largest side an icon entry holds.
constexpr int kMaxSide = 256;
// The file header is reserved, type and count, then 16 bytes for each directory entry.
constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate packs at most 1032 bytes into one, and a PNG byte holds up to 8 pixels.
constexpr double kPngPixelsPerByte = 8 * 1032;

// One picture of the file: where its bytes lie, and the size and depth read from its own header.
struct Entry {
    std::size_t offset = 0;
    std::size_t size = 0;
    long long width = 0;
    long long height = 0;
    int bits = 0;
    bool png = false;
};

bool IsPng(std::span<const std::uint8_t> data)
{
    return data.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

// The real size and depth of an entry, from its own header rather than the directory's bytes,
// which cannot say 512 and are often wrong.
std::optional<Entry> Describe(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size)
{
    // Entries that run outside the file or are too short to hold a header are passed over. Shorter
    // reads past the end are caught by the Failed check below.
    if (offset >= bytes.size() || size > bytes.size() - offset || size < 16)
        return std::nullopt;
    const std::span<const std::uint8_t> data = bytes.subspan(offset, size);
    Entry e{offset, size};
    ByteReader r(data);
    if (IsPng(data)) {
        // A PNG's IHDR width and height are big-endian 32-bit values at bytes 16 and 20, read here
        // as two 16-bit halves each; byte 24 is the bit depth.
        r.Seek(16);
        e.width = static_cast<long long>(r.U16Be()) << 16 | r.U16Be();
        e.height = static_cast<long long>(r.U16Be()) << 16 | r.U16Be();
        e.bits = r.U8() * 4; // rough: 8-bit RGBA ranks above 8-bit palettes
        e.png = true;
    } else {
        const std::uint32_t headerSize = r.U32Le();
        // A 12-byte core header stores 16-bit sides, and the other DIB headers store 32-bit ones.
        // Planes come before the bit count.
        if (headerSize == 12) {
            e.width = r.U16Le();
            // An icon DIB's height counts the colour rows and the mask rows together, so a 32×32
            // picture says 64.
            e.height = r.U16Le() / 2;
            r.U16Le();
            e.bits = r.U16Le();
        } else {
            e.width = r.I32Le();
            e.height = r.I32Le() / 2;
            r.U16Le();
            e.bits = r.U16Le();
        }
    }
    // PNG and DIB sides are at most 2^31 - 1; a larger one is a broken header, and keeping it out
    // keeps the pixel count of the ranking below inside a 64-bit product.
    if (r.Failed() || e.width <= 0 || e.height <= 0 || e.width > INT_MAX || e.height > INT_MAX)
        return std::nullopt;
    return e;
}

// The entry with the most pixels, then the most bits; entries outside the file are passed
// over. Nothing, with the reason in `why`, when the directory is broken or names no usable
// picture.
std::optional<Entry> LargestEntry(std::span<const std::uint8_t> bytes, CodecResult &why)
{
    ByteReader reader(bytes);
    const std::uint16_t reserved = reader.U16Le();
    const std::uint16_t type = reader.U16Le();
    const std::uint16_t count = reader.U16Le();
    if (reader.Failed()) {
        why = Truncated(reader, "the icon header");
        return std::nullopt;
    }
    // Type 1 is an icon and 2 a cursor; either is accepted here, whatever the codec's own kind.
    if (reserved != 0 || (type != 1 && type != 2)) {
        why = FormatFailure("this is not an icon or cursor file", 0);
        return std::nullopt;
    }
    if (count == 0) {
        why = FormatFailure("the icon file holds no pictures", 4);
        return std::nullopt;
    }
    std::optional<Entry> best;
    for (int i = 0; i < count; ++i) {
        // The directory's own bytes are skipped, and the size comes from Describe instead.
        reader.Skip(8); // the directory's own width, height, colours and planes or hot spot
        const std::uint32_t size = reader.U32Le();
        const std::uint32_t offset = reader.U32Le();
        if (reader.Failed()) {
            why = Truncated(reader, "the icon directory");
            return std::nullopt;
        }
        const std::optional<Entry> entry = Describe(bytes, offset, size);
        // The comparison is strict, so among equal entries the first one in the directory is kept.
        if (entry && (!best || std::pair(entry->width * entry->height, entry->bits) >
                                   std::pair(best->width * best->height, best->bits)))
            best = entry;
    }
    if (!best)
        why = FormatFailure("none of the " + std::to_string(count) + " pictures of the icon file lies inside it", 6);
    return best;
}

// Encodes through Qt's PNG writer; the return of save is not checked.
std::vector<std::uint8_t> PngBytes(const QImage &picture)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

} // namespace

CodecResult DecodeIcon(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution)
{
    CodecResult why;
    const std::optional<Entry> best = LargestEntry(bytes, why);
    if (!best)
        return why;

    // LargestEntry has already checked that this range lies inside `bytes`.
    const std::span<const std::uint8_t> data = bytes.subspan(best->offset, best->size);
    QImage decoded;
    if (best->png) {
        if (auto refused = CheckDecodeSize(best->width, best->height, data.size(), kPngPixelsPerByte))
            return FormatFailure(*refused, best->offset);
        decoded = QImage::fromData(data.data(), static_cast<int>(data.size()), "PNG");
        if (decoded.isNull())
            return FormatFailure("the PNG picture inside the icon cannot be decoded", best->offset);
        // The codec layer's formats: ARGB32 for transparency, Grayscale8 for grey, RGB888 for
        // other colour; palettes stay.
        if (decoded.hasAlphaChannel())
            decoded = decoded.convertToFormat(QImage::Format_ARGB32);
        else if (decoded.format() == QImage::Format_Grayscale16)
            decoded = decoded.convertToFormat(QImage::Format_Grayscale8);
        else if (decoded.depth() > 8)
            decoded = decoded.convertToFormat(QImage::Format_RGB888);
    } else {
        ImageResolution ignored;
        CodecResult result = DecodeDib(data, DibKind::IconWithMask, decoded, ignored);
        // DecodeDib reports offsets within the entry; adding the entry's offset makes them file
        // offsets.
        if (result.error) {
            if (result.error->offset)
                *result.error->offset += best->offset;
            return result;
        }
    }
    resolution = ImageResolution{};
    SetResolution(decoded, resolution);
    image = std::move(decoded);
    return {};
}

// Keeps the aspect ratio. For example, 512×300 scales by min(0.5, 0.853) = 0.5 to 256×150; each
// side is rounded and kept within 1..256.
QSize IconSizeFor(QSize pictureSize)
{
    if (pictureSize.width() <= kMaxSide && pictureSize.height() <= kMaxSide)
        return pictureSize;
    const double scale = std::min(double(kMaxSide) / pictureSize.width(), double(kMaxSide) / pictureSize.height());
    return {std::clamp(static_cast<int>(std::lround(pictureSize.width() * scale)), 1, kMaxSide),
            std::clamp(static_cast<int>(std::lround(pictureSize.height() * scale)), 1, kMaxSide)};
}

std::vector<std::uint8_t> EncodeIcon(const QImage &image, IconKind kind, const WriteParameters &parameters)
{
    QImage picture = ConvertToDepth(image, parameters.colourDepth, parameters.dithering, KeepAlpha::Yes);
    const QSize size = IconSizeFor(picture.size());
    if (size != picture.size()) {
        // Mitchell's cubic keeps thin lines of a drawing visible without ringing around them.
        const bool palette = picture.colorCount() > 0;
        // Resampling blends neighbouring colours, so a picture that had a palette is converted
        // again to the requested depth.
        picture = ResampleImage(picture, size, ResampleFilter::Mitchell);
        if (palette)
            picture = ConvertToDepth(picture, parameters.colourDepth, parameters.dithering, KeepAlpha::Yes);
    }
    const int width = picture.width();
    const int height = picture.height();

    std::vector<std::uint8_t> data;
    int bits = 32;
    int colours = 0;
    // An entry with a side of 256 is written as PNG, and all other sizes as a DIB.
    if (width == kMaxSide || height == kMaxSide) {
        data = PngBytes(picture);
    } else {
        QList<QRgb> palette;
        QImage pixels;
        const bool indexed = (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono ||
                              picture.format() == QImage::Format_MonoLSB);
        if (indexed) {
            pixels = picture.convertToFormat(QImage::Format_Indexed8);
            palette = pixels.colorTable();
            // A palette of 2 colours gives 1 bit, up to 16 gives 4 bits, and more gives 8. The
            // directory's colour count is 2 or 16, or 0 at 8 bits.
            bits = palette.size() <= 2 ? 1 : palette.size() <= 16 ? 4 : 8;
            colours = bits < 8 ? 1 << bits : 0;
        } else {
            pixels = picture.convertToFormat(QImage::Format_ARGB32);
        }
        // Rows are padded to 4 bytes. For example, a width of 20 at 4 bits needs 80 bits, so the
        // stride is 12 bytes, and the 1-bit mask row is 4 bytes.
        const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
        const std::size_t maskStride = static_cast<std::size_t>((width + 31) / 32 * 4);
        ByteWriter out;
        out.U32Le(40);
        out.U32Le(width);
        // The colour rows and the mask rows are counted together, as Describe expects when it
        // halves the height.
        out.U32Le(height * 2); // the colour rows and the mask rows
        out.U16Le(1);
        out.U16Le(bits);
        out.U32Le(0);
        out.U32Le(static_cast<std::uint32_t>((stride + maskStride) * height));
        out.U32Le(0);
        out.U32Le(0);
        out.U32Le(bits <= 8 ? palette.size() : 0);
        out.U32Le(0);
        for (QRgb c : palette) {
            out.U8(qBlue(c));
            out.U8(qGreen(c));
            out.U8(qRed(c));
            out.U8(0);
        }
        std::vector<std::uint8_t> row(stride);
        // DIB rows are stored bottom-up.
        for (int y = height - 1; y >= 0; --y) {
            std::fill(row.begin(), row.end(), 0);
            const uchar *in = pixels.constScanLine(y);
            if (bits == 32) {
                for (int x = 0; x < width; ++x) {
                    const QRgb c = reinterpret_cast<const QRgb *>(in)[x];
                    row[4 * x] = qBlue(c);
                    row[4 * x + 1] = qGreen(c);
                    row[4 * x + 2] = qRed(c);
                    row[4 * x + 3] = qAlpha(c);
                }
            } else {
                const int perByte = 8 / bits;
                for (int x = 0; x < width; ++x)
                    row[x / perByte] |= static_cast<std::uint8_t>(in[x] << (8 - bits * (x % perByte + 1)));
            }
            out.Append(row);
        }
        // The mask: 1 where a pixel is transparent, for programs that do not read alpha.
        std::vector<std::uint8_t> maskRow(maskStride);
        for (int y = height - 1; y >= 0; --y) {
            std::fill(maskRow.begin(), maskRow.end(), 0);
            for (int x = 0; x < width; ++x) {
                // For a palette picture, the alpha comes from the index's table entry; an index
                // outside the table counts as transparent.
                const QRgb c = indexed ? palette.value(pixels.constScanLine(y)[x])
                                       : reinterpret_cast<const QRgb *>(pixels.constScanLine(y))[x];
                if (qAlpha(c) < 128)
                    maskRow[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            out.Append(maskRow);
        }
        data = std::move(out.Bytes());
    }

    ByteWriter file;
    file.U16Le(0);
    file.U16Le(kind == IconKind::Icon ? 1 : 2);
    // The file always holds exactly one picture.
    file.U16Le(1);
    file.U8(width == kMaxSide ? 0 : width); // 0 stands for 256
    file.U8(height == kMaxSide ? 0 : height);
    file.U8(colours);
    file.U8(0);
    file.U16Le(kind == IconKind::Icon ? 1 : 0);    // colour planes, or the hot spot's x
    file.U16Le(kind == IconKind::Icon ? bits : 0); // bits per pixel, or the hot spot's y
    file.U32Le(static_cast<std::uint32_t>(data.size()));
    // The picture's data starts right after the one-entry directory, at byte 22.
    file.U32Le(static_cast<std::uint32_t>(kDirectoryHeader + kEntrySize));
    file.Append(data);
    return std::move(file.Bytes());
}

std::string_view IconCodec::Name() const { return m_kind == IconKind::Icon ? "ICO" : "CUR"; }

std::span<const std::string_view> IconCodec::Extensions() const
{
    return m_kind == IconKind::Icon ? std::span<const std::string_view>(kIconExtensions)
                                    : std::span<const std::string_view>(kCursorExtensions);
}

CodecAbilities IconCodec::Abilities() const { return CodecAbility::Read | CodecAbility::Write; }

bool IconCodec::Sniff(std::span<const std::uint8_t> header) const
{
    // Reserved 0, the type of this kind, at least one picture, and a first entry whose data
    // starts after the directory.
    ByteReader r(header);
    const std::uint16_t reserved = r.U16Le();
    const std::uint16_t type = r.U16Le();
    const std::uint16_t count = r.U16Le();
    r.Skip(12);
    const std::uint32_t offset = r.U32Le();
    // For example, with count 1 the first entry must start at byte 22 or later.
    return !r.Failed() && reserved == 0 && type == (m_kind == IconKind::Icon ? 1 : 2) && count > 0 &&
           offset >= kDirectoryHeader + kEntrySize * count;
}

std::optional<ImageInfo> IconCodec::Probe(const std::filesystem::path &path) const
{
    // Icons are small; the size of the largest picture needs every entry's own header.
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes).Ok())
        return std::nullopt;
    CodecResult why;
    const std::optional<Entry> best = LargestEntry(bytes, why);
    // Describe already keeps both sides within INT_MAX, so the cast below cannot overflow.
    if (!best || best->width > INT_MAX || best->height > INT_MAX)
        return std::nullopt;
    // The page count is 1, because only the largest picture is read.
    return ImageInfo{static_cast<int>(best->width), static_cast<int>(best->height), {}, 1};
}

CodecResult IconCodec::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                            ImageResolution &resolution) const
{
    // Only page 0 exists; it is the largest picture of the file.
    if (pageIndex != 0)
        return CodecFailure(path, "only the largest picture of an icon file is read");
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) { return DecodeIcon(bytes, image, resolution); });
}

CodecResult IconCodec::Write(const QImage &image, const ImageResolution &, const std::filesystem::path &path,
                             const WriteParameters &parameters) const
{
    // EncodeIcon builds the whole file in memory before WriteBytesSafely writes it out.
    return WriteBytesSafely(path, EncodeIcon(image, m_kind, parameters));
}

} // namespace corvane
