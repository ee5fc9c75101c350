#include "codecs/png_codec.h"

#include "codecs/codec_support.h"
#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"
#include "common/safe_file.h"
#include "common/thread_parts.h"

#include <QImage>
#include <QtEndian>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The eight bytes every PNG file starts with. The carriage return, line feed and 0x1A in it
// make a file that went through a text-mode transfer fail here rather than deep in the data.
constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr std::array<std::string_view, 1> kExtensions{"png"};

constexpr double kMetresPerInch = 0.0254;

// The writer's own choices when the parameters leave them to it, measured on rendered drawings
// (see the README). Palette rows of a drawing are long runs of one index, which zlib's
// run-length strategy finds at a fraction of the cost of its string matching, in files of
// about the same size; the level does not matter to that strategy. Pictures of many colours
// (photographs) keep zlib's usual level with every filter tried per row, which gives the
// smallest files.
constexpr int kTrueColourLevel = 6;
constexpr int kTrueColourFilters = PNG_ALL_FILTERS;

// Unfiltered rows of at most this many bytes in all are compressed in pieces, on as many threads
// as the parameters allow, each piece primed with the window of rows before it; larger pictures
// go through libpng row by row, so that they are never held twice. The pieces depend on the
// picture alone, never on the threads: the file is the same wherever it is written.
constexpr size_t kMaxPiecedBytes = size_t{64} << 20;
constexpr size_t kPieceBytes = size_t{64} << 10; // about; many a thread, so that all end together
constexpr size_t kWindowBytes = 32768;            // deflate's window
constexpr size_t kChunkBytes = size_t{1} << 17;   // the IDAT chunks written

// ----------------------------------------------------------------------------------------------
// The libpng session.
//
// libpng reports an error by calling our error function, which must not return; it longjmps to
// the setjmp of the step function that made the failing call. A longjmp is only defined when
// the frames it abandons hold no objects with non-trivial destructors, so Session, the step
// functions and the callbacks use plain C types only. QImage, the row tables and every
// std::string stay in the callers, outside any setjmp scope, and reach libpng as raw pointers.
// ----------------------------------------------------------------------------------------------

// Why a step failed. The I/O kinds are set by our callbacks before they hand the failure to
// libpng, so that the message says what happened rather than libpng's generic words.
enum class Failure { None, Truncated, ReadError, WriteError, Codec, OutOfMemory };

struct Session {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE *file = nullptr;
    std::jmp_buf jump;
    std::uint64_t offset = 0; // bytes read or written so far, counting the signature
    Failure failure = Failure::None;
    int savedErrno = 0;
    char message[256] = {};
    // libpng gives the details of a bad IHDR as warnings just before one generic error, so the
    // warnings raised at the offset where an error happens become part of its message.
    char warnings[256] = {};
    std::uint64_t warningsOffset = 0;
};

// Appends as much of `text` as fits, always leaving `buffer` terminated.
void AppendText(char *buffer, size_t size, const char *text)
{
    const size_t used = std::strlen(buffer);
    const size_t count = std::min(std::strlen(text), size - 1 - used);
    std::memcpy(buffer + used, text, count);
    buffer[used + count] = '\0';
}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto *session = static_cast<Session *>(png_get_error_ptr(png));
    if (session->failure == Failure::None) {
        session->failure = Failure::Codec;
        AppendText(session->message, sizeof session->message, message ? message : "unknown error");
        if (session->warnings[0] != '\0' && session->warningsOffset == session->offset) {
            AppendText(session->message, sizeof session->message, "; ");
            AppendText(session->message, sizeof session->message, session->warnings);
        }
    }
    std::longjmp(session->jump, 1);
}

// Other warnings are about data libpng skipped or repaired, such as an ancillary chunk with a
// bad CRC; the image it delivers is still sound, so they are not reported on their own.
void OnWarning(png_structp png, png_const_charp message)
{
    auto *session = static_cast<Session *>(png_get_error_ptr(png));
    if (!message)
        return;
    if (session->warningsOffset != session->offset)
        session->warnings[0] = '\0';
    session->warningsOffset = session->offset;
    if (session->warnings[0] != '\0')
        AppendText(session->warnings, sizeof session->warnings, "; ");
    AppendText(session->warnings, sizeof session->warnings, message);
}

void ReadBytes(png_structp png, png_bytep data, size_t length)
{
    auto *session = static_cast<Session *>(png_get_io_ptr(png));
    const size_t count = std::fread(data, 1, length, session->file);
    session->offset += count;
    if (count == length)
        return;
    if (std::ferror(session->file)) {
        session->savedErrno = errno;
        session->failure = Failure::ReadError;
    } else {
        session->failure = Failure::Truncated;
    }
    png_error(png, "short read");
}

