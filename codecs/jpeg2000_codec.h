#pragma once

#include "codecs/image_format.h"

namespace corvane {

// JPEG 2000 through OpenJPEG, in its two forms: JP2 files (a box structure around the code
// stream) and bare code streams (".j2k", ".jpc", ".j2c"). One class serves both; the registry
// holds one instance of each.
//
// Reading gives Format_Grayscale8, Format_RGB888 or Format_ARGB32 (a fourth component is
// taken as alpha), scaling samples of other precisions to eight bits and spreading subsampled
// components over the full grid. OpenJPEG does not expose the JP2 resolution box, so the
// resolution read is always 96 dpi, and none is written.
//
// Writing is lossless (the reversible 5/3 wavelet) when the JPEG 2000 quality is 100, and lossy
// (the 9/7 wavelet, one layer aimed at a signal-to-noise ratio of 20 dB at quality 1 up to
// 50 dB at quality 99) below that. Grey pictures and one-sample depths ("/col=" 1 to 3) are
// written as one grey component; everything else as RGB.
class Jpeg2000Codec final : public ImageCodec {
public:
    enum class Container { Jp2, CodeStream };
    explicit Jpeg2000Codec(Container container) : m_container(container) {}

    std::string_view Name() const override;
    std::span<const std::string_view> Extensions() const override;
    CodecAbilities Abilities() const override;
    bool Sniff(std::span<const std::uint8_t> header) const override;
    std::optional<ImageInfo> Probe(const std::filesystem::path &path) const override;
    CodecResult Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                     ImageResolution &resolution) const override;
    CodecResult Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                      const WriteParameters &parameters) const override;

private:
    Container m_container;
};

} // namespace corvane
