/*
 * Reads and writes JPEG 2000 through OpenJPEG, both as JP2 boxes and as a bare code stream; each
 * instance's Container chooses the OpenJPEG codec, the name, the extensions and the signature.
 * Reading checks the signature on the leading bytes. ReadHeader then gathers stream, codec and
 * header image into one Header whose error string holds OpenJPEG's first error. After a size check
 * the whole image is decoded, and each component is brought to eight bits by Sample as it is
 * copied into a QImage. Writing flattens the picture to 8-bit grey or RGB and copies it into
 * planar OpenJPEG components. It then chooses lossless or lossy settings and encodes through stdio
 * callbacks over the stream of WriteFileSafely's writer.
 */
#include "codecs/jpeg2000_codec.h"

#include "codecs/codec_support.h"
#include "codecs/colour_depth.h"
#include "codecs/write_parameters.h"
#include "common/safe_file.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <openjpeg.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 1> kJp2Extensions{"jp2"};
constexpr std::array<std::string_view, 3> kStreamExtensions{"j2k", "jpc", "j2c"};

constexpr std::array<std::uint8_t, 12> kJp2Signature{0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::array<std::uint8_t, 4> kStreamSignature{0xFF, 0x4F, 0xFF, 0x51}; // SOC, then SIZ

// An empty code block costs one bit in a packet header, so a code stream can describe a vast
// plain picture in very few bytes. The bound here is loose; the 400-million-pixel cap is what
// keeps a hostile header in check.
constexpr double kMaxPixelsPerByte = 100000;

// OpenJPEG reports through handlers set per codec; this one keeps the first error.
void OnError(const char *message, void *data)
{
    auto *text = static_cast<std::string *>(data);
    // `data` is the std::string registered by SetHandlers. Only the first message is kept, and
    // trailing newlines and spaces are trimmed so the text sits inside the parentheses of a
    // failure sentence.
    if (text->empty() && message) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
    }
}

// Warnings and info messages are dropped; only errors reach a failure message.
void OnQuiet(const char *, void *) {}

// Deleters for OpenJPEG's objects, so every early return in Probe, Read and Write releases the
// codec, stream and image it made.
struct CodecDeleter {
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};
using CodecHandle = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamHandle = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImageHandle = std::unique_ptr<opj_image_t, ImageDeleter>;

// Picks OpenJPEG's JP2 or J2K codec, for both decoding and encoding.
OPJ_CODEC_FORMAT FormatOf(Jpeg2000Codec::Container container)
{
    return container == Jpeg2000Codec::Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
}

// The codec keeps the address of `error`, so the string must outlive every call made through that
// codec. In Write it is declared before the codec and so is destroyed after it.
void SetHandlers(opj_codec_t *codec, std::string &error)
{
    opj_set_error_handler(codec, OnError, &error);
    opj_set_warning_handler(codec, OnQuiet, nullptr);
    opj_set_info_handler(codec, OnQuiet, nullptr);
}

// Opens the file and reads its main header; the image holds the size and the components.
struct Header {
    CodecHandle codec;
    StreamHandle stream;
    ImageHandle image;
    std::string error;
};

bool ReadHeader(const fs::path &path, OPJ_CODEC_FORMAT format, Header &h)
{
    // OPJ_TRUE opens the file as an input stream. Both handles are stored before the check, so the
    // Header releases whichever one was made.
    h.stream.reset(opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE));
    h.codec.reset(opj_create_decompress(format));
    if (!h.stream || !h.codec)
        return false;
    SetHandlers(h.codec.get(), h.error);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // On any false return the caller reports h.error, which stays empty when the failure came
    // before the handlers were set or OpenJPEG reported nothing.
    if (!opj_setup_decoder(h.codec.get(), &parameters))
        return false;
    opj_image_t *image = nullptr;
    const bool ok = opj_read_header(h.stream.get(), h.codec.get(), &image);
    // The header image is kept even when reading failed, so its handle frees it. Callers touch it
    // only after a true return, which also guarantees a comps[0].
    h.image.reset(image);
    return ok && image && image->numcomps > 0;
}

