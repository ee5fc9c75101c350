#pragma once

#include "codecs/image_format.h"

namespace corvane {

// Raster PDF: one page the size of the picture at its resolution (a 1700 x 2200 picture at 200
// dpi makes an 8.5 x 11 inch page), holding the picture as one deflated image. Write only.
class PdfWriter final : public ImageCodec {
public:
    std::string_view Name() const override;
    std::span<const std::string_view> Extensions() const override;
    CodecAbilities Abilities() const override;
    CodecResult Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                      const WriteParameters &parameters) const override;
};

} // namespace corvane
