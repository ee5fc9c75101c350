#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// The portable any-map family: bitmaps (".pbm", P1 and P4), grey maps (".pgm", P2 and P5),
// pixel maps (".ppm", P3 and P6), and ".pxm" (or ".pnm") for whichever of them the picture is.
//
// Every member reads all six kinds, plain (decimal text) or raw, with comment lines anywhere
// in the header, maximum values up to 65535 (scaled to 8 bits; a sample above the maximum is
// taken as the maximum), and gives Format_Mono for bitmaps, Format_Grayscale8 for grey maps
// and Format_RGB888 for pixel maps. Only the first picture of a file holding several is read.
// The files record no resolution: 96 dpi.
//
// Writing is always raw, with the description of the parameters as comment lines after the
// magic number. ".pbm" writes black and white (by threshold, or the dithering of the
// parameters), ".pgm" grey levels, ".ppm" colour, whatever the colour depth asks; ".pxm" and
// ".pnm" choose by the picture's pixel format after the colour depth: a black-and-white palette
// gives a bitmap, grey or a grey palette a grey map, anything else a pixel map.
enum class PnmKind { Bitmap, GreyMap, PixelMap, AnyMap };

template <PnmKind Kind>
class PnmCodec final : public ImageCodec {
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

using PbmCodec = PnmCodec<PnmKind::Bitmap>;
using PgmCodec = PnmCodec<PnmKind::GreyMap>;
using PpmCodec = PnmCodec<PnmKind::PixelMap>;
using PxmCodec = PnmCodec<PnmKind::AnyMap>;

// An any-map file in memory; the errors name no file.
CodecResult DecodePnm(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution);
bool IsPnmHeader(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodePnm(const QImage &image, PnmKind kind, const WriteParameters &parameters);

} // namespace corvane
