#pragma once

#include "codecs/image_format.h"

namespace corvane {

// TIFF through libtiff, including the fax files (".fax", ".g3n", ".g3f") that wrap Group 3 or
// Group 4 data in a TIFF header.
//
// Reading takes any page of every compression libtiff decodes (none, CCITT 1D, Group 3 1D and
// 2D, Group 4, LZW, PackBits, JPEG, Deflate) in 1 to 16 bits, palette, grey, RGB, RGBA, CMYK
// and YCbCr, in strips or tiles. One-bit pages come back as Format_Mono, grey pages as
// Format_Grayscale8, pages with transparency as Format_ARGB32 and the rest as Format_RGB888.
// A fax file without a TIFF header (raw Group 3 data) is refused with a sentence that says so.
//
// Writing honours the compression, the JPEG quality for JPEG compression, the colour depth,
// the description (ImageDescription) and the resolution (XResolution, YResolution in inches).
// The fax compressions hold only black and white, so they always write one bit per pixel, as
// "/tif_comp=4" asks; JPEG compression holds only 8-bit grey or colour, so palettes are written
// as grey with it. Appending a page copies the file, adds the page to the copy and renames the
// copy into place, so that a failed append leaves the file exactly as it was.
class TiffCodec final : public ImageCodec {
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
    CodecResult AppendPage(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                           const WriteParameters &parameters) const override;
};

} // namespace corvane
