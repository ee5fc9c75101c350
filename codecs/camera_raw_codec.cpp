/*
 * Reads camera RAW files through LibRaw. Probe only opens the file to report its size. Read runs
 * LibRaw's open, unpack, process and memory-image steps in that order, then copies the 8-bit
 * result row by row into a QImage. Each LibRaw failure code becomes a message naming the file.
 * Pages other than the first are refused, and the resolution is left at its default.
 */
#include "codecs/camera_raw_codec.h"

#include "codecs/codec_support.h"

#include <QImage>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include <libraw/libraw.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 13> kExtensions{"crw", "cr2", "nef", "raw", "pef", "raf", "x3f",
                                                       "bay", "orf", "mrw", "srf", "dcr", "dng"};

// Camera RAW data is at best losslessly compressed: a few bits a pixel. The bound allows far
// more, so that no real file is refused and a hostile header still is.
constexpr double kMaxPixelsPerByte = 64;

bool StartsWith(std::span<const std::uint8_t> header, std::string_view magic, size_t at = 0)
{
    // The length test comes first, so memcmp never reads past a short header.
    return header.size() >= at + magic.size() && std::memcmp(header.data() + at, magic.data(), magic.size()) == 0;
}

struct ImageDeleter {
    // The picture made by dcraw_make_mem_image must be released with LibRaw's dcraw_clear_mem, so
    // the unique_ptr holding it uses this deleter instead of delete.
    void operator()(libraw_processed_image_t *image) const { LibRaw::dcraw_clear_mem(image); }
};

CodecResult RawFailure(const fs::path &path, const std::string &what, int code)
{
    return CodecFailure(path, what + " (" + libraw_strerror(code) + ")");
}

} // namespace

std::string_view CameraRawCodec::Name() const
{
    return "Camera RAW";
}

std::span<const std::string_view> CameraRawCodec::Extensions() const
{
    return kExtensions;
}

CodecAbilities CameraRawCodec::Abilities() const
{
    return CodecAbility::Read;
}

bool CameraRawCodec::Sniff(std::span<const std::uint8_t> header) const
{
    // The formats with signatures of their own; the TIFF-based ones (CR2, NEF, PEF, DCR, SRF,
    // DNG) start like any TIFF and are taken when the extension names them.
    return StartsWith(header, "II\x1a\0\0\0HEAPCCDR", 0) || StartsWith(header, "FUJIFILMCCD-RAW") ||
           StartsWith(header, "FOVb") || StartsWith(header, std::string_view("\0MRM", 4)) ||
           StartsWith(header, "IIRO") || StartsWith(header, "IIRS") || StartsWith(header, "MMOR") ||
           StartsWith(header, "II*") || StartsWith(header, std::string_view("MM\0*", 4));
}

std::optional<ImageInfo> CameraRawCodec::Probe(const fs::path &path) const
{
    auto raw = std::make_unique<LibRaw>(0);
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS)
        return std::nullopt;
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    // With bit 4 of flip set, width and height swap so the size matches the upright picture; e.g.
    // iwidth 6000, iheight 4000 and flip 5 give 4000 by 6000.
    const bool turned = (sizes.flip & 4) != 0;
    return ImageInfo{turned ? sizes.iheight : sizes.iwidth, turned ? sizes.iwidth : sizes.iheight, ImageResolution{}, 1};
}

CodecResult CameraRawCodec::Read(const fs::path &path, int pageIndex, QImage &image, ImageResolution &resolution) const
{
    if (pageIndex != 0)
        return CodecFailure(path, "a camera RAW file has one page; page " + std::to_string(pageIndex + 1) + " does not exist");
    // The file's byte count is what CheckDecodeSize weighs the header's pixel count against.
    const std::optional<std::uint64_t> size = FileSize(path);
    if (!size)
        return OpenFailure(path, errno);
    auto raw = std::make_unique<LibRaw>(0); // LibRaw's state is large; it does not belong on the stack
    if (const int code = raw->open_file(path.c_str()); code != LIBRAW_SUCCESS)
        return RawFailure(path, "not a camera RAW file LibRaw can read", code);
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    // The raw sensor size is checked before unpack reads the sensor data, so a header claiming far
    // more pixels than the file could hold is refused early.
    if (const auto refused = CheckDecodeSize(sizes.raw_width, sizes.raw_height, *size, kMaxPixelsPerByte))
        return CodecFailure(path, *refused);
    if (const int code = raw->unpack(); code != LIBRAW_SUCCESS)
        return RawFailure(path, "cannot unpack the RAW data", code);
    // These must be set before dcraw_process, which uses them: 8 bits a sample and the camera's
    // white balance.
    raw->imgdata.params.output_bps = 8;
    raw->imgdata.params.use_camera_wb = 1;
    if (const int code = raw->dcraw_process(); code != LIBRAW_SUCCESS)
        return RawFailure(path, "cannot develop the RAW data", code);
    int code = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, ImageDeleter> developed(raw->dcraw_make_mem_image(&code));
    if (!developed || code != LIBRAW_SUCCESS)
        return RawFailure(path, "cannot develop the RAW data", code);
    // Only an 8-bit bitmap of 3 or 1 channels fits the copy below; any other form is refused
    // rather than misread.
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 ||
        (developed->colors != 3 && developed->colors != 1))
        return CodecFailure(path, "LibRaw developed the picture in a form that was not expected");

    const int width = developed->width;
    const int height = developed->height;
    const int colours = developed->colors;
    // Both formats take one byte a channel, so a source row is width × colours bytes.
    QImage decoded(width, height, colours == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (decoded.isNull())
        return CodecFailure(path, "not enough memory for the image");
    // LibRaw's rows are packed, while QImage pads each scanline to four bytes, so rows are copied
    // one at a time; e.g. width 1001 in RGB is 3003 source bytes but 3004 per scanline.
    for (int y = 0; y < height; ++y)
        std::memcpy(decoded.scanLine(y), developed->data + size_t(y) * size_t(width) * size_t(colours),
                    size_t(width) * size_t(colours));
    image = std::move(decoded);
    resolution = ImageResolution{};
    return {};
}

} // namespace corvane
