/*
 * Reads and writes JPEG through libjpeg. Each libjpeg step that can fail fatally (Start,
 * BeginDecoding, DecodeRows, Encode) sets its own setjmp. OnError jumps back to it, so the step
 * returns false and leaves the formatted text in ErrorManager::message for the caller's sentence.
 * Reading runs Start and the size check, then takes the JFIF resolution and EXIF orientation.
 * BeginDecoding and DecodeRows follow, filling the QImage's scan lines directly, or for CMYK a
 * buffer converted to RGB afterwards; the result is then turned upright. Writing fills
 * EncodeSettings from the parameters, prepares grey, RGB or inverted CMYK rows and has Encode
 * write them into the safe writer's stream.
 */
#include "codecs/jpeg_codec.h"

#include "codecs/codec_support.h"
#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"
#include "common/safe_file.h"

#include <QImage>
#include <QTransform>

#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kExtensions{"jpg", "jpeg", "jpe", "jif"};

// The fewest bits a JPEG spends on an 8 x 8 block is one: a progressive file whose only scan is
// a DC scan with one-bit codes. 64 pixels a bit is 512 a byte; a little more for headers.
constexpr double kMaxPixelsPerByte = 600;

// ----------------------------------------------------------------------------------------------
// libjpeg reports a fatal error by calling error_exit, which must not return; ours longjmps to
// the setjmp of the step that made the call. The steps below hold no C++ objects with
// destructors, so the jump abandons nothing that needed one.
// ----------------------------------------------------------------------------------------------

struct ErrorManager {
    // Must stay the first member: the handlers reach the ErrorManager by casting libjpeg's err
    // pointer, which points at it.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // Stays empty until OnError fills it, so callers read it only after a step has returned false.
    char message[JMSG_LENGTH_MAX] = {};
    bool truncated = false; // libjpeg reached the end of the file and made up the rest
};

// Formats the message for the current error code, then jumps to the setjmp of the running step,
// which returns false; control never returns into libjpeg.
[[noreturn]] void OnError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    // Negative levels are warnings. Only the warning for a file ending early is recorded; every
    // other message, trace output included, is dropped.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        errors->truncated = true;
}

// Lives in the caller's frame, so its destructor runs on every return of Probe and Read, including
// after a longjmp. `created` keeps it from destroying a decompressor that was never created.
struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager errors;
    std::FILE *file = nullptr;
    bool created = false;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

bool Start(Decoder &d)
{
    // The error manager must be in place before jpeg_create_decompress, as errors during creation
    // go through it.
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = OnError;
    d.errors.base.emit_message = OnMessage;
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, d.file);
    // APP1 markers are kept up to the largest size a marker can have, so ExifOrientation can read
    // them after the header.
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF); // EXIF
    // TRUE makes a file that holds only tables, with no image, an error.
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool BeginDecoding(Decoder &d)
{
    if (setjmp(d.errors.jump))
        return false;
    // The output colour space fixes output_components, which Read uses to choose its buffer. Grey
    // gives 1, CMYK and YCCK give 4 (libjpeg turns YCCK into CMYK), and every other space gives 3
    // as RGB.
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d.info.out_color_space = JCS_CMYK;
        break;
    default:
        d.info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(&d.info);
    return true;
}

