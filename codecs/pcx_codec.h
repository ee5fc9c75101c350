#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// PC Paintbrush pictures (".pcx").
//
// Reading takes one plane of 1, 2, 4 or 8 bits, 2 to 4 planes of one bit (the palette in the
// header), and 3 or 4 planes of 8 bits (colour, colour with alpha); run-length encoded or
// stored. One bit in one plane is black and white, as the format's writers mean it whatever
// their header palette says. Eight bits in one plane take the 256-colour palette at the end of
// the file, or grey levels when it is missing. The resolution comes from the header's dots per
// inch, 96 when they are zero.
//
// Writing follows the colour depth of the parameters and "/pcx-comp=": the bilevel depth
// gives one plane of one bit (1 is white), palettes and grey one plane of 8 bits with the
// palette at the end, everything else three planes of 8 bits; with "Automatic" a picture of at
// most 256 colours gets an exact palette, black and white included, since readers do not agree
// on the meaning of a one-bit plane. Transparency is laid over white.
class PcxCodec final : public ImageCodec {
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

// A PCX picture in memory (a file, or one page of a DCX file); the errors name no file and give
// offsets from the start of `bytes`.
CodecResult DecodePcx(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution);
std::optional<ImageInfo> ProbePcx(std::span<const std::uint8_t> bytes);
bool IsPcxHeader(std::span<const std::uint8_t> bytes);

// The bytes of a PCX picture; an error, naming no file, for a side above 65536 pixels.
CodecResult EncodePcx(const QImage &image, const ImageResolution &resolution, const WriteParameters &parameters,
                      std::vector<std::uint8_t> &bytes);

} // namespace corvane
