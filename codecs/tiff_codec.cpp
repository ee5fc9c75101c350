/*
 * Reads and writes TIFF pages through libtiff. Every open goes through Open, which installs
 * per-file handlers that keep the first error in a Messages record. That record must outlive the
 * TIFF handle, and TiffFailure adds its text to the failure. Reading checks the header bytes and
 * the size limit, then decodes contiguous sixteen-bit CMYK in ReadCmyk16 and everything else with
 * libtiff's RGBA reader before narrowing to grey or bilevel. Writing converts the picture in
 * PagePixels, sets tags and writes scanlines in WritePage, and runs inside WriteFileSafely through
 * WriteInto; AppendPage first copies the existing file into the writer and then extends it in
 * append mode.
 */
#include "codecs/tiff_codec.h"

#include "codecs/codec_support.h"
#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"
#include "common/safe_file.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Read gives the last three extensions a message of their own when their content lacks a TIFF
// header.
constexpr std::array<std::string_view, 5> kExtensions{"tif", "tiff", "fax", "g3n", "g3f"};

// LZW, the best packer TIFF has, turns at most about 2,700 bytes into one when a page is one
// colour; with one-bit pixels that is some 22,000 pixels a byte. A little more for headers.
constexpr double kMaxPixelsPerByte = 32768;

// libtiff reports through handlers; these collect the first error of one open file, so that
// nothing goes to stderr and no handler is shared between files.
struct Messages {
    std::string error;
};

int OnError(TIFF *, void *data, const char *module, const char *format, va_list arguments)
{
    auto *messages = static_cast<Messages *>(data);
    // Only the first error of the file is kept, and vsnprintf cuts a longer message at 511
    // characters.
    if (messages->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        messages->error = text;
        // The module name is prefixed unless the text already starts with it: module M and text
        // "bad strip" give "M: bad strip".
        if (module && *module && messages->error.rfind(module, 0) != 0)
            messages->error = std::string(module) + ": " + messages->error;
    }
    // A non-zero return tells libtiff the message is handled, so its global handler is not called
    // as well.
    return 1;
}

int OnWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // tags libtiff skips or repairs; the page it gives is still sound
}

// Deleters let every return path free the options and close the TIFF.
struct OptionsDeleter {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};
struct TiffDeleter {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffDeleter>;

// Opens with our handlers; `fd` >= 0 opens that descriptor, which libtiff then owns.
TiffHandle Open(const fs::path &path, const char *mode, Messages &messages, int fd = -1)
{
    // The options are needed only during the open call and are freed when this function returns.
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &messages);
    // No single buffer beyond what the largest allowed picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(1600) * 1000 * 1000);
    // With a descriptor, TIFFClose later closes it, so callers pass one they can give away; the
    // path then serves only as the name in messages.
    if (fd >= 0)
        return TiffHandle(TIFFFdOpenExt(fd, path.c_str(), mode, options.get()));
    return TiffHandle(TIFFOpenExt(path.c_str(), mode, options.get()));
}

bool IsFaxExtension(const fs::path &path)
{
    std::string extension = path.extension().string();
    // Compared in lower case, so ".FAX" counts too.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".fax" || extension == ".g3n" || extension == ".g3f";
}

ImageResolution ResolutionOf(TIFF *tiff)
{
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // No X resolution, a non-positive or non-finite one, or the unit "none" gives the default
    // ImageResolution.
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !std::isfinite(x) || x <= 0 || unit == RESUNIT_NONE)
        return {};
    // A missing or bad Y resolution takes the X value.
    if (!TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) || !std::isfinite(y) || y <= 0)
        y = x;
    // Centimetre values become dpi, and both round to hundredths: 118.11 per centimetre gives
    // 299.9994, stored as 300.
    const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    return {std::round(x * factor * 100) / 100, std::round(y * factor * 100) / 100};
}

CodecResult TiffFailure(const fs::path &path, const std::string &what, const Messages &messages)
{
    // libtiff's first message, if any, follows in parentheses.
    return CodecFailure(path, messages.error.empty() ? what : what + " (" + messages.error + ")");
}

