#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// Truevision Targa pictures (".tga", ".targa", ".vda", ".icb", ".vst", ".pix").
//
// Reading takes colour-mapped (8-bit indexes into a map of 15, 16, 24 or 32-bit entries),
// true-colour (15, 16, 24, 32 bits) and grey (8 bits, or 16 with alpha) pictures, stored or
// run-length encoded, from any of the four corners. It gives Format_Indexed8 for colour maps
// (indexes outside the map are black), Format_Grayscale8 for grey, Format_RGB888 for colour and
// Format_ARGB32 when the header counts alpha bits and the pixels use them (an alpha that is
// zero everywhere was left unused by its writer). The file records no resolution: 96 dpi.
//
// Writing stores the description of the parameters as the picture's identification text (at
// most 255 bytes), always run-length encoded, bottom row first, with the version 2 footer:
// palette pictures (or, with the "Automatic" colour depth, pictures of at most 256 colours)
// through a colour map, grey as grey, colour in 24 bits and colour with transparency in 32.
class TgaCodec final : public ImageCodec {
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

// A Targa file in memory; the errors name no file.
CodecResult DecodeTga(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution);
bool IsTgaHeader(std::span<const std::uint8_t> bytes);

// The bytes of a Targa file; an error, naming no file, for a side above 65535 pixels.
CodecResult EncodeTga(const QImage &image, const WriteParameters &parameters, std::vector<std::uint8_t> &bytes);

} // namespace corvane