void WriteBytes(png_structp png, png_bytep data, size_t length)
{
    auto *session = static_cast<Session *>(png_get_io_ptr(png));
    const size_t count = std::fwrite(data, 1, length, session->file);
    session->offset += count;
    if (count == length)
        return;
    session->savedErrno = errno;
    session->failure = Failure::WriteError;
    png_error(png, "short write");
}

void FlushBytes(png_structp png)
{
    auto *session = static_cast<Session *>(png_get_io_ptr(png));
    if (std::fflush(session->file) == 0)
        return;
    session->savedErrno = errno;
    session->failure = Failure::WriteError;
    png_error(png, "flush failed");
}

// What the chunks before the image data say, copied out of libpng in plain C types.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool transparentColour = false; // a tRNS chunk
    bool hasResolution = false;     // a pHYs chunk in pixels per metre
    png_uint_32 pixelsPerMetreX = 0;
    png_uint_32 pixelsPerMetreY = 0;
    png_color palette[PNG_MAX_PALETTE_LENGTH] = {};
    int paletteSize = 0;
};

// The QImage layouts a file is decoded into.
enum class Layout { Mono, Indexed8, Grayscale8, Rgb888, Argb32 };

bool CreateReader(Session &s)
{
    if (setjmp(s.jump))
        return false;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        s.failure = Failure::OutOfMemory;
        return false;
    }
    png_set_read_fn(s.png, &s, ReadBytes);
    // The caller has read and checked the signature.
    png_set_sig_bytes(s.png, int(kSignature.size()));
    return true;
}

// Reads the chunks up to the first IDAT; no pixel is decoded.
bool ReadHeader(Session &s, Header &h)
{
    if (setjmp(s.jump))
        return false;
    png_read_info(s.png, s.info);
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &h.width, &h.height, &h.bitDepth, &h.colourType, &interlace, nullptr,
                 nullptr);
    h.transparentColour = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(s.png, s.info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER && x > 0 && y > 0) {
        h.hasResolution = true;
        h.pixelsPerMetreX = x;
        h.pixelsPerMetreY = y;
    }
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(s.png, s.info, &palette, &count) != 0 && palette) {
        h.paletteSize = std::clamp(count, 0, PNG_MAX_PALETTE_LENGTH);
        std::copy(palette, palette + h.paletteSize, h.palette);
    }
    return true;
}