void SetResolution(QImage &image, const ImageResolution &resolution)
{
    // Converts dpi to dots per metre: 300 dpi gives 11811.
    image.setDotsPerMeterX(int(std::lround(resolution.dpiX / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(resolution.dpiY / 0.0254)));
}

// Sixteen-bit CMYK in strips, the one common layout libtiff's RGBA reader leaves out.
CodecResult ReadCmyk16(const fs::path &path, TIFF *tiff, std::uint32_t width, std::uint32_t height,
                       std::uint16_t samples, QImage &image, ImageResolution &resolution, const Messages &messages)
{
    // The output is opaque RGB; samples beyond the fourth are read and ignored.
    QImage decoded(int(width), int(height), QImage::Format_RGB888);
    std::vector<std::uint16_t> row(size_t(width) * samples);
    // The scanline must be exactly samples × 2 bytes per pixel, so 4 samples × 1000 pixels must
    // make 8000 bytes; any other size is refused rather than misread.
    if (decoded.isNull() || size_t(TIFFScanlineSize(tiff)) != row.size() * 2)
        return CodecFailure(path, "this TIFF page cannot be decoded (sixteen-bit CMYK in an unexpected layout)");
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
            return TiffFailure(path, "cannot decode the TIFF page", messages);
        uchar *out = decoded.scanLine(int(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t *p = row.data() + size_t(x) * samples;
            // Each sample is cut to its high byte, and K scales the other three through white =
            // 255 - K.
            const int white = 255 - (p[3] >> 8);
            // Each channel is (255 - C) × white / 255: C = 0x8000 with K = 0 gives (255 - 128) ×
            // 255 / 255 = 127.
            for (int c = 0; c < 3; ++c)
                out[3 * x + unsigned(c)] = uchar((255 - (p[c] >> 8)) * white / 255);
        }
    }
    // The resolution comes from the same directory the pixels came from.
    const ImageResolution found = ResolutionOf(tiff);
    SetResolution(decoded, found);
    image = std::move(decoded);
    resolution = found;
    return {};
}

// ----------------------------------------------------------------------------------------------
// Writing
// ----------------------------------------------------------------------------------------------

std::uint16_t CompressionTag(TiffCompression compression)
{
    // Deflate, and any value not listed, map to COMPRESSION_ADOBE_DEFLATE after the switch.
    switch (compression) {
    case TiffCompression::None:
        return COMPRESSION_NONE;
    case TiffCompression::Ccitt1D:
        return COMPRESSION_CCITTRLE;
    case TiffCompression::Group3Fax1D:
    // Group 3 1D and 2D share one tag; WritePage tells them apart through GROUP3OPTIONS.
    case TiffCompression::Group3Fax2D:
        return COMPRESSION_CCITTFAX3;
    case TiffCompression::Group4Fax:
        return COMPRESSION_CCITTFAX4;
    case TiffCompression::Lzw:
        return COMPRESSION_LZW;
    case TiffCompression::Jpeg:
        return COMPRESSION_JPEG;
    case TiffCompression::PackBits:
        return COMPRESSION_PACKBITS;
    case TiffCompression::Deflate:
        break;
    }
    return COMPRESSION_ADOBE_DEFLATE;
}

bool IsFax(TiffCompression compression)
{
    // The four CCITT schemes, for which PagePixels always gives one-bit pixels.
    return compression == TiffCompression::Ccitt1D || compression == TiffCompression::Group3Fax1D ||
           compression == TiffCompression::Group3Fax2D || compression == TiffCompression::Group4Fax;
}

// The picture in the layout the page is written with.
QImage PagePixels(const QImage &image, const WriteParameters &p)
{
    // Fax compression forces a bilevel picture whatever the colour depth.
    if (IsFax(p.tiffCompression))
        return ToBilevel(image, p.dithering);
    if (p.tiffCompression == TiffCompression::Jpeg) {
        // JPEG stores no palette, so bilevel and the palette depths become eight-bit grey, as does
        // a grey picture at the automatic depth; anything else becomes RGB.
        const bool grey = p.colourDepth == ColourDepth::Bilevel || p.colourDepth == ColourDepth::Palette16 ||
                          p.colourDepth == ColourDepth::Palette256 ||
                          (p.colourDepth == ColourDepth::Automatic && IsGrey(image));
        // JPEG carries no alpha, so Opaque drops it before the conversion; bilevel goes through
        // ToBilevel first.
        const QImage source = p.colourDepth == ColourDepth::Bilevel ? ToBilevel(image, p.dithering) : Opaque(image);
        return source.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    }
    // The automatic depth keeps the picture's own kind.
    if (p.colourDepth == ColourDepth::Automatic) {
        switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            // MonoLSB becomes Mono, whose most-significant-bit-first order is the one WritePage
            // copies row by row.
            return image.convertToFormat(QImage::Format_Mono);
        case QImage::Format_Indexed8:
            // Indexed8 passes through ReduceColours with a limit of 256 colours.
            return ReduceColours(image, 256, p.dithering);
        case QImage::Format_Grayscale8:
        // Sixteen-bit grey is narrowed to eight bits.
        case QImage::Format_Grayscale16:
            return image.convertToFormat(QImage::Format_Grayscale8);
        default:
            // RGBA8888 stores bytes as R, G, B, A, matching a contiguous four-sample TIFF row.
            return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGBA8888)
                                           : image.convertToFormat(QImage::Format_RGB888);
        }
    }
    // Fixed depths go to ConvertToDepth.
    return ConvertToDepth(image, p.colourDepth, p.dithering);
}