// Decodes every row into `rows`, which hold output_components bytes per pixel.
bool DecodeRows(Decoder &d, JSAMPLE *const *rows)
{
    if (setjmp(d.errors.jump))
        return false;
    // Rows are fetched one at a time into the row at output_scanline; a call that returns no row
    // ends the loop.
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = rows[d.info.output_scanline];
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

ImageResolution ResolutionOf(const jpeg_decompress_struct &info)
{
    // A zero density, or a unit of 0 (an aspect ratio only), leaves the 96 dpi default.
    if (info.X_density == 0 || info.Y_density == 0)
        return {};
    switch (info.density_unit) {
    case 1:
        return {double(info.X_density), double(info.Y_density)};
    case 2: // dots per centimetre
        // Dots per centimetre become dpi rounded to a tenth: 118 gives 299.72, kept as 299.7.
        return {std::round(info.X_density * 2.54 * 10) / 10, std::round(info.Y_density * 2.54 * 10) / 10};
    default:
        return {};
    }
}

// The EXIF orientation (1 to 8) from an APP1 marker, 1 when there is none.
int ExifOrientation(const jpeg_decompress_struct &info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        const std::uint8_t *p = marker->data;
        const size_t size = marker->data_length;
        // Only APP1 markers that start with the Exif identifier and leave room for an 8-byte TIFF
        // header are parsed.
        if (marker->marker != JPEG_APP0 + 1 || size < 14 || std::memcmp(p, "Exif\0\0", 6) != 0)
            continue;
        const std::uint8_t *tiff = p + 6;
        const size_t length = size - 6;
        // 'I' marks little-endian TIFF data; anything else is read big-endian.
        const bool little = tiff[0] == 'I';
        auto u16 = [&](size_t at) -> unsigned {
            return little ? unsigned(tiff[at] | tiff[at + 1] << 8) : unsigned(tiff[at] << 8 | tiff[at + 1]);
        };
        auto u32 = [&](size_t at) -> std::uint32_t {
            return little ? std::uint32_t(u16(at) | u16(at + 2) << 16) : std::uint32_t(u16(at) << 16 | u16(at + 2));
        };
        // The TIFF header gives the offset of the first IFD. Only that directory is searched, and
        // an offset too close to the end gives 1.
        const std::uint32_t ifd = u32(4);
        if (ifd + 2 > length)
            return 1;
        const unsigned count = u16(ifd);
        for (unsigned i = 0; i < count; ++i) {
            // Entries are 12 bytes each after the 2-byte count; the loop stops at the first entry
            // that would pass the end of the data.
            const size_t entry = ifd + 2 + size_t(i) * 12;
            if (entry + 12 > length)
                break;
            if (u16(entry) == 0x0112) { // Orientation, a SHORT held in the value field
                const unsigned value = u16(entry + 8);
                return value >= 1 && value <= 8 ? int(value) : 1;
            }
        }
    }
    return 1;
}

