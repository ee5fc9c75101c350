#include "output/open_picture.h"

#include "codecs/codec_registry.h"
#include "dxf/drawing_database.h"
#include "render/bitmap_limits.h"
#include "render/render_driver.h"
#include "render/qt/qpainter_canvas.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace corvane {

namespace {

std::optional<std::vector<uint8_t>> ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

DeviceSize PictureRenderSize(DeviceSize natural, const RenderOptions &options)
{
    // The render plan of a picture: its window is (0, 0) to its size, without margins.
    auto db = std::make_unique<DrawingDatabase>();
    db->drawingExtents.Grow(0, 0);
    db->drawingExtents.Grow(natural.width, natural.height);
    db->headerExtents = db->drawingExtents;
    RenderRequest request;
    request.isDxf = false;
    const RenderPlan plan = PlanRender(*db, options, request);
    return {plan.width, plan.height};
}

OpenedPicture OpenPicture(const std::filesystem::path &path, const RenderOptions &options)
{
    OpenedPicture opened;
    const std::optional<std::vector<uint8_t>> bytes = ReadAll(path);
    if (!bytes) {
        opened.error = path.string() + ": the file cannot be read.";
        return opened;
    }
    if (const std::optional<MetafileInfo> info = ProbeMetafile(*bytes)) {
        const DeviceSize size = PictureRenderSize({info->width, info->height}, options);
        if (const std::optional<std::string> refused = CheckBitmapSize(size.width, size.height)) {
            opened.error = path.string() + ": " + *refused;
            return opened;
        }
        QImage image(size.width, size.height, QImage::Format_RGB888);
        if (image.isNull()) {
            opened.error = path.string() + ": there is not enough memory for a picture of " +
                           std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels.";
            return opened;
        }
        const Rgb background = options.background;
        image.fill(QColor(background.r, background.g, background.b));
        {
            QPainterCanvas canvas(&image, options.antialias ? QPainterCanvas::Antialiasing::On
                                                                     : QPainterCanvas::Antialiasing::Off);
            opened.metafile = PlayMetafile(*bytes, canvas, {0, 0, size.width, size.height});
        }
        if (opened.metafile->records == 0) {
            opened.error = path.string() + ": " + opened.metafile->error.value_or("the metafile holds no records") + '.';
            return opened;
        }
        opened.image = std::move(image);
        return opened;
    }

    const ImageCodec *codec = FindCodecByContent(std::span(bytes->data(), std::min(bytes->size(), kSniffBytes)));
    if (!codec)
        codec = FindCodecByExtension(path.extension().string());
    if (!codec) {
        opened.error = path.string() + ": the format of this file is not one the program reads.";
        return opened;
    }
    QImage image;
    const CodecResult read = codec->read(path, image, opened.resolution);
    if (!read.ok()) {
        opened.error = read.message();
        return opened;
    }
    if (options.size != 5) {
        const DeviceSize size = PictureRenderSize({image.width(), image.height()}, options);
        if (const std::optional<std::string> refused = CheckBitmapSize(size.width, size.height)) {
            opened.error = path.string() + ": " + *refused;
            return opened;
        }
        if (size.width != image.width() || size.height != image.height())
            image = image.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    opened.image = image.convertToFormat(QImage::Format_RGB888);
    return opened;
}

} // namespace corvane