// Writes one page into the open file as its next directory.
bool WritePage(TIFF *tiff, const QImage &source, const ImageResolution &resolution, const WriteParameters &p)
{
    // A null conversion fails the page, which WriteInto reports as an encoding failure.
    const QImage pixels = PagePixels(source, p);
    if (pixels.isNull())
        return false;
    const std::uint32_t width = std::uint32_t(pixels.width());
    const std::uint32_t height = std::uint32_t(pixels.height());
    // Tags are set before the first scanline, since TIFFScanlineSize and the strip size below
    // depend on them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Each directory is marked as one page of a multi-page file, stored top row first.
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const std::uint16_t compression = CompressionTag(p.tiffCompression);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(resolution.dpiX));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(resolution.dpiY));
    // The description tag is left out when the description is empty.
    if (!p.description.empty())
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, p.description.c_str());
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Corvane");

    std::vector<std::uint16_t> map;
    bool invertBits = false;
    switch (pixels.format()) {
    case QImage::Format_Mono: {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        const QList<QRgb> table = pixels.colorTable();
        // A two-entry table is dark-first (blackWhite) or light-first (whiteBlack), judged at grey
        // level 128; a table of any other size is neither.
        const bool blackWhite = table.size() == 2 && qGray(table[0]) < 128 && qGray(table[1]) >= 128;
        const bool whiteBlack = table.size() == 2 && qGray(table[0]) >= 128 && qGray(table[1]) < 128;
        if (IsFax(p.tiffCompression)) {
            // Fax readers expect 0 for white, as the fax machine sends it.
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            // MINISWHITE wants bit 0 for white. Only a light-first table already has that, so
            // every other table is inverted.
            invertBits = !whiteBlack;
            TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
            // 2D Group 3 turns on 2D coding and 1D sets the options to zero; Group 4 and CCITT RLE
            // set no options.
            if (p.tiffCompression == TiffCompression::Group3Fax2D)
                TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
            else if (p.tiffCompression == TiffCompression::Group3Fax1D)
                TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, 0);
        } else if (blackWhite || whiteBlack) {
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            // MINISBLACK wants bit 0 for black, so only a light-first table needs inverting.
            invertBits = whiteBlack;
        } else {
            // Any other pair of colours goes into a one-bit palette.
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            // A one-bit colour map has two entries per channel: red at 0–1, green at 2–3, blue at
            // 4–5.
            map.assign(6, 0);
            for (int i = 0; i < 2 && i < int(table.size()); ++i) {
                // Multiplying by 257 widens 8-bit values to 16-bit map values: 255 gives 65535 and
                // 128 gives 32896.
                map[size_t(i)] = std::uint16_t(qRed(table[i]) * 257);
                map[size_t(2 + i)] = std::uint16_t(qGreen(table[i]) * 257);
                map[size_t(4 + i)] = std::uint16_t(qBlue(table[i]) * 257);
            }
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 2, map.data() + 4);
        }
        break;
    }
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = pixels.colorTable();
        // Sixteen colours or fewer use 4-bit indexes unless Palette256 was asked for; otherwise
        // indexes take 8 bits.
        const int bits = table.size() <= 16 && p.colourDepth != ColourDepth::Palette256 ? 4 : 8;
        // The map always holds all 1 << bits entries, 16 or 256, with unused ones black.
        const size_t entries = size_t(1) << bits;
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        // The map holds all reds, then all greens, then all blues.
        map.assign(entries * 3, 0);
        for (size_t i = 0; i < entries && i < size_t(table.size()); ++i) {
            map[i] = std::uint16_t(qRed(table[int(i)]) * 257);
            map[entries + i] = std::uint16_t(qGreen(table[int(i)]) * 257);
            map[2 * entries + i] = std::uint16_t(qBlue(table[int(i)]) * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
        break;
    }
    case QImage::Format_Grayscale8:
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        break;
    case QImage::Format_RGBA8888: {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // Unassociated alpha, because RGBA8888 stores colour samples that are not premultiplied.
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        break;
    }
    // RGB888, and any other format that reaches here, is described as three 8-bit samples.
    default:
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        break;
    }
    if (compression == COMPRESSION_JPEG) {
        // Quality is held between 1 and 100.
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, std::clamp(p.tiffJpegQuality, 1, 100));
        if (pixels.format() == QImage::Format_RGB888) {
            // YCbCr with the library converting from RGB: a third of the size of RGB samples.
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
    }
    // Only grey and RGB(A) pages get horizontal differencing under LZW or Deflate; palette and
    // one-bit pages do not.
    const bool eightBitSamples = pixels.format() != QImage::Format_Mono && pixels.format() != QImage::Format_Indexed8;
    if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) && eightBitSamples)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // JPEG strips must be a multiple of the 16-row MCU; the default size is.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, compression == COMPRESSION_JPEG ? 16 : 0));

    // A map of 48 values means 16 entries, exactly the 4-bit case chosen above.
    const bool fourBit = pixels.format() == QImage::Format_Indexed8 && map.size() == 48;
    // TIFFScanlineSize follows the tags already set, so this buffer holds one row as the file
    // stores it.
    std::vector<std::uint8_t> row(size_t(TIFFScanlineSize(tiff)));
    for (std::uint32_t y = 0; y < height; ++y) {
        const uchar *line = pixels.constScanLine(int(y));
        if (fourBit) {
            std::fill(row.begin(), row.end(), 0);
            // Two indexes per byte with the even pixel in the high nibble: indexes 5 and 10 give
            // 0x5A. With an odd width the last low nibble stays zero from the fill.
            for (std::uint32_t x = 0; x < width; ++x)
                row[x / 2] |= std::uint8_t((line[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
        } else {
            std::copy(line, line + std::min<size_t>(row.size(), size_t(pixels.bytesPerLine())), row.begin());
            // The inversion also flips the padding bits at the end of the row.
            if (invertBits)
                for (std::uint8_t &byte : row)
                    byte = std::uint8_t(~byte);
        }
        // Rows go in order from 0, which scanline writing under compression requires.
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0)
            return false;
    }
    // Writing the directory ends this page; in append mode it is linked after the existing ones.
    return TIFFWriteDirectory(tiff) != 0;
}

CodecResult WriteInto(const fs::path &path, SafeFileWriter &writer, const char *mode, const QImage &image,
                      const ImageResolution &resolution, const WriteParameters &parameters)
{
    std::FILE *stream = writer.Stream();
    // A duplicate descriptor, because libtiff closes whatever it is given while the writer keeps
    // its own stream.
    const int fd = stream ? ::dup(fileno(stream)) : -1;
    if (fd < 0)
        return CodecFailure(path, "cannot write the file (" + SystemMessage(errno) + ")");
    // libtiff reads the header of a file it extends from where the descriptor stands.
    ::lseek(fd, 0, SEEK_SET);
    Messages messages;
    // messages is declared before tiff, so it outlives the handle and the handlers that point to
    // it.
    TiffHandle tiff = Open(path, mode, messages, fd);
    // Closes the descriptor by hand only when the open fails; once open, libtiff owns it.
    if (!tiff) {
        ::close(fd);
        // Mode "a" comes from AppendPage and "w" from Write.
        return TiffFailure(path, *mode == 'a' ? "cannot add a page: the file is not a TIFF file libtiff can extend"
                                             : "cannot start the TIFF file",
                           messages);
    }
    // On this return the handle's deleter closes the file.
    if (!WritePage(tiff.get(), image, resolution, parameters))
        return TiffFailure(path, "cannot encode the TIFF page", messages);
    // Released and closed by hand so that errors raised while flushing or closing land in messages
    // before it is checked.
    TIFF *raw = tiff.release();
    TIFFFlush(raw);
    TIFFClose(raw);
    // Errors reported during the flush or close still fail the write, since TIFFClose returns
    // nothing.
    if (!messages.error.empty())
        return TiffFailure(path, "cannot write the TIFF file", messages);
    return {};
}

CodecResult CheckWritable(const QImage &image, const ImageResolution &resolution, const fs::path &path)
{
    if (image.isNull())
        return CodecFailure(path, "cannot write an empty image (it has no pixels)");
    // Both dpi values become resolution tags, so they must be finite and positive; NaN fails the
    // isfinite test.
    if (!std::isfinite(resolution.dpiX) || !std::isfinite(resolution.dpiY) || resolution.dpiX <= 0 ||
        resolution.dpiY <= 0)
        return CodecFailure(path, "cannot record the resolution; both values must be positive");
    return {};
}

} // namespace

