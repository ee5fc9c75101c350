#pragma once

#include "codecs/image_format.h"

namespace corvane {

// PNG through libpng.
//
// Reading accepts every colour type and bit depth and gives: Format_Mono for one-bit grey and
// one-bit palettes, Format_Indexed8 for deeper palettes, Format_Grayscale8 for grey,
// Format_RGB888 for colour, and Format_ARGB32 whenever the file has an alpha channel or a
// transparent colour (tRNS). Sixteen-bit samples are scaled to eight bits. The resolution
// comes from the pHYs chunk and is 96 dpi when the chunk is absent or gives no unit.
//
// Writing chooses the PNG type from the QImage: RGB888 and other opaque colour formats become
// 8-bit RGB, Grayscale8 (and Grayscale16) 8-bit grey, a black-and-white Mono image 1-bit grey,
// other Mono and Indexed8 images a palette of the fewest bits that holds every index, and
// formats with alpha 8-bit RGBA. The resolution always goes into pHYs.
class PngCodec final : public ImageCodec {
public:
    std::string_view Name() const override;
    std::span<const std::string_view> Extensions() const override;
    CodecAbilities Abilities() const override;
    bool Sniff(std::span<const std::uint8_t> header) const override;
    std::optional<ImageInfo> Probe(const std::filesystem::path &path) const override;
    CodecResult Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                     ImageResolution &resolution) const override;
    CodecResult Write(const QImage &image, const ImageResolution &resolution,
                      const std::filesystem::path &path, const WriteParameters &parameters) const override;
};

} // namespace corvane