// Sets the transformations that turn the file's rows into rows of `layout`, and reports the
// resulting bytes per row.
bool SetTransforms(Session &s, const Header &h, Layout layout, size_t &rowBytes)
{
    if (setjmp(s.jump))
        return false;
    if (h.bitDepth == 16)
        png_set_scale_16(s.png); // rounds, where stripping the low byte would truncate
    switch (layout) {
    case Layout::Mono:
        break; // one bit per pixel, most significant bit first, as Format_Mono stores them
    case Layout::Indexed8:
        png_set_packing(s.png); // one index per byte
        break;
    case Layout::Grayscale8:
        if (h.bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(s.png);
        break;
    case Layout::Rgb888:
        break;
    case Layout::Argb32:
        // Palette to RGB, tRNS to an alpha channel, low-bit grey to eight bits.
        png_set_expand(s.png);
        if ((h.colourType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(s.png);
        // Only acts when no alpha came out of the steps above; it keeps four bytes per pixel
        // guaranteed.
        png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
        // Format_ARGB32 is one native-endian 0xAARRGGBB word per pixel.
        if constexpr (std::endian::native == std::endian::little)
            png_set_bgr(s.png);
        else
            png_set_swap_alpha(s.png);
        break;
    }
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    rowBytes = png_get_rowbytes(s.png, s.info);
    return true;
}

bool ReadPixels(Session &s, png_bytepp rows)
{
    if (setjmp(s.jump))
        return false;
    png_read_image(s.png, rows);
    // Reading on to IEND checks the CRC of the last IDAT and notices a file cut short after it.
    png_read_end(s.png, nullptr);
    return true;
}

// What a writer hands to libpng, in plain C types; the pointers refer to buffers the caller
// keeps alive.
struct WriteHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool pack = false; // rows hold one palette index per byte, to be packed to bitDepth
    const png_color *palette = nullptr;
    int paletteSize = 0;
    const png_byte *paletteAlpha = nullptr;
    int paletteAlphaSize = 0;
    png_uint_32 pixelsPerMetreX = 0;
    png_uint_32 pixelsPerMetreY = 0;
    int compressionLevel = 6;
    int filters = PNG_FILTER_NONE; // libpng's filter flags
    int strategy = -1;             // zlib strategy; -1 leaves libpng's choice
    png_textp text = nullptr;
    int textCount = 0;
    // The image data compressed already, as one zlib stream in pieces; libpng compresses the
    // rows itself when there are none.
    const png_byte *const *compressed = nullptr;
    const size_t *compressedSizes = nullptr;
    size_t compressedCount = 0;
};

bool CreateWriter(Session &s)
{
    if (setjmp(s.jump))
        return false;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        s.failure = Failure::OutOfMemory;
        return false;
    }
    png_set_write_fn(s.png, &s, WriteBytes, FlushBytes);
    return true;
}

bool WriteImage(Session &s, const WriteHeader &h, png_bytepp rows)
{
    if (setjmp(s.jump))
        return false;
    png_set_IHDR(s.png, s.info, h.width, h.height, h.bitDepth, h.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (h.paletteSize > 0)
        png_set_PLTE(s.png, s.info, h.palette, h.paletteSize);
    if (h.paletteAlphaSize > 0)
        png_set_tRNS(s.png, s.info, h.paletteAlpha, h.paletteAlphaSize, nullptr);
    png_set_pHYs(s.png, s.info, h.pixelsPerMetreX, h.pixelsPerMetreY, PNG_RESOLUTION_METER);
    if (h.textCount > 0)
        png_set_text(s.png, s.info, h.text, h.textCount);
    png_set_compression_level(s.png, h.compressionLevel);
    if (h.strategy >= 0)
        png_set_compression_strategy(s.png, h.strategy);
    // Larger IDAT chunks: fewer calls into zlib and fewer CRCs for a picture of megabytes.
    png_set_compression_buffer_size(s.png, 1 << 17);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, h.filters);
    png_write_info(s.png, s.info);
    if (h.compressedCount > 0) {
        static constexpr png_byte idat[5] = "IDAT";
        static constexpr png_byte iend[5] = "IEND";
        for (size_t i = 0; i < h.compressedCount; ++i) {
            for (size_t done = 0; done < h.compressedSizes[i]; done += kChunkBytes)
                png_write_chunk(s.png, idat, h.compressed[i] + done, std::min(kChunkBytes, h.compressedSizes[i] - done));
        }
        png_write_chunk(s.png, iend, nullptr, 0);
        return true;
    }
    if (h.pack)
        png_set_packing(s.png);
    png_write_image(s.png, rows);
    png_write_end(s.png, nullptr);
    return true;
}

// ----------------------------------------------------------------------------------------------
// Owners and messages; ordinary C++ from here on.
// ----------------------------------------------------------------------------------------------

class ReadSession {
public:
    ReadSession() = default;
    ReadSession(const ReadSession &) = delete;
    ReadSession &operator=(const ReadSession &) = delete;
    ~ReadSession()
    {
        if (s.png)
            png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
        if (s.file)
            std::fclose(s.file);
    }
    Session s;
};

// s.file is the stream of `output`, which owns it and removes the temporary file behind it
// unless Commit() renamed it into place.
class WriteSession {
public:
    WriteSession() = default;
    WriteSession(const WriteSession &) = delete;
    WriteSession &operator=(const WriteSession &) = delete;
    ~WriteSession()
    {
        if (s.png)
            png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
    }
    SafeFileWriter output;
    Session s;
};

CodecResult ReadFailure(const std::string &file, const Session &s)
{
    switch (s.failure) {
    case Failure::Truncated:
        return CodecFailure(file, "the file ends before the image is complete", s.offset);
    case Failure::ReadError:
        return CodecFailure(file, "cannot read the file (" + SystemMessage(s.savedErrno) + ")", s.offset);
    case Failure::OutOfMemory:
        return CodecFailure(file, "not enough memory to decode the image");
    case Failure::None:
    case Failure::WriteError:
    case Failure::Codec:
        break;
    }
    return CodecFailure(file, std::string("cannot decode the PNG data (") + s.message + ")", s.offset);
}

// Opens `path` and checks the signature; on success the file is left just after it.
CodecResult OpenPng(const std::string &file, const fs::path &path, Session &s)
{
    s.file = std::fopen(path.c_str(), "rb");
    if (!s.file)
        return OpenFailure(file, errno);
    std::array<std::uint8_t, kSignature.size()> signature{};
    const size_t count = std::fread(signature.data(), 1, signature.size(), s.file);
    if (std::ferror(s.file))
        return CodecFailure(file, "cannot read the file (" + SystemMessage(errno) + ")");
    if (count == 0)
        return CodecFailure(file, "the file is empty");
    if (count < signature.size() || signature != kSignature)
        return CodecFailure(file, "not a PNG file (it does not start with the PNG signature)");
    s.offset = count;
    return {};
}

Layout ChooseLayout(const Header &h)
{
    if ((h.colourType & PNG_COLOR_MASK_ALPHA) != 0 || h.transparentColour)
        return Layout::Argb32;
    switch (h.colourType) {
    case PNG_COLOR_TYPE_PALETTE:
        return h.bitDepth == 1 ? Layout::Mono : Layout::Indexed8;
    case PNG_COLOR_TYPE_GRAY:
        return h.bitDepth == 1 ? Layout::Mono : Layout::Grayscale8;
    default:
        return Layout::Rgb888;
    }
}

QImage::Format QtFormat(Layout layout)
{
    switch (layout) {
    case Layout::Mono:
        return QImage::Format_Mono;
    case Layout::Indexed8:
        return QImage::Format_Indexed8;
    case Layout::Grayscale8:
        return QImage::Format_Grayscale8;
    case Layout::Rgb888:
        return QImage::Format_RGB888;
    case Layout::Argb32:
        break;
    }
    return QImage::Format_ARGB32;
}

size_t RowBytesOf(Layout layout, size_t width)
{
    switch (layout) {
    case Layout::Mono:
        return (width + 7) / 8;
    case Layout::Indexed8:
    case Layout::Grayscale8:
        return width;
    case Layout::Rgb888:
        return 3 * width;
    case Layout::Argb32:
        break;
    }
    return 4 * width;
}

QList<QRgb> ColourTable(const Header &h)
{
    QList<QRgb> table;
    if (h.colourType == PNG_COLOR_TYPE_GRAY) {
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)}; // one-bit grey: 0 is black, 1 is white
        return table;
    }
    table.reserve(h.paletteSize);
    for (int i = 0; i < h.paletteSize; ++i)
        table.append(qRgb(h.palette[i].red, h.palette[i].green, h.palette[i].blue));
    return table;
}