// Turns the picture as the orientation says it was taken.
QImage Upright(const QImage &image, int orientation)
{
    // Orientations 5 to 8 contain a quarter turn, so width and height swap; Read swaps the
    // resolutions to match.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// ----------------------------------------------------------------------------------------------

struct Encoder {
    // Holds no file, unlike Decoder: the FILE belongs to the safe-file writer and Encode only
    // borrows it.
    jpeg_compress_struct info{};
    ErrorManager errors;
    bool created = false;
    ~Encoder()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

// Filled in Write before the file is opened; the defaults take RGB rows and store them as YCbCr.
struct EncodeSettings {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_YCbCr;
    J_DCT_METHOD dct = JDCT_ISLOW;
    bool optimal = false;
    bool progressive = false;
    int quality = 80;
    int smoothing = 0;
    unsigned dpiX = 96;
    unsigned dpiY = 96;
};

bool Encode(Encoder &e, std::FILE *file, const EncodeSettings &s, JSAMPLE *const *rows)
{
    e.info.err = jpeg_std_error(&e.errors.base);
    e.errors.base.error_exit = OnError;
    if (setjmp(e.errors.jump))
        return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_stdio_dest(&e.info, file);
    e.info.image_width = JDIMENSION(s.width);
    e.info.image_height = JDIMENSION(s.height);
    e.info.input_components = s.components;
    e.info.in_color_space = s.input;
    // jpeg_set_defaults reads in_color_space, so the input fields come before it, and everything
    // it would reset is set after it.
    jpeg_set_defaults(&e.info);
    jpeg_set_colorspace(&e.info, s.stored);
    // TRUE keeps every quantisation value within the 8-bit range of baseline JPEG.
    jpeg_set_quality(&e.info, s.quality, TRUE);
    e.info.dct_method = s.dct;
    e.info.optimize_coding = s.optimal ? TRUE : FALSE;
    e.info.smoothing_factor = s.smoothing;
    // The progressive script depends on the stored components, so it is built after
    // jpeg_set_colorspace.
    if (s.progressive)
        jpeg_simple_progression(&e.info);
    // Unit 1 records dots per inch; DensityOf has already capped both values for the 16-bit
    // fields.
    e.info.density_unit = 1;
    e.info.X_density = UINT16(s.dpiX);
    e.info.Y_density = UINT16(s.dpiY);
    // JFIF allows only grey and YCbCr; the other colour spaces are announced by Adobe's marker.
    e.info.write_JFIF_header = s.stored == JCS_GRAYSCALE || s.stored == JCS_YCbCr ? TRUE : FALSE;
    jpeg_start_compress(&e.info, TRUE);
    for (int y = 0; y < s.height; ++y) {
        JSAMPROW row = rows[y];
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

unsigned DensityOf(double dpi)
{
    // NaN, infinities and values below 1 give 0, which Write refuses. Other values are rounded and
    // capped at 65535, so 299.7 gives 300.
    if (!std::isfinite(dpi) || dpi < 1)
        return 0;
    return unsigned(std::min(65535.0, std::round(dpi)));
}

// Inverted CMYK, as Adobe's applications write it and every reader expects with Adobe's marker.
QImage ToInvertedCmyk(const QImage &rgb)
{
    // Format_RGBA8888 serves only as four bytes a pixel in memory order.
    QImage cmyk(rgb.size(), QImage::Format_RGBA8888); // four bytes a pixel, used as C, M, Y, K
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        uchar *out = cmyk.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, in += 3, out += 4) {
            // The brightest channel m stands for 255 - K, and each channel is divided by it with
            // rounding. (200, 100, 0) gives m = 200 and stored bytes 255, 128, 0, 200; pure black
            // stores 255, 255, 255, 0.
            const int m = std::max({in[0], in[1], in[2]});
            if (m == 0) {
                out[0] = out[1] = out[2] = 255;
                out[3] = 0;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                out[k] = uchar((in[k] * 255 + m / 2) / m); // 255 - C
            out[3] = uchar(m);                              // 255 - K
        }
    }
    return cmyk;
}

} // namespace

std::string_view JpegCodec::Name() const
{
    return "JPEG";
}

std::span<const std::string_view> JpegCodec::Extensions() const
{
    return kExtensions;
}

CodecAbilities JpegCodec::Abilities() const
{
    return CodecAbility::Read | CodecAbility::Write;
}

bool JpegCodec::Sniff(std::span<const std::uint8_t> header) const
{
    // Only the first three bytes are compared; a shorter header never matches.
    return header.size() >= 3 && header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF;
}

std::optional<ImageInfo> JpegCodec::Probe(const fs::path &path) const
{
    Decoder d;
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file || !Start(d))
        return std::nullopt;
    // Only the header has been read; no pixels are decoded.
    return ImageInfo{int(d.info.image_width), int(d.info.image_height), ResolutionOf(d.info), 1};
}

CodecResult JpegCodec::Read(const fs::path &path, int pageIndex, QImage &image, ImageResolution &resolution) const
{
    if (pageIndex != 0)
        return CodecFailure(path, "a JPEG file has one page; page " + std::to_string(pageIndex + 1) + " does not exist");
    // The size is taken first but judged only after fopen, so a file that cannot be opened reports
    // fopen's errno.
    const std::optional<std::uint64_t> size = FileSize(path);
    Decoder d;
    d.file = std::fopen(path.c_str(), "rb");
    if (!d.file)
        return OpenFailure(path, errno);
    if (!size || *size == 0)
        return CodecFailure(path, "the file is empty");
    if (!Start(d))
        return CodecFailure(path, std::string("not a readable JPEG file (") + d.errors.message + ")");
    // The pixel count is weighed against the file size before any pixel memory is taken.
    if (const auto refused = CheckDecodeSize(d.info.image_width, d.info.image_height, *size, kMaxPixelsPerByte))
        return CodecFailure(path, *refused);
    // Taken now: finishing the decompression releases the saved markers.
    const ImageResolution found = ResolutionOf(d.info);
    const int orientation = ExifOrientation(d.info);
    if (!BeginDecoding(d))
        return CodecFailure(path, std::string("cannot decode the JPEG data (") + d.errors.message + ")");

    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    const int components = d.info.output_components;
    QImage decoded;
    std::vector<JSAMPLE> cmyk;
    std::vector<JSAMPLE *> rows(static_cast<size_t>(height));
    // CMYK output needs converting, so it goes to a separate four-byte buffer. Grey and RGB rows
    // land straight in the QImage's scan lines, whose byte layout matches libjpeg's.
    if (components == 4) {
        cmyk.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            rows[size_t(y)] = cmyk.data() + size_t(y) * size_t(width) * 4;
    } else {
        decoded = QImage(width, height, components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        if (decoded.isNull())
            return CodecFailure(path, "the image of " + std::to_string(width) + " x " + std::to_string(height) +
                                          " pixels does not fit in memory");
        for (int y = 0; y < height; ++y)
            rows[size_t(y)] = decoded.scanLine(y);
    }
    if (!DecodeRows(d, rows.data()))
        return CodecFailure(path, std::string("cannot decode the JPEG data (") + d.errors.message + ")");
    // libjpeg makes up the missing rows of a truncated file; Read refuses such a picture instead
    // of returning it.
    if (d.errors.truncated)
        return CodecFailure(path, "the file ends before the image is complete");

    if (components == 4) {
        decoded = QImage(width, height, QImage::Format_RGB888);
        if (decoded.isNull())
            return CodecFailure(path, "not enough memory for the image");
        // With Adobe's marker the bytes already hold 255 - C and 255 - K; without it they are
        // inverted here. Each channel is then (255 - C) * (255 - K) / 255, so 128 and 200 give
        // 100.
        const bool inverted = d.info.saw_Adobe_marker;
        for (int y = 0; y < height; ++y) {
            const JSAMPLE *in = rows[size_t(y)];
            uchar *out = decoded.scanLine(y);
            for (int x = 0; x < width; ++x, in += 4, out += 3) {
                const int k = inverted ? in[3] : 255 - in[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = uchar((inverted ? in[c] : 255 - in[c]) * k / 255);
            }
        }
    }
    QImage upright = Upright(decoded, orientation);
    // A quarter turn swaps the axes, and with them the resolutions.
    const bool swapped = orientation >= 5;
    // Qt keeps resolution in dots per metre: 300 dpi / 0.0254 gives 11811.
    upright.setDotsPerMeterX(int(std::lround((swapped ? found.dpiY : found.dpiX) / 0.0254)));
    upright.setDotsPerMeterY(int(std::lround((swapped ? found.dpiX : found.dpiY) / 0.0254)));
    image = std::move(upright);
    resolution = swapped ? ImageResolution{found.dpiY, found.dpiX} : found;
    return {};
}

CodecResult JpegCodec::Write(const QImage &image, const ImageResolution &resolution, const fs::path &path,
                             const WriteParameters &parameters) const
{
    if (image.isNull())
        return CodecFailure(path, "cannot write an empty image (it has no pixels)");
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        return CodecFailure(path, "a JPEG file holds at most 65500 pixels a side");
    EncodeSettings s;
    s.width = image.width();
    s.height = image.height();
    s.dpiX = DensityOf(resolution.dpiX);
    s.dpiY = DensityOf(resolution.dpiY);
    if (s.dpiX == 0 || s.dpiY == 0)
        return CodecFailure(path, "cannot record a resolution below 1 dpi");
    // Quality is clamped to 1..100 and smoothing to 0..100 before they reach libjpeg.
    s.quality = std::clamp(parameters.jpegQuality, 1, 100);
    s.smoothing = std::clamp(parameters.jpegSmoothing, 0, 100);
    s.optimal = parameters.jpegOptimalHuffman;
    s.progressive = parameters.jpegProgressive;
    // Each of the three methods maps to its libjpeg method; any other value keeps the JDCT_ISLOW
    // of EncodeSettings.
    switch (parameters.jpegDctMethod) {
    case JpegDctMethod::IntegerSlow:
        s.dct = JDCT_ISLOW;
        break;
    case JpegDctMethod::IntegerFast:
        s.dct = JDCT_IFAST;
        break;
    case JpegDctMethod::Float:
        s.dct = JDCT_FLOAT;
        break;
    }

    const ColourDepth depth = parameters.colourDepth;
    // One grey component is written when grey storage is asked for, when any explicit depth other
    // than TrueColour is set, or when Automatic meets a grey picture.
    const bool grey = parameters.jpegColourSpace == JpegColourSpace::Grey ||
                      (depth != ColourDepth::Automatic && depth != ColourDepth::TrueColour) ||
                      (depth == ColourDepth::Automatic && IsGrey(image));
    QImage pixels;
    if (grey) {
        // Bilevel goes through ToBilevel with the chosen dithering and the rest through Opaque, as
        // JPEG stores no alpha.
        pixels = (depth == ColourDepth::Bilevel ? ToBilevel(image, parameters.dithering) : Opaque(image))
                     .convertToFormat(QImage::Format_Grayscale8);
        s.components = 1;
        s.input = JCS_GRAYSCALE;
        s.stored = JCS_GRAYSCALE;
    } else {
        pixels = Opaque(image).convertToFormat(QImage::Format_RGB888);
        // RGB storage is written without a JFIF header (see Encode). Cmyk and YCbCrK give libjpeg
        // four inverted CMYK bytes a pixel. Grey cannot reach this branch, and YCbCr keeps the
        // defaults.
        switch (parameters.jpegColourSpace) {
        case JpegColourSpace::Rgb:
            s.stored = JCS_RGB;
            break;
        case JpegColourSpace::Cmyk:
        case JpegColourSpace::YCbCrK:
            pixels = ToInvertedCmyk(pixels);
            s.components = 4;
            s.input = JCS_CMYK;
            s.stored = parameters.jpegColourSpace == JpegColourSpace::Cmyk ? JCS_CMYK : JCS_YCCK;
            break;
        case JpegColourSpace::Grey:
        case JpegColourSpace::YCbCr:
            break;
        }
    }
    if (pixels.isNull())
        return CodecFailure(path, "not enough memory to convert the image for writing");
    std::vector<JSAMPLE *> rows(size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y)
        rows[size_t(y)] = const_cast<JSAMPLE *>(pixels.constScanLine(y)); // libjpeg only reads them

    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        std::FILE *file = writer.Stream();
        if (!file)
            return CodecFailure(path, "cannot write the file (" + SystemMessage(errno) + ")");
        // `created` lets the destructor free libjpeg's state even after a longjmp out of Encode.
        Encoder e;
        if (!Encode(e, file, s, rows.data()))
            return CodecFailure(path, std::string("cannot encode the JPEG data (") + e.errors.message + ")");
        // A write failure left in the stream's error flag turns into a failure even when libjpeg
        // finished.
        if (std::ferror(file))
            return CodecFailure(path, "cannot write the file (" + SystemMessage(errno) + ")");
        return {};
    });
}

} // namespace corvane
