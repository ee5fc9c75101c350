#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// Wireless bitmaps (".wbmp"), type 0: black and white, one bit per pixel, 1 is white.
//
// Reading gives Format_Mono; files with extension headers (other types) are refused. Writing
// turns any picture into black and white by threshold, or with the dithering of the
// parameters, whatever colour depth they ask for. No resolution is recorded: 96 dpi.
class WbmpCodec final : public ImageCodec {
public:
    std::string_view Name() const override;
    std::span<const std::string_view> Extensions() const override;
    CodecAbilities Abilities() const override;
    bool Sniff(std::span<const std::uint8_t> header) const override;
    std::optional<ImageInfo> Probe(const std::filesystem::path &path) const override;
    CodecResult Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                     ImageResolution &resolution) const override;
    CodecResult Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                      const WriteParameters &parameters) const override;
};

// A wireless bitmap in memory; the errors name no file.
CodecResult DecodeWbmp(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution);

std::vector<std::uint8_t> EncodeWbmp(const QImage &image, const WriteParameters &parameters);

} // namespace corvane
