#pragma once

#include "codecs/image_format.h"

namespace corvane {

// JPEG through libjpeg-turbo.
//
// Reading takes baseline and progressive files in grey, colour, CMYK and YCCK (both converted
// to RGB, with the inverted samples that Adobe's marker announces), gives Format_Grayscale8 or
// Format_RGB888, turns the picture upright by its EXIF orientation, and takes the resolution
// from the JFIF density (96 dpi when it gives only an aspect ratio). A file that ends before
// its last scan is an error, not a picture with a grey bottom.
//
// Writing honours the colour space, DCT method, optimal Huffman tables, progressive mode,
// quality and smoothing of the parameters and records the resolution as the JFIF density in
// dots per inch. JPEG holds no palette: a colour depth of one sample ("/col=" 1, 2 or 3) is
// written as 8-bit grey (thresholded to black and white first for "/col=1").
class JpegCodec final : public ImageCodec {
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