// One component sample as eight bits.
inline int Sample(const opj_image_comp_t &c, OPJ_UINT32 x, OPJ_UINT32 y)
{
    // Maps a pixel of the full grid onto this component's subsampled grid and clamps to its last
    // column and row: with dx = 2, x = 5 reads column 2.
    const OPJ_UINT32 cx = std::min(x / std::max(c.dx, 1u), c.w ? c.w - 1 : 0);
    const OPJ_UINT32 cy = std::min(y / std::max(c.dy, 1u), c.h ? c.h - 1 : 0);
    int value = c.data[size_t(cy) * c.w + cx];
    // Signed samples are raised by half their range, so an 8-bit -128 becomes 0 and 127 becomes
    // 255.
    if (c.sgnd)
        value += 1 << (c.prec - 1);
    // Deeper samples lose their low bits (12-bit 4095 >> 4 = 255). Shallower ones are stretched to
    // 0..255: 4-bit 7 gives 7 * 255 / 15 = 119, and 1-bit 1 gives 255.
    if (c.prec > 8)
        value >>= (c.prec - 8);
    else if (c.prec < 8)
        value = value * 255 / ((1 << c.prec) - 1);
    return std::clamp(value, 0, 255);
}

// Write callbacks over a stdio stream.
OPJ_SIZE_T WriteBytes(void *buffer, OPJ_SIZE_T count, void *data)
{
    // `data` is the writer's FILE; OpenJPEG receives the count fwrite stored.
    return std::fwrite(buffer, 1, count, static_cast<std::FILE *>(data));
}

// Moves relative to the current position, giving OpenJPEG the count on success and -1 on failure.
OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void *data)
{
    return fseeko(static_cast<std::FILE *>(data), count, SEEK_CUR) == 0 ? count : -1;
}

// Moves to an absolute offset from the start of the file.
OPJ_BOOL SeekTo(OPJ_OFF_T offset, void *data)
{
    return fseeko(static_cast<std::FILE *>(data), offset, SEEK_SET) == 0;
}

} // namespace

std::string_view Jpeg2000Codec::Name() const
{
    return m_container == Container::Jp2 ? "JPEG 2000" : "JPEG 2000 code stream";
}

std::span<const std::string_view> Jpeg2000Codec::Extensions() const
{
    if (m_container == Container::Jp2)
        return kJp2Extensions;
    return kStreamExtensions;
}

CodecAbilities Jpeg2000Codec::Abilities() const
{
    return CodecAbility::Read | CodecAbility::Write;
}

bool Jpeg2000Codec::Sniff(std::span<const std::uint8_t> header) const
{
    // Only the leading bytes are compared, and a header shorter than the signature never matches.
    if (m_container == Container::Jp2)
        return header.size() >= kJp2Signature.size() && std::equal(kJp2Signature.begin(), kJp2Signature.end(), header.begin());
    return header.size() >= kStreamSignature.size() &&
           std::equal(kStreamSignature.begin(), kStreamSignature.end(), header.begin());
}

std::optional<ImageInfo> Jpeg2000Codec::Probe(const fs::path &path) const
{
    // Checking the signature first keeps a file of another format away from OpenJPEG. The
    // resolution reported is always the 96 dpi default.
    if (!Sniff(ReadFileHeader(path)))
        return std::nullopt;
    Header h;
    if (!ReadHeader(path, FormatOf(m_container), h))
        return std::nullopt;
    return ImageInfo{int(h.image->x1 - h.image->x0), int(h.image->y1 - h.image->y0), ImageResolution{}, 1};
}

