#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <QSize>

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// Windows icons (".ico") and cursors (".cur"): a directory of pictures of one subject in
// several sizes, each a device-independent bitmap with a transparency mask or a PNG file.
//
// Reading gives the largest picture of the directory (the most pixels, then the most bits per
// pixel), as Format_ARGB32 when any of it is transparent; entries whose data lies outside the
// file are passed over. No resolution is recorded: 96 dpi.
//
// Writing makes a directory of one picture. An icon holds at most 256 x 256 pixels, so a
// larger picture is scaled down to fit inside that square with its proportions kept (a
// 1000 x 500 picture becomes 256 x 128). A side of 256 is stored as PNG, as the format asks
// for that size; smaller pictures as bitmaps: palette pictures (after the colour depth of the
// parameters) in 1, 4 or 8 bits with the mask, others in 32 bits with their alpha. Cursors
// have their hot spot at the top left corner.
enum class IconKind { Icon, Cursor };

class IconCodec final : public ImageCodec {
public:
    explicit IconCodec(IconKind kind) : m_kind(kind) {}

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
    IconKind m_kind;
};

// The largest picture of an icon or cursor file in memory; the errors name no file.
CodecResult DecodeIcon(std::span<const std::uint8_t> bytes, QImage &image, ImageResolution &resolution);

// The size a picture is stored at: its own, or scaled to fit inside 256 x 256.
QSize IconSizeFor(QSize pictureSize);

std::vector<std::uint8_t> EncodeIcon(const QImage &image, IconKind kind, const WriteParameters &parameters);

} // namespace corvane