// libpng lets pixels index past the end of a short palette (it only warns). Code that looks
// indices up in a QImage colour table trusts them, so the table grows to cover every index
// that occurs; the extra entries are black.
void CoverEveryIndex(QImage &image)
{
    int needed = image.format() == QImage::Format_Mono ? 2 : 0;
    if (image.format() == QImage::Format_Indexed8) {
        for (int y = 0; y < image.height(); ++y) {
            const uchar *row = image.constScanLine(y);
            needed = std::max(needed, int(*std::max_element(row, row + image.width())) + 1);
        }
    }
    QList<QRgb> table = image.colorTable();
    if (table.size() >= needed)
        return;
    while (table.size() < needed)
        table.append(qRgb(0, 0, 0));
    image.setColorTable(table);
}

// pHYs stores whole pixels per metre, 0.0254 dpi apart; rounding to a tenth of a dpi gives back
// exactly any resolution that was written in tenths.
double DpiFromPixelsPerMetre(png_uint_32 pixelsPerMetre)
{
    return std::round(double(pixelsPerMetre) * kMetresPerInch * 10.0) / 10.0;
}

ImageResolution ResolutionOf(const Header &h)
{
    if (!h.hasResolution)
        return ImageResolution{};
    return ImageResolution{DpiFromPixelsPerMetre(h.pixelsPerMetreX), DpiFromPixelsPerMetre(h.pixelsPerMetreY)};
}

// Zero when the value cannot be written: pHYs holds positive 31-bit counts.
png_uint_32 PixelsPerMetre(double dpi)
{
    if (!std::isfinite(dpi) || dpi <= 0)
        return 0;
    const double value = std::round(dpi / kMetresPerInch);
    if (value < 1 || value > double(PNG_UINT_31_MAX))
        return 0;
    return png_uint_32(value);
}

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The image in the exact memory layout of the PNG type chosen for it.
struct Prepared {
    QImage image;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool pack = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha; // up to the last entry that is not opaque
};

bool IsBlackAndWhiteTable(const QList<QRgb> &table, bool &inverted)
{
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    if (table.size() != 2)
        return false;
    inverted = table[0] == white && table[1] == black;
    return inverted || (table[0] == black && table[1] == white);
}

void SetPalette(Prepared &p, const QList<QRgb> &table, int entries)
{
    p.palette.assign(size_t(entries), png_color{0, 0, 0});
    int lastTransparent = -1;
    for (int i = 0; i < std::min(entries, int(table.size())); ++i) {
        p.palette[size_t(i)] = png_color{png_byte(qRed(table[i])), png_byte(qGreen(table[i])), png_byte(qBlue(table[i]))};
        if (qAlpha(table[i]) != 255)
            lastTransparent = i;
    }
    p.paletteAlpha.clear();
    for (int i = 0; i <= lastTransparent; ++i)
        p.paletteAlpha.push_back(png_byte(qAlpha(table[i])));
}

int ThreadsFor(const WriteParameters &parameters)
{
    return parameters.threads > 0 ? parameters.threads : std::max(1, int(std::thread::hardware_concurrency()));
}

