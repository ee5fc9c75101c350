/*
 * Turns a file into the picture to show. A metafile is recognised by its first bytes and played
 * onto a background-filled RGB888 image the size the render options give. Any other file goes
 * through a raster codec, which reads one page and may equalise its resolution. The raster picture
 * is then resized to the options' size mode with the zoom filter. Errors come back as text that
 * names the file rather than as an exception.
 */
#include "output/open_picture.h"

#include "codecs/codec_registry.h"
#include "codecs/codec_support.h"
#include "dxf/drawing_database.h"
#include "imaging/resample.h"
#include "render/bitmap_limits.h"
#include "render/qt/qpainter_canvas.h"
#include "render/render_driver.h"

#include <cmath>
#include <memory>
#include <vector>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Stretches the coarser axis so that both resolutions equal the finer one.
void EqualiseResolution(RasterPicture &picture)
{
    // Both resolutions must be positive. With a zero or negative dpi on either axis there is no
    // ratio to correct, so the picture is left as it is.
    const ImageResolution r = picture.resolution;
    if (r.dpiX <= 0 || r.dpiY <= 0 || r.dpiX == r.dpiY)
        return;
    const double finer = std::max(r.dpiX, r.dpiY);
    // Only the coarser axis grows. For a 1728 x 1100 fax at 204 x 98 dpi, finer is 204, so the
    // width stays 1728 and the height becomes lround(1100 * 204 / 98) = lround(2289.8) = 2290.
    const int width = int(std::lround(picture.image.width() * finer / r.dpiX));
    const int height = int(std::lround(picture.image.height() * finer / r.dpiY));
    QImage scaled = picture.image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A null result means the scaled image could not be made. The picture and its recorded
    // resolution are then both kept, so the two still agree.
    if (scaled.isNull())
        return;
    picture.image = std::move(scaled);
    // The picture now has the finer resolution on both axes, matching its new pixel count.
    picture.resolution = ImageResolution{finer, finer};
}

} // namespace

int CountRasterPages(const fs::path &path)
{
    const ImageCodec *codec = FindReaderFor(path, ReadFileHeader(path));
    // Formats without pages, and files no codec recognises, count as one page.
    if (!codec || !codec->Abilities().Has(CodecAbility::ReadPages))
        return 1;
    const std::optional<ImageInfo> info = codec->Probe(path);
    // A failed probe, or a reported count of zero or less, also gives 1, so callers can always ask
    // for page 0.
    return info ? std::max(info->pageCount, 1) : 1;
}

CodecResult OpenRasterPicture(const fs::path &path, int pageIndex, RasterPicture &picture, DpiAdjustment adjustment)
{
    std::error_code error;
    // These use the error_code overloads, so a path that cannot be inspected fails the check
    // instead of throwing.
    if (fs::is_directory(path, error))
        return CodecFailure(path, "this is a folder, not an image file");
    if (!fs::exists(path, error))
        return CodecFailure(path, "the file does not exist");
    const std::vector<std::uint8_t> header = ReadFileHeader(path);
    const ImageCodec *codec = FindReaderFor(path, header);
    if (!codec)
        return CodecFailure(path, "not an image file in a format Corvane reads");

    // Everything is filled into a local picture and moved into `picture` only at the end, so any
    // failure leaves the caller's picture untouched.
    RasterPicture opened;
    opened.format = std::string(codec->Name());
    if (codec->Abilities().Has(CodecAbility::ReadPages)) {
        const std::optional<ImageInfo> info = codec->Probe(path);
        opened.pageCount = info ? std::max(info->pageCount, 1) : 1;
    }
    // A negative index on a multi-page file becomes page 0. For a 3-page file, index 5 reaches the
    // check below and is refused as "page 6 does not exist".
    opened.pageIndex = opened.pageCount > 1 ? std::max(pageIndex, 0) : 0;
    if (opened.pageIndex >= opened.pageCount) {
        return CodecFailure(path, "the file has " + std::to_string(opened.pageCount) + " pages; page " +
                                      std::to_string(opened.pageIndex + 1) + " does not exist");
    }
    if (CodecResult read = codec->Read(path, opened.pageIndex, opened.image, opened.resolution); !read.Ok())
        return read;
    if (adjustment == DpiAdjustment::EqualiseAxes)
        EqualiseResolution(opened);
    picture = std::move(opened);
    return {};
}