std::string_view TiffCodec::Name() const
{
    return "TIFF";
}

std::span<const std::string_view> TiffCodec::Extensions() const
{
    return kExtensions;
}

CodecAbilities TiffCodec::Abilities() const
{
    // AppendPage lets callers build a multi-page file one page at a time.
    return CodecAbility::Read | CodecAbility::Write | CodecAbility::ReadPages | CodecAbility::AppendPage;
}

bool TiffCodec::Sniff(std::span<const std::uint8_t> header) const
{
    if (header.size() < 4)
        return false;
    // The byte-order mark "II" or "MM", then 42 (classic TIFF) or 43 (BigTIFF) as a two-byte word
    // in that order.
    const bool little = header[0] == 'I' && header[1] == 'I' && (header[2] == 42 || header[2] == 43) && header[3] == 0;
    const bool big = header[0] == 'M' && header[1] == 'M' && header[2] == 0 && (header[3] == 42 || header[3] == 43);
    return little || big;
}

std::optional<ImageInfo> TiffCodec::Probe(const fs::path &path) const
{
    if (!Sniff(ReadFileHeader(path)))
        return std::nullopt;
    Messages messages;
    // "rm" opens for reading without memory-mapping the file.
    TiffHandle tiff = Open(path, "rm", messages);
    if (!tiff)
        return std::nullopt;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A missing tag leaves the value at 0.
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    const ImageResolution resolution = ResolutionOf(tiff.get());
    // Counting walks the chain of directories; libtiff stops at a loop.
    const int pages = int(TIFFNumberOfDirectories(tiff.get()));
    // A file with no countable directory still reports one page.
    return ImageInfo{int(width), int(height), resolution, std::max(pages, 1)};
}