Prepared Prepare(const QImage &original, const WriteParameters &parameters)
{
    QImage source = original;
    switch (parameters.colourDepth) {
    case ColourDepth::Automatic:
        // A picture of few colours, as a rendered drawing is, becomes a palette: the same pixels
        // in a third of the bytes or less, which deflate also packs faster.
        if (!source.hasAlphaChannel() && source.depth() > 8 && source.format() != QImage::Format_Grayscale16) {
            if (std::optional<QImage> exact = ExactPalette(source, 256, ThreadsFor(parameters)))
                source = std::move(*exact);
        }
        break;
    case ColourDepth::TrueColour:
        source = Opaque(source).convertToFormat(QImage::Format_RGB888);
        break;
    case ColourDepth::Bilevel:
    case ColourDepth::Palette16:
    case ColourDepth::Palette256:
        source = ConvertToDepth(source, parameters.colourDepth, parameters.dithering);
        break;
    }
    Prepared p;
    switch (source.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        p.image = source.convertToFormat(QImage::Format_Mono);
        QList<QRgb> table = p.image.colorTable();
        bool inverted = false;
        p.bitDepth = 1;
        if (table.isEmpty() || IsBlackAndWhiteTable(table, inverted)) {
            // Plain black and white is written as one-bit grey, the form every reader knows.
            p.colourType = PNG_COLOR_TYPE_GRAY;
            if (inverted)
                p.image.invertPixels();
        } else {
            p.colourType = PNG_COLOR_TYPE_PALETTE;
            SetPalette(p, table, 2);
        }
        return p;
    }
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = source.colorTable();
        if (table.isEmpty()) {
            // Qt shows an Indexed8 image without a colour table as grey levels.
            p.image = source.convertToFormat(QImage::Format_Grayscale8);
            p.colourType = PNG_COLOR_TYPE_GRAY;
            return p;
        }
        p.image = source;
        int entries = int(table.size());
        for (int y = 0; y < source.height(); ++y) {
            const uchar *row = source.constScanLine(y);
            entries = std::max(entries, int(*std::max_element(row, row + source.width())) + 1);
        }
        p.colourType = PNG_COLOR_TYPE_PALETTE;
        p.bitDepth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
        p.pack = p.bitDepth < 8;
        SetPalette(p, table, entries);
        return p;
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        p.image = source.convertToFormat(QImage::Format_Grayscale8);
        p.colourType = PNG_COLOR_TYPE_GRAY;
        return p;
    default:
        break;
    }
    if (source.hasAlphaChannel()) {
        // Byte order R, G, B, A on every platform, and not premultiplied, as PNG stores it.
        p.image = source.convertToFormat(QImage::Format_RGBA8888);
        p.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    } else {
        p.image = source.convertToFormat(QImage::Format_RGB888);
        p.colourType = PNG_COLOR_TYPE_RGB;
    }
    return p;
}

// The rows as deflate takes them when no filter is asked for: each a filter-type byte, 0, and
// its pixels, palette indices packed to the bit depth with the first pixel in the high bits.
class UnfilteredRows {
public:
    UnfilteredRows(const Prepared &p, const png_bytep *rows)
        : m_rows(rows), m_width(size_t(p.image.width())), m_bitDepth(p.bitDepth), m_pack(p.pack)
    {
        const int channels = p.colourType == PNG_COLOR_TYPE_RGB         ? 3
                             : p.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                             : p.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
        m_pixelBytes = (m_width * size_t(channels) * size_t(m_bitDepth) + 7) / 8;
    }

    size_t RowBytes() const { return 1 + m_pixelBytes; }

