#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// Multi-page PC Paintbrush files (".dcx"): a table of up to 1023 page offsets, each page a PCX
// picture (see PcxCodec).
//
// Every page can be read; the page count is that of the table. Writing makes a file of one page
// holding the picture; appendPage adds the picture as a new last page, so a conversion of
// several pictures gives one page per picture.
class DcxCodec final : public ImageCodec {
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

// Where each page of a DCX file in memory lies: offset and length within `bytes`.
struct DcxPage {
    std::size_t offset = 0;
    std::size_t size = 0;
};
CodecResult ParseDcxPages(std::span<const std::uint8_t> bytes, std::vector<DcxPage> &pages);

// Page `pageIndex` of a DCX file in memory; the errors name no file.
CodecResult DecodeDcx(std::span<const std::uint8_t> bytes, int pageIndex, QImage &image, ImageResolution &resolution);

// A DCX file holding these PCX pages in order.
std::vector<std::uint8_t> AssembleDcx(const std::vector<std::span<const std::uint8_t>> &pages);

} // namespace corvane