DeviceSize PictureRenderSize(DeviceSize natural, const RenderOptions &options)
{
    // The render plan of a picture: its window is (0, 0) to its size, without margins.
    auto db = std::make_unique<DrawingDatabase>();
    // The extents run from (0, 0) to the natural size, so PlanRender scales the picture the same
    // way it scales a drawing with that view window.
    db->drawingExtents.Grow(0, 0);
    db->drawingExtents.Grow(natural.width, natural.height);
    db->headerExtents = db->drawingExtents;
    RenderRequest request;
    request.isDxf = false;
    const RenderPlan plan = PlanRender(*db, options, request);
    return {plan.width, plan.height};
}

OpenedPicture OpenPicture(const std::filesystem::path &path, const RenderOptions &options, int pageIndex,
                          DpiAdjustment adjustment)
{
    OpenedPicture opened;
    std::vector<uint8_t> bytes;
    // A metafile is told by its first bytes; only then is all of it read.
    if (SniffMetafile(ReadFileHeader(path))) {
        if (const CodecResult read = ReadFileBytes(path, bytes); !read.Ok()) {
            opened.error = read.Message();
            return opened;
        }
    }
    // A file that was sniffed as a metafile but fails the probe also falls through to the raster
    // codecs.
    if (const std::optional<MetafileInfo> info = bytes.empty() ? std::nullopt : ProbeMetafile(bytes)) {
        const DeviceSize size = PictureRenderSize({info->width, info->height}, options);
        // The size is checked against the bitmap limits before any pixels are allocated.
        if (const std::optional<std::string> refused = CheckBitmapSize(size.width, size.height)) {
            opened.error = path.string() + ": " + *refused;
            return opened;
        }
        QImage image(size.width, size.height, QImage::Format_RGB888);
        // QImage gives a null image when the allocation fails.
        if (image.isNull()) {
            opened.error = path.string() + ": there is not enough memory for a picture of " +
                           std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels.";
            return opened;
        }
        const Rgb background = options.background;
        // The metafile is played on top of this fill, so areas it leaves undrawn show the
        // background colour.
        image.fill(QColor(background.r, background.g, background.b));
        {
            QPainterCanvas canvas(&image, options.antialias ? QPainterCanvas::Antialiasing::On
                                                                     : QPainterCanvas::Antialiasing::Off);
            opened.metafile = PlayMetafile(bytes, canvas, {0, 0, size.width, size.height});
        }
        // A metafile that yields no records counts as a failure. Its own error is used if it has
        // one; otherwise a generic reason is given.
        if (opened.metafile->records == 0) {
            opened.error = path.string() + ": " + opened.metafile->error.value_or("the metafile holds no records") + '.';
            return opened;
        }
        opened.image = std::move(image);
        return opened;
    }

    RasterPicture raster;
    if (const CodecResult read = OpenRasterPicture(path, pageIndex, raster, adjustment); !read.Ok()) {
        opened.error = read.Message();
        return opened;
    }
    QImage image = std::move(raster.image);
    opened.resolution = raster.resolution;
    opened.pageCount = raster.pageCount;
    opened.pageIndex = raster.pageIndex;
    // Resized to the size mode with the zoom filter's kernel; size 5 keeps the pixels.
    const SizedImage sized = ResizeToSizeMode(image.convertToFormat(QImage::Format_RGB888),
                                              {options.size, options.width, options.height, std::nullopt},
                                              ResampleFilterByName(options.zoomFilter).value_or(ResampleFilter::None));
    if (sized.error) {
        opened.error = path.string() + ": " + *sized.error;
        return opened;
    }
    opened.image = sized.image.convertToFormat(QImage::Format_RGB888);
    return opened;
}

} // namespace corvane