    // Appends rows [first, last) to `out`.
    void Append(size_t first, size_t last, std::vector<std::uint8_t> &out) const
    {
        const size_t start = out.size();
        out.resize(start + (last - first) * RowBytes());
        std::uint8_t *to = out.data() + start;
        for (size_t y = first; y < last; ++y) {
            *to++ = 0;
            const png_byte *row = m_rows[y];
            if (!m_pack)
                std::memcpy(to, row, m_pixelBytes);
            else if (m_bitDepth == 1)
                PackRow<1>(row, to);
            else if (m_bitDepth == 2)
                PackRow<2>(row, to);
            else
                PackRow<4>(row, to);
            to += m_pixelBytes;
        }
    }

private:
    // One row of palette indices packed `Depth` bits each, whole bytes first.
    template <int Depth>
    void PackRow(const png_byte *row, std::uint8_t *to) const
    {
        constexpr size_t PerByte = 8 / Depth;
        constexpr unsigned Mask = (1u << Depth) - 1;
        const auto pack = [](const png_byte *pixels, size_t count) {
            unsigned byte = 0;
            for (size_t k = 0; k < count; ++k)
                byte |= (pixels[k] & Mask) << (8 - Depth * (k + 1));
            return std::uint8_t(byte);
        };
        size_t x = 0;
        if constexpr (Depth < 4) {
            // The indices of a byte's pixels read as one word, one byte each; one multiplication
            // moves each index to its place in the top byte, first pixel highest, and no two
            // products overlap, so nothing carries.
            constexpr uint64_t Low = Depth == 1 ? 0x0101010101010101ull : 0x03030303ull;
            constexpr uint64_t Gather = Depth == 1 ? 0x8040201008040201ull : 0x40100401ull;
            constexpr int Top = Depth == 1 ? 56 : 24;
            for (; x + PerByte <= m_width; x += PerByte) {
                uint64_t indices = 0;
                std::memcpy(&indices, row + x, PerByte);
                indices = qFromLittleEndian(indices);
                *to++ = std::uint8_t((indices & Low) * Gather >> Top);
            }
        }
        for (; x + PerByte <= m_width; x += PerByte)
            *to++ = pack(row + x, PerByte);
        if (x < m_width)
            *to = pack(row + x, m_width - x);
    }

    const png_bytep *m_rows;
    size_t m_width;
    int m_bitDepth;
    bool m_pack;
    size_t m_pixelBytes = 0;
};

// The picture's image data as one zlib stream, in pieces of whole rows compressed side by side:
// every piece but the last ends on a byte boundary (a sync flush) and every piece but the first
// starts from the window of bytes before it, so that the pieces join into the stream one
// deflate would make of all the rows, about as small. Nothing when zlib cannot start.
std::optional<std::vector<std::vector<std::uint8_t>>> CompressInPieces(const UnfilteredRows &rows, size_t height,
                                                                         int level, int strategy, int threads)
{
    const size_t rowsPerPiece = std::max<size_t>(1, kPieceBytes / rows.RowBytes());
    // Run-length deflate looks back one byte only, for a run to go on: its pieces need no more
    // of the window, and setting a whole window (which fills deflate's hash chains) would cost
    // about half as much again as compressing the piece.
    const size_t windowBytes = strategy == Z_RLE ? 1 : kWindowBytes;
    const size_t pieceCount = (height + rowsPerPiece - 1) / rowsPerPiece;
    std::vector<std::vector<std::uint8_t>> pieces(pieceCount);
    std::vector<uLong> checksums(pieceCount);
    std::vector<size_t> lengths(pieceCount);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&](int) {
        std::vector<std::uint8_t> input;
        for (size_t k = next++; k < pieceCount && !failed; k = next++) {
            const size_t first = k * rowsPerPiece, last = std::min(height, first + rowsPerPiece);
            // The window's worth of rows before the piece, then the piece.
            const size_t before = std::min(first, (windowBytes + rows.RowBytes() - 1) / rows.RowBytes());
            input.clear();
            try {
                rows.Append(first - before, last, input);
            } catch (const std::bad_alloc &) {
                failed = true;
                break;
            }
            const size_t windowStart = before * rows.RowBytes();
            const size_t window = std::min(windowBytes, windowStart);
            z_stream z{};
            if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
                failed = true;
                break;
            }
            bool done = window == 0 || deflateSetDictionary(&z, input.data() + windowStart - window, uInt(window)) == Z_OK;
            std::vector<std::uint8_t> &out = pieces[k];
            const size_t length = input.size() - windowStart;
            try {
                out.resize(deflateBound(&z, uLong(length)) + 16);
            } catch (const std::bad_alloc &) {
                done = false;
            }
            if (done) {
                z.next_in = input.data() + windowStart;
                z.avail_in = uInt(length);
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                const bool lastPiece = k + 1 == pieceCount;
                const int result = deflate(&z, lastPiece ? Z_FINISH : Z_SYNC_FLUSH);
                done = (lastPiece ? result == Z_STREAM_END : result == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
                out.resize(z.total_out);
                checksums[k] = adler32(adler32(0, nullptr, 0), input.data() + windowStart, uInt(length));
                lengths[k] = length;
            }
            deflateEnd(&z);
            if (!done)
                failed = true;
        }
    };
    RunInParts(int(std::min(pieceCount, size_t(std::max(1, threads)))), work);
    if (failed)
        return std::nullopt;

    // The zlib header, as deflate writes it for this level and strategy, and the checksum of
    // all the rows at the end.
    const unsigned levelFlags = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = 0x78u << 8 | levelFlags << 6;
    header += 31 - header % 31;
    pieces.front().insert(pieces.front().begin(), {std::uint8_t(header >> 8), std::uint8_t(header)});
    uLong checksum = adler32(0, nullptr, 0);
    for (size_t k = 0; k < pieceCount; ++k)
        checksum = adler32_combine(checksum, checksums[k], z_off_t(lengths[k]));
    for (int shift : {24, 16, 8, 0})
        pieces.back().push_back(std::uint8_t(checksum >> shift));
    return pieces;
}

