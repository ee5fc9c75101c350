#pragma once

#include "codecs/image_format.h"

namespace corvane {

// GIF through giflib.
//
// Reading gives one frame as Format_Indexed8 (Format_ARGB32 when the frame has a transparent
// colour) on a canvas the size of the logical screen; the page count is the number of frames.
// Frames are not composed: page n shows frame n alone.
//
// Writing uses the picture's own colours when it has at most 256 of them (a drawing usually
// has a handful), otherwise a median-cut palette of 256 colours with the dithering of the
// parameters; "/col=" 1 and 2 ask for 2 and 16 colours. The description becomes a comment
// extension. GIF records no resolution.
class GifCodec final : public ImageCodec {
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

} // namespace corvane
