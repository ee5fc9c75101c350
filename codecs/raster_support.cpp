/*
 * Small QImage helpers for the raster codecs. They merge a separate alpha plane into a colour
 * picture and store dpi in the picture. They also turn a picture of few colours into an exact
 * palette at the automatic depth, test a palette for pure black and white, and word an allocation
 * failure.
 */
#include "codecs/raster_support.h"

#include "codecs/colour_depth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corvane {

QImage WithAlpha(const QImage &colour, std::span<const std::uint8_t> alpha)
{
    QImage argb = colour.convertToFormat(QImage::Format_ARGB32);
    // If the conversion fails, or the alpha plane has fewer than width × height values, the ARGB
    // picture comes back with the alpha the conversion gave it.
    if (argb.isNull() || alpha.size() < static_cast<std::size_t>(argb.width()) * argb.height())
        return argb;
    for (int y = 0; y < argb.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        // The alpha plane has no row padding, so row y starts at y × width.
        const std::uint8_t *a = alpha.data() + static_cast<std::size_t>(y) * argb.width();
        for (int x = 0; x < argb.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a[x]);
    }
    return argb;
}

void SetResolution(QImage &image, const ImageResolution &resolution)
{
    // Converts dpi to dots per metre after keeping the dpi between 1 and a million: 96 dpi gives
    // 96 / 0.0254 ≈ 3779.5, which rounds to 3780.
    auto perMetre = [](double dpi) { return static_cast<int>(std::lround(std::clamp(dpi, 1.0, 1e6) / 0.0254)); };
    image.setDotsPerMeterX(perMetre(resolution.dpiX));
    image.setDotsPerMeterY(perMetre(resolution.dpiY));
}

QImage PaletteIfExact(const QImage &image, ColourDepth depth)
{
    if (depth != ColourDepth::Automatic || image.format() == QImage::Format_Indexed8 ||
        image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return image;
    if (std::optional<QImage> indexed = ExactPalette(image, 256))
        return *indexed;
    return image;
}

bool IsBlackAndWhite(const QImage &image)
{
    if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB &&
        image.format() != QImage::Format_Indexed8)
        return false;
    const QList<QRgb> table = image.colorTable();
    return table.size() <= 2 && std::all_of(table.begin(), table.end(), [](QRgb c) {
               // Only the colour bits count and alpha is masked off, so a half-transparent white
               // still counts as white.
               return (c & 0xFFFFFFu) == 0 || (c & 0xFFFFFFu) == 0xFFFFFFu;
           });
}

std::string NoMemoryFor(long long width, long long height)
{
    return "not enough memory for a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels";
}

} // namespace corvane