int FiltersFor(PngFilter filter, const Prepared &p)
{
    switch (filter) {
    case PngFilter::Automatic:
        break;
    case PngFilter::None:
        return PNG_FILTER_NONE;
    case PngFilter::Sub:
        return PNG_FILTER_SUB;
    case PngFilter::Up:
        return PNG_FILTER_UP;
    case PngFilter::Average:
        return PNG_FILTER_AVG;
    case PngFilter::Paeth:
        return PNG_FILTER_PAETH;
    case PngFilter::Adaptive:
        return PNG_ALL_FILTERS;
    }
    // On palette indices and packed pixels the byte differences mean nothing, and the PNG
    // format recommends no filter there.
    if (p.colourType == PNG_COLOR_TYPE_PALETTE || p.bitDepth < 8)
        return PNG_FILTER_NONE;
    return kTrueColourFilters;
}

} // namespace

std::string_view PngCodec::Name() const
{
    return "PNG";
}

std::span<const std::string_view> PngCodec::Extensions() const
{
    return kExtensions;
}

CodecAbilities PngCodec::Abilities() const
{
    return CodecAbility::Read | CodecAbility::Write;
}

bool PngCodec::Sniff(std::span<const std::uint8_t> header) const
{
    return header.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), header.begin());
}

std::optional<ImageInfo> PngCodec::Probe(const fs::path &path) const
{
    ReadSession session;
    Session &s = session.s;
    Header header;
    if (!OpenPng(path.string(), path, s).Ok() || !CreateReader(s) || !ReadHeader(s, header))
        return std::nullopt;
    return ImageInfo{int(header.width), int(header.height), ResolutionOf(header), 1};
}

