#include "codecs/image_format.h"

#include "codecs/codec_support.h"

namespace corvane {

namespace fs = std::filesystem;

// The defaults for what a codec's abilities leave out.

bool ImageCodec::sniff(std::span<const std::uint8_t>) const
{
    return false;
}

std::optional<ImageInfo> ImageCodec::probe(const fs::path &) const
{
    return std::nullopt;
}

CodecResult ImageCodec::read(const fs::path &path, int, QImage &, ImageResolution &) const
{
    return CodecFailure(path, std::string(name()) + " files can be written but not read");
}

CodecResult ImageCodec::write(const QImage &, const ImageResolution &, const fs::path &path,
                              const WriteParameters &) const
{
    return CodecFailure(path, std::string(name()) + " files can be read but not written");
}

CodecResult ImageCodec::appendPage(const QImage &, const ImageResolution &, const fs::path &path,
                                   const WriteParameters &) const
{
    return CodecFailure(path, "pages cannot be added to " + std::string(name()) + " files");
}

} // namespace corvane
