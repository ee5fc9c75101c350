#pragma once

#include "codecs/image_format.h"

namespace corvane {

// PostScript Level 2: one page the size of the picture at its resolution, as the PDF writer
// makes it, with the picture run-length packed and ASCII85-encoded (Level 2 has no deflate
// filter). Write only.
class PostScriptWriter final : public ImageCodec {
public:
    std::string_view Name() const override;
    std::span<const std::string_view> Extensions() const override;
    CodecAbilities Abilities() const override;
    CodecResult Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                      const WriteParameters &parameters) const override;
};

} // namespace corvane
