/*
 * Fallback bodies for ImageCodec's optional functions. Sniff and Probe claim nothing, so a codec
 * that keeps them is never picked by content and reports no header facts. Read, Write and
 * AppendPage fail with a sentence built from Name(), so one body serves every format.
 */
#include "codecs/image_format.h"

#include "codecs/codec_support.h"

namespace corvane {

namespace fs = std::filesystem;

// The defaults for what a codec's abilities leave out.

bool ImageCodec::Sniff(std::span<const std::uint8_t>) const
{
    return false;
}

std::optional<ImageInfo> ImageCodec::Probe(const fs::path &) const
{
    return std::nullopt;
}

CodecResult ImageCodec::Read(const fs::path &path, int, QImage &, ImageResolution &) const
{
    return CodecFailure(path, std::string(Name()) + " files can be written but not read");
}

CodecResult ImageCodec::Write(const QImage &, const ImageResolution &, const fs::path &path,
                              const WriteParameters &) const
{
    return CodecFailure(path, std::string(Name()) + " files can be read but not written");
}

CodecResult ImageCodec::AppendPage(const QImage &, const ImageResolution &, const fs::path &path,
                                   const WriteParameters &) const
{
    return CodecFailure(path, "pages cannot be added to " + std::string(Name()) + " files");
}

} // namespace corvane
