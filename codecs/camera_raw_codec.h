#pragma once

#include "codecs/image_format.h"

namespace corvane {

// Camera RAW files through LibRaw: read only. The picture is developed the way LibRaw does by
// default (camera white balance when the file has one, AHD demosaicing, sRGB, 8 bits) and
// turned upright by the orientation the camera recorded. Many of these formats are TIFF inside,
// so the extension decides: a ".nef" goes to LibRaw even though it starts like a TIFF. The
// resolution is 96 dpi: cameras record none that means anything on paper.
class CameraRawCodec final : public ImageCodec {
public:
    std::string_view Name() const override;
    std::span<const std::string_view> Extensions() const override;
    CodecAbilities Abilities() const override;
    bool Sniff(std::span<const std::uint8_t> header) const override;
    std::optional<ImageInfo> Probe(const std::filesystem::path &path) const override;
    CodecResult Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                     ImageResolution &resolution) const override;
};

} // namespace corvane