CodecResult Jpeg2000Codec::Read(const fs::path &path, int pageIndex, QImage &image, ImageResolution &resolution) const
{
    // The message counts pages from 1, so pageIndex 1 reads "page 2".
    if (pageIndex != 0)
        return CodecFailure(path, "a JPEG 2000 file has one page; page " + std::to_string(pageIndex + 1) + " does not exist");
    const std::optional<std::uint64_t> size = FileSize(path);
    if (!size)
        return OpenFailure(path, errno);
    if (*size == 0)
        return CodecFailure(path, "the file is empty");
    if (!Sniff(ReadFileHeader(path)))
        return CodecFailure(path, "not a " + std::string(Name()) + " file (it does not start with its signature)");
    Header h;
    if (!ReadHeader(path, FormatOf(m_container), h))
        return CodecFailure(path, "cannot read the JPEG 2000 header" + (h.error.empty() ? "" : " (" + h.error + ")"));
    // The subtraction is done in long long, so x1 below x0 gives a negative width rather than a
    // wrapped unsigned one. CheckDecodeSize weighs the pixel count against the file size before
    // any pixel memory is taken.
    const long long width = (long long)h.image->x1 - h.image->x0;
    const long long height = (long long)h.image->y1 - h.image->y0;
    if (const auto refused = CheckDecodeSize(width, height, *size, kMaxPixelsPerByte))
        return CodecFailure(path, *refused);
    // Both the decoding and the end of decompression must succeed; the first OpenJPEG error, if
    // any, goes into the parentheses.
    if (!opj_decode(h.codec.get(), h.stream.get(), h.image.get()) || !opj_end_decompress(h.codec.get(), h.stream.get()))
        return CodecFailure(path, "cannot decode the JPEG 2000 data" + (h.error.empty() ? "" : " (" + h.error + ")"));

    const opj_image_t &img = *h.image;
    // Every component needs data, a non-zero size and a precision of 1 to 31 bits, which Sample's
    // indexing and shifts rely on.
    for (OPJ_UINT32 i = 0; i < img.numcomps; ++i) {
        const opj_image_comp_t &c = img.comps[i];
        if (!c.data || c.prec < 1 || c.prec > 31 || c.w == 0 || c.h == 0)
            return CodecFailure(path, "the JPEG 2000 data decodes to an empty component");
    }
    // One component is grey and two are grey with alpha; three are RGB and four are RGB with
    // alpha. More than four are read as RGB from the first three, with the rest ignored.
    const bool colour = img.numcomps >= 3;
    const bool alpha = img.numcomps == 4 || img.numcomps == 2;
    QImage decoded(int(width), int(height),
                   alpha ? QImage::Format_ARGB32 : colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    // A null QImage means its pixels could not be allocated.
    if (decoded.isNull())
        return CodecFailure(path, "not enough memory for the image");
    // sYCC data holds luma and two chroma components; they are turned into RGB per pixel below.
    const bool ycc = img.color_space == OPJ_CLRSPC_SYCC;
    for (OPJ_UINT32 y = 0; y < OPJ_UINT32(height); ++y) {
        uchar *out = decoded.scanLine(int(y));
        for (OPJ_UINT32 x = 0; x < OPJ_UINT32(width); ++x) {
            int r = Sample(img.comps[0], x, y);
            int g = colour ? Sample(img.comps[1], x, y) : r;
            int b = colour ? Sample(img.comps[2], x, y) : r;
            if (ycc) {
                // The conversion works in thousandths: luma 100 with cr 50 gives r = 100 + 70100 /
                // 1000 = 170.
                const int cb = g - 128;
                const int cr = b - 128;
                const int luma = r;
                r = std::clamp(luma + (1402 * cr) / 1000, 0, 255);
                g = std::clamp(luma - (344 * cb + 714 * cr) / 1000, 0, 255);
                b = std::clamp(luma + (1772 * cb) / 1000, 0, 255);
            }
            // Alpha is taken from the last component. qRgba stores it unpremultiplied, as
            // Format_ARGB32 expects.
            if (alpha) {
                const int a = Sample(img.comps[img.numcomps - 1], x, y);
                reinterpret_cast<QRgb *>(out)[x] = qRgba(r, g, b, a);
            } else if (colour) {
                out[3 * x] = uchar(r);
                out[3 * x + 1] = uchar(g);
                out[3 * x + 2] = uchar(b);
            } else {
                out[x] = uchar(r);
            }
        }
    }
    // The outputs are assigned only here, so every failure above leaves them as they were.
    image = std::move(decoded);
    resolution = ImageResolution{};
    return {};
}

CodecResult Jpeg2000Codec::Write(const QImage &image, const ImageResolution &, const fs::path &path,
                                 const WriteParameters &parameters) const
{
    if (image.isNull())
        return CodecFailure(path, "cannot write an empty image (it has no pixels)");
    // Bilevel, the two palette depths, and Automatic with a grey picture are written as one grey
    // component. Every other depth is written as three RGB components.
    const ColourDepth depth = parameters.colourDepth;
    const bool grey = depth == ColourDepth::Bilevel || depth == ColourDepth::Palette16 ||
                      depth == ColourDepth::Palette256 || (depth == ColourDepth::Automatic && IsGrey(image));
    // Bilevel goes through ToBilevel with the chosen dithering. Everything else goes through
    // Opaque, as no alpha component is written.
    const QImage source = depth == ColourDepth::Bilevel ? ToBilevel(image, parameters.dithering) : Opaque(image);
    const QImage pixels = source.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (pixels.isNull())
        return CodecFailure(path, "not enough memory to convert the image for writing");

    // Only the first `components` entries are filled. dx = dy = 1 means no subsampling, and each
    // component is 8-bit unsigned.
    const OPJ_UINT32 components = grey ? 1 : 3;
    std::array<opj_image_cmptparm_t, 3> componentParameters{};
    for (OPJ_UINT32 i = 0; i < components; ++i) {
        opj_image_cmptparm_t &c = componentParameters[i];
        c.dx = 1;
        c.dy = 1;
        c.w = OPJ_UINT32(pixels.width());
        c.h = OPJ_UINT32(pixels.height());
        c.prec = 8;
        c.sgnd = 0;
    }
    ImageHandle encoded(opj_image_create(components, componentParameters.data(), grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!encoded)
        return CodecFailure(path, "not enough memory to encode the image");
    // The image area starts at the origin and spans the whole picture, the extent Read takes as
    // width and height.
    encoded->x0 = 0;
    encoded->y0 = 0;
    encoded->x1 = OPJ_UINT32(pixels.width());
    encoded->y1 = OPJ_UINT32(pixels.height());
    // Interleaved scan lines become planar components: byte x * components + c of row y goes to
    // plane c at y * width + x.
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *in = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            for (OPJ_UINT32 c = 0; c < components; ++c)
                encoded->comps[c].data[size_t(y) * size_t(pixels.width()) + size_t(x)] = in[size_t(x) * components + c];
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // One layer at rate 0 sets no rate limit; with the default reversible wavelet this keeps
    // quality 100 lossless.
    settings.tcp_numlayers = 1;
    settings.cp_disto_alloc = 1;
    settings.tcp_rates[0] = 0; // lossless
    const int quality = std::clamp(parameters.jpeg2000Quality, 1, 100);
    // Below 100 the layer aims at a fixed signal-to-noise ratio. Quality 1 gives 20 dB, quality 50
    // gives 20 + 49 * 30 / 98 = 35 dB, and quality 99 gives 50 dB.
    if (quality < 100) {
        settings.irreversible = 1;
        settings.cp_disto_alloc = 0;
        settings.cp_fixed_quality = 1;
        settings.tcp_distoratio[0] = 20.0f + float(quality - 1) * 30.0f / 98.0f;
    }
    // Small pictures cannot hold the default six wavelet levels.
    int levels = 1;
    // Halving stops before either side of the coarsest resolution falls below 4 pixels. For 100 x
    // 40: 50 x 20, 25 x 10 and 12 x 5 pass, and 6 x 2 fails, so numresolution is 4. A 3 x 3
    // picture keeps 1, with no wavelet levels.
    while (levels < 6 && (pixels.width() >> levels) >= 4 && (pixels.height() >> levels) >= 4)
        ++levels;
    settings.numresolution = levels;

    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        std::FILE *file = writer.Stream();
        if (!file)
            return CodecFailure(path, "cannot write the file (" + SystemMessage(errno) + ")");
        std::string error;
        CodecHandle codec(opj_create_compress(FormatOf(m_container)));
        // An output stream (OPJ_FALSE) with a 1 MiB buffer; the callbacks route its writes, skips
        // and seeks to the writer's FILE.
        StreamHandle stream(opj_stream_create(1 << 20, OPJ_FALSE));
        if (!codec || !stream)
            return CodecFailure(path, "not enough memory to encode the image");
        SetHandlers(codec.get(), error);
        opj_stream_set_write_function(stream.get(), WriteBytes);
        opj_stream_set_skip_function(stream.get(), SkipBytes);
        opj_stream_set_seek_function(stream.get(), SeekTo);
        // No free function is given, so destroying the stream leaves the FILE open for the writer
        // that owns it.
        opj_stream_set_user_data(stream.get(), file, nullptr);
        // The four steps run in order, and the first failure ends the chain.
        const bool ok = opj_setup_encoder(codec.get(), &settings, encoded.get()) &&
                        opj_start_compress(codec.get(), encoded.get(), stream.get()) &&
                        opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
        if (!ok)
            return CodecFailure(path, "cannot encode the JPEG 2000 data" + (error.empty() ? "" : " (" + error + ")"));
        stream.reset(); // flushes what OpenJPEG still buffers
        // The stdio error flag, checked after the flush, catches a failed fwrite or fseeko made in
        // the callbacks.
        if (std::ferror(file))
            return CodecFailure(path, "cannot write the file (" + SystemMessage(errno) + ")");
        return {};
    });
}

} // namespace corvane
