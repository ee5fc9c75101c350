#include "output/open_picture.h"

#include "codecs/codec_registry.h"
#include "codecs/codec_support.h"

#include <cmath>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Stretches the coarser axis so that both resolutions equal the finer one.
void EqualiseResolution(RasterPicture &picture)
{
    const ImageResolution r = picture.resolution;
    if (r.dpiX <= 0 || r.dpiY <= 0 || r.dpiX == r.dpiY)
        return;
    const double finer = std::max(r.dpiX, r.dpiY);
    const int width = int(std::lround(picture.image.width() * finer / r.dpiX));
    const int height = int(std::lround(picture.image.height() * finer / r.dpiY));
    QImage scaled = picture.image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return;
    picture.image = std::move(scaled);
    picture.resolution = ImageResolution{finer, finer};
}

} // namespace

int CountRasterPages(const fs::path &path)
{
    const ImageCodec *codec = FindReaderFor(path, ReadFileHeader(path));
    if (!codec || !codec->abilities().has(CodecAbility::ReadPages))
        return 1;
    const std::optional<ImageInfo> info = codec->probe(path);
    return info ? std::max(info->pageCount, 1) : 1;
}

CodecResult OpenRasterPicture(const fs::path &path, int pageIndex, RasterPicture &picture, DpiAdjustment adjustment)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return CodecFailure(path, "this is a folder, not an image file");
    if (!fs::exists(path, error))
        return CodecFailure(path, "the file does not exist");
    const std::vector<std::uint8_t> header = ReadFileHeader(path);
    const ImageCodec *codec = FindReaderFor(path, header);
    if (!codec)
        return CodecFailure(path, "not an image file in a format Corvane reads");

    RasterPicture opened;
    opened.format = std::string(codec->name());
    if (codec->abilities().has(CodecAbility::ReadPages)) {
        const std::optional<ImageInfo> info = codec->probe(path);
        opened.pageCount = info ? std::max(info->pageCount, 1) : 1;
    }
    opened.pageIndex = opened.pageCount > 1 ? std::max(pageIndex, 0) : 0;
    if (opened.pageIndex >= opened.pageCount) {
        return CodecFailure(path, "the file has " + std::to_string(opened.pageCount) + " pages; page " +
                                      std::to_string(opened.pageIndex + 1) + " does not exist");
    }
    if (CodecResult read = codec->read(path, opened.pageIndex, opened.image, opened.resolution); !read.ok())
        return read;
    if (adjustment == DpiAdjustment::EqualiseAxes)
        EqualiseResolution(opened);
    picture = std::move(opened);
    return {};
}

} // namespace corvane