CodecResult TiffCodec::Read(const fs::path &path, int pageIndex, QImage &image, ImageResolution &resolution) const
{
    // The size bounds the pixel count below and tells an empty file apart.
    const std::optional<std::uint64_t> size = FileSize(path);
    if (!size)
        return OpenFailure(path, errno);
    if (*size == 0)
        return CodecFailure(path, "the file is empty");
    if (!Sniff(ReadFileHeader(path))) {
        if (IsFaxExtension(path))
            return CodecFailure(path, "a fax file without a TIFF header (raw Group 3 data) cannot be read; only "
                                      "fax files wrapped in TIFF are");
        return CodecFailure(path, "not a TIFF file (it does not start with a TIFF header)");
    }
    Messages messages;
    TiffHandle tiff = Open(path, "rm", messages);
    if (!tiff)
        return TiffFailure(path, "cannot open the TIFF file", messages);
    // A negative index fails here, and TIFFSetDirectory fails past the last directory; the message
    // counts pages from 1.
    if (pageIndex < 0 || !TIFFSetDirectory(tiff.get(), tdir_t(pageIndex)))
        return TiffFailure(path, "page " + std::to_string(pageIndex + 1) + " cannot be read", messages);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    // These defaults stand when the file has no such tags.
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // Refuses sizes the file could not hold even at 32768 pixels a byte, before any pixel buffer
    // is allocated.
    if (const auto refused = CheckDecodeSize(width, height, *size, kMaxPixelsPerByte))
        return CodecFailure(path, *refused);
    // libtiff's RGBA reader takes CMYK only at eight bits; print work often has sixteen.
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    // Only contiguous, strip-stored sixteen-bit CMYK goes to ReadCmyk16; planar or tiled CMYK
    // falls through to the RGBA check.
    if (photometric == PHOTOMETRIC_SEPARATED && samples >= 4 && bits == 16 && planar == PLANARCONFIG_CONTIG &&
        !TIFFIsTiled(tiff.get()))
        return ReadCmyk16(path, tiff.get(), width, height, samples, image, resolution, messages);
    char why[1024] = {};
    // why receives libtiff's reason within its 1024 bytes.
    if (!TIFFRGBAImageOK(tiff.get(), why))
        return CodecFailure(path, std::string("this TIFF page cannot be decoded (") + why + ")");

    // libtiff's RGBA reader handles every layout; its words are 0xAABBGGRR.
    std::vector<std::uint32_t> rgba;
    try {
        // One word per pixel, so 10000 × 10000 pixels take 400 MB; a failed allocation becomes an
        // error instead of an exception.
        rgba.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc &) {
        return CodecFailure(path, "not enough memory for the page");
    }
    // ORIENTATION_TOPLEFT makes libtiff deliver rows top first whatever the file's orientation;
    // the final 0 lets it carry on past errors.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, rgba.data(), ORIENTATION_TOPLEFT, 0))
        return TiffFailure(path, "cannot decode the TIFF page", messages);

    std::uint16_t extraCount = 0;
    std::uint16_t *extraTypes = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // Any extra sample counts as alpha here, whatever type it declares.
    const bool alpha = extraCount > 0;
    // One-sample black-is-zero or white-is-zero pages count as grey; palette pages do not.
    const bool grey = samples == 1 && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    QImage decoded(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    if (decoded.isNull())
        return CodecFailure(path, "not enough memory for the page");
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t *in = rgba.data() + size_t(y) * width;
        uchar *out = decoded.scanLine(int(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            if (alpha) {
                reinterpret_cast<QRgb *>(out)[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
            } else {
                out[3 * x] = uchar(TIFFGetR(p));
                out[3 * x + 1] = uchar(TIFFGetG(p));
                out[3 * x + 2] = uchar(TIFFGetB(p));
            }
        }
    }
    // Frees the RGBA buffer before the grey conversion, so both never take memory at once.
    rgba = {};
    // Opaque grey narrows: one bit to bilevel without dithering, more bits to Grayscale8.
    if (!alpha && grey)
        decoded = bits == 1 ? ToBilevel(decoded, Dithering::None) : decoded.convertToFormat(QImage::Format_Grayscale8);
    const ImageResolution found = ResolutionOf(tiff.get());
    SetResolution(decoded, found);
    image = std::move(decoded);
    resolution = found;
    return {};
}

CodecResult TiffCodec::Write(const QImage &image, const ImageResolution &resolution, const fs::path &path,
                             const WriteParameters &parameters) const
{
    if (CodecResult checked = CheckWritable(image, resolution, path); !checked.Ok())
        return checked;
    // Mode "w" starts a fresh TIFF inside the safe writer.
    return WriteFileSafely(path, [&](SafeFileWriter &writer) {
        return WriteInto(path, writer, "w", image, resolution, parameters);
    });
}

CodecResult TiffCodec::AppendPage(const QImage &image, const ImageResolution &resolution, const fs::path &path,
                                  const WriteParameters &parameters) const
{
    if (CodecResult checked = CheckWritable(image, resolution, path); !checked.Ok())
        return checked;
    std::error_code error;
    // A path that does not exist, or cannot be checked, is written fresh through Write.
    if (!fs::exists(path, error))
        return Write(image, resolution, path, parameters);
    std::vector<std::uint8_t> existing;
    // The existing file is read whole and copied unchanged into the writer before the new page is
    // added in append mode.
    if (CodecResult read = ReadFileBytes(path, existing); !read.Ok())
        return read;
    // A file without a TIFF header is refused rather than overwritten.
    if (!Sniff(existing))
        return CodecFailure(path, "cannot add a page: the file is not a TIFF file");
    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        const std::string_view bytes(reinterpret_cast<const char *>(existing.data()), existing.size());
        if (const std::optional<SafeFileError> failed = writer.Write(bytes))
            return CodecFailure(path, "cannot write the file (" + SystemMessage(failed->error) + ")");
        return WriteInto(path, writer, "a", image, resolution, parameters);
    });
}

} // namespace corvane