CodecResult PngCodec::Read(const fs::path &path, int pageIndex, QImage &image, ImageResolution &resolution) const
{
    const std::string file = path.string();
    if (pageIndex != 0)
        return CodecFailure(file, "a PNG file has one page; page " + std::to_string(pageIndex + 1) + " does not exist");
    ReadSession session;
    Session &s = session.s;
    if (CodecResult opened = OpenPng(file, path, s); !opened.Ok())
        return opened;
    Header header;
    if (!CreateReader(s) || !ReadHeader(s, header))
        return ReadFailure(file, s);

    // Deflate packs at most 1032 bytes into one; at one bit a pixel that is 8256 pixels a byte.
    const std::optional<std::uint64_t> size = FileSize(path);
    if (const auto refused = CheckDecodeSize(header.width, header.height, size.value_or(0), 8300))
        return CodecFailure(file, *refused);

    const Layout layout = ChooseLayout(header);
    size_t rowBytes = 0;
    if (!SetTransforms(s, header, layout, rowBytes))
        return ReadFailure(file, s);

    // libpng's default limit of a million pixels a side keeps these casts in range.
    QImage decoded(int(header.width), int(header.height), QtFormat(layout));
    if (decoded.isNull()) {
        return CodecFailure(file, "the image of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                                 " pixels does not fit in memory");
    }
    if (rowBytes != RowBytesOf(layout, header.width) || rowBytes > size_t(decoded.bytesPerLine()))
        return CodecFailure(file, "libpng delivers rows of " + std::to_string(rowBytes) + " bytes, which was not expected");
    if (layout == Layout::Mono || layout == Layout::Indexed8)
        decoded.setColorTable(ColourTable(header));

    std::vector<png_bytep> rows(header.height);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = decoded.scanLine(int(y));
    if (!ReadPixels(s, rows.data()))
        return ReadFailure(file, s);

    CoverEveryIndex(decoded);
    const ImageResolution found = ResolutionOf(header);
    decoded.setDotsPerMeterX(int(PixelsPerMetre(found.dpiX)));
    decoded.setDotsPerMeterY(int(PixelsPerMetre(found.dpiY)));
    image = std::move(decoded);
    resolution = found;
    return {};
}

CodecResult PngCodec::Write(const QImage &image, const ImageResolution &resolution, const fs::path &path,
                            const WriteParameters &parameters) const
{
    const std::string file = path.string();
    if (image.isNull())
        return CodecFailure(file, "cannot write an empty image (it has no pixels)");
    const png_uint_32 perMetreX = PixelsPerMetre(resolution.dpiX);
    const png_uint_32 perMetreY = PixelsPerMetre(resolution.dpiY);
    if (perMetreX == 0 || perMetreY == 0) {
        return CodecFailure(file, "cannot record a resolution of " + FormatNumber(resolution.dpiX) + " x " +
                                 FormatNumber(resolution.dpiY) + " dpi; both must be positive");
    }
    const int compressionLevel = parameters.pngCompressionLevel < 0 ? kTrueColourLevel : parameters.pngCompressionLevel;
    if (compressionLevel > 9) {
        return CodecFailure(file, "the compression level " + std::to_string(compressionLevel) +
                                 " is outside the range 0 to 9");
    }

    Prepared prepared = Prepare(image, parameters);
    if (prepared.image.isNull())
        return CodecFailure(file, "not enough memory to convert the image for writing");
    std::vector<png_bytep> rows(size_t(prepared.image.height()));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(prepared.image.constScanLine(int(y))); // libpng copies each row

    // tEXt holds Latin-1 only; other text goes into an uncompressed iTXt, which holds UTF-8.
    std::string key = "Comment";
    std::string comment; // the description is not written into PNG files
    png_text text{};
    if (!comment.empty()) {
        const bool ascii = std::all_of(comment.begin(), comment.end(), [](char c) { return (unsigned char)c < 0x80; });
        text.compression = ascii ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        text.key = key.data();
        text.text = comment.data();
        text.text_length = comment.size();
    }

    WriteHeader header;
    header.width = png_uint_32(prepared.image.width());
    header.height = png_uint_32(prepared.image.height());
    header.bitDepth = prepared.bitDepth;
    header.colourType = prepared.colourType;
    header.pack = prepared.pack;
    header.palette = prepared.palette.data();
    header.paletteSize = int(prepared.palette.size());
    header.paletteAlpha = prepared.paletteAlpha.data();
    header.paletteAlphaSize = int(prepared.paletteAlpha.size());
    header.pixelsPerMetreX = perMetreX;
    header.pixelsPerMetreY = perMetreY;
    header.compressionLevel = compressionLevel;
    header.filters = FiltersFor(parameters.pngFilter, prepared);
    const bool indices = prepared.colourType == PNG_COLOR_TYPE_PALETTE || prepared.bitDepth < 8;
    header.strategy = parameters.pngCompressionLevel < 0 && indices ? Z_RLE : -1;
    header.text = comment.empty() ? nullptr : &text;
    header.textCount = comment.empty() ? 0 : 1;

    // Unfiltered rows of a picture of modest size are compressed here, on several threads.
    std::optional<std::vector<std::vector<std::uint8_t>>> compressed;
    std::vector<const png_byte *> compressedData;
    std::vector<size_t> compressedSizes;
    const UnfilteredRows unfiltered(prepared, rows.data());
    if (header.filters == PNG_FILTER_NONE && prepared.bitDepth <= 8 &&
        unfiltered.RowBytes() * rows.size() <= kMaxPiecedBytes) {
        compressed = CompressInPieces(unfiltered, rows.size(), compressionLevel,
                                      header.strategy >= 0 ? header.strategy : Z_DEFAULT_STRATEGY, ThreadsFor(parameters));
    }
    if (compressed) {
        for (const std::vector<std::uint8_t> &piece : *compressed) {
            compressedData.push_back(piece.data());
            compressedSizes.push_back(piece.size());
        }
        header.compressed = compressedData.data();
        header.compressedSizes = compressedSizes.data();
        header.compressedCount = compressedData.size();
    }

    WriteSession session;
    Session &s = session.s;
    if (const std::optional<SafeFileError> error = session.output.Open(path)) {
        if (error->step == SafeFileError::Step::Create)
            return CodecFailure(file, FolderFailure(session.output.Folder(), error->error));
        return CodecFailure(file, "cannot write the file (" + SystemMessage(error->error) + ")");
    }
    s.file = session.output.Stream();
    if (!s.file)
        return CodecFailure(file, "cannot write the file (" + SystemMessage(errno) + ")");

    if (!CreateWriter(s) || !WriteImage(s, header, rows.data())) {
        switch (s.failure) {
        case Failure::WriteError:
            return CodecFailure(file, "cannot write the file (" + SystemMessage(s.savedErrno) + ")");
        case Failure::OutOfMemory:
            return CodecFailure(file, "not enough memory to encode the image");
        default:
            return CodecFailure(file, std::string("cannot encode the PNG data (") + s.message + ")");
        }
    }

    s.file = nullptr; // Commit() closes the stream
    if (const std::optional<SafeFileError> error = session.output.Commit()) {
        if (error->step == SafeFileError::Step::Replace)
            return CodecFailure(file, "cannot replace the file (" + SystemMessage(error->error) + ")");
        return CodecFailure(file, "cannot write the file (" + SystemMessage(error->error) + ")");
    }
    return {};
}

} // namespace corvane
