#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// Windows and OS/2 bitmaps (".bmp", ".dib", ".rle").
//
// Reading takes the OS/2 1.x core header, the OS/2 2.x header and the Windows headers of every
// version; 1, 2, 4 and 8 bits through a palette, 16 and 32 bits through bit masks, 24 bits;
// RLE4 and RLE8; rows stored bottom-up or top-down. It gives Format_Mono for one bit,
// Format_Indexed8 for the other palettes (the palette padded with black so that every index a
// file can hold has a colour), Format_ARGB32 when a 32-bit file's alpha mask is set and not
// every pixel is fully transparent (files that leave alpha at zero mean it as unused), and
// Format_RGB888 otherwise. The resolution comes from the pels-per-metre fields, 96 dpi when
// they are zero.
//
// Writing (BmpVariant::Windows) stores a palette picture in 1, 4 or 8 bits and any other in 24,
// after the colour depth of the parameters; with "Automatic" a picture of at most 256 colours
// (a drawing) gets an exact palette. BmpCompression::Rle writes RLE8, so the picture becomes
// 8-bit: its own colours when it has at most 256, a reduced palette otherwise. The OS/2 variant
// writes the 1.x core header, which knows no compression, resolution or 16/32-bit pixels: it is
// always uncompressed, in 1, 4, 8 or 24 bits. Transparency is laid over white.
class BmpCodec final : public ImageCodec {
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

// A BMP file in memory; the errors name no file.
CodecResult DecodeBmp(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution);
std::optional<ImageInfo> ProbeBmp(std::span<const std::uint8_t> bytes);

// A device-independent bitmap without the file header, as icons and cursors hold them: the
// info header at the start of `bytes`, then the palette, then the pixels. For icons the
// header's height counts the colour rows and the transparency mask rows after them; the mask
// (one bit per pixel, 1 = transparent) becomes the alpha of a Format_ARGB32 picture, unless a
// 32-bit picture has an alpha channel of its own.
enum class DibKind { Plain, IconWithMask };
CodecResult DecodeDib(std::span<const std::uint8_t> bytes, DibKind kind, QImage &image, ImageResolution &resolution);

// The bytes of a BMP file holding `image` (converted as described above); an error, naming no
// file, when the picture does not fit the header asked for (the OS/2 header holds at most 65535
// pixels a side).
CodecResult EncodeBmp(const QImage &image, const ImageResolution &resolution, const WriteParameters &parameters,
                      std::vector<std::uint8_t> &bytes);

} // namespace corvane
