/*
 * Turns a QImage into the packed raster that the page writers embed, and formats the colour-space
 * operand and point sizes they print. MakePageRaster chooses one of four conversions from the
 * requested colour depth and the picture's content. It then copies each converted scanline into a
 * tightly packed row buffer, keeps the colour table for indexed pictures, and derives the page
 * size from the resolution. ColourSpaceOperand and PointsText only read a finished raster or a
 * number.
 */
#include "codecs/page_raster.h"

#include "codecs/colour_depth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane {

PageRaster MakePageRaster(const QImage &image, const ImageResolution &resolution, const WriteParameters &parameters)
{
    PageRaster raster;
    QImage pixels;
    const ColourDepth depth = parameters.colourDepth;
    if (depth == ColourDepth::Bilevel) {
        pixels = ToBilevel(image, parameters.dithering);
        raster.space = PageRaster::Space::Grey;
        raster.bitsPerComponent = 1;
    } else if (depth == ColourDepth::Palette16 || depth == ColourDepth::Palette256) {
        pixels = ReduceColours(image, depth == ColourDepth::Palette16 ? 16 : 256, parameters.dithering);
        raster.space = PageRaster::Space::Indexed;
    } else if (depth == ColourDepth::Automatic && IsGrey(image)) {
        pixels = Opaque(image).convertToFormat(QImage::Format_Grayscale8);
        raster.space = PageRaster::Space::Grey;
    } else if (std::optional<QImage> exact;
               depth == ColourDepth::Automatic && (exact = ExactPalette(image, 256)).has_value()) {
        // An exact palette is tried only in Automatic mode and only after the grey test; when
        // ExactPalette yields no value, the picture falls through to RGB.
        pixels = *exact;
        raster.space = PageRaster::Space::Indexed;
    } else {
        pixels = Opaque(image).convertToFormat(QImage::Format_RGB888);
        raster.space = PageRaster::Space::Rgb;
    }
    raster.width = pixels.width();
    raster.height = pixels.height();
    if (raster.space == PageRaster::Space::Indexed) {
        const QList<QRgb> table = pixels.colorTable();
        raster.palette.assign(table.begin(), table.end());
    }
    // Bytes per row are one bit per pixel rounded up for bilevel, three per pixel for RGB and one
    // otherwise; for example, a 10-pixel row takes 2 bytes in bilevel and 30 in RGB.
    const size_t rowBytes = raster.bitsPerComponent == 1           ? size_t(raster.width + 7) / 8
                            : raster.space == PageRaster::Space::Rgb ? size_t(raster.width) * 3
                                                                     : size_t(raster.width);
    raster.rows.resize(rowBytes * size_t(raster.height));
    for (int y = 0; y < raster.height; ++y) {
        const uchar *line = pixels.constScanLine(y);
        // Only rowBytes of each scanline are copied, which drops the padding that QImage keeps at
        // the end of its lines.
        std::uint8_t *out = raster.rows.data() + rowBytes * size_t(y);
        // ToBilevel's Format_Mono holds black as 0, which is what DeviceGray means by 0 too.
        std::copy(line, line + rowBytes, out);
    }
    // A resolution that is zero, negative, NaN or infinite falls back to 96 dpi.
    const double dpiX = resolution.dpiX > 0 && std::isfinite(resolution.dpiX) ? resolution.dpiX : 96;
    const double dpiY = resolution.dpiY > 0 && std::isfinite(resolution.dpiY) ? resolution.dpiY : 96;
    // A point is 1/72 inch, so 960 pixels at 96 dpi make a page 720 points wide.
    raster.pageWidth = raster.width * 72.0 / dpiX;
    raster.pageHeight = raster.height * 72.0 / dpiY;
    return raster;
}

std::string ColourSpaceOperand(const PageRaster &raster)
{
    switch (raster.space) {
    case PageRaster::Space::Grey:
        return "/DeviceGray";
    case PageRaster::Space::Rgb:
        return "/DeviceRGB";
    case PageRaster::Space::Indexed:
        break;
    }
    // The hival operand is the highest index, which is the palette size minus one. It is clamped
    // so that an empty palette gives 0, matching the single black entry written below.
    std::string text = "[/Indexed /DeviceRGB " + std::to_string(std::max<size_t>(raster.palette.size(), 1) - 1) + " <";
    char hex[8];
    for (QRgb colour : raster.palette) {
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", qRed(colour), qGreen(colour), qBlue(colour));
        text += hex;
    }
    if (raster.palette.empty())
        text += "000000";
    return text + ">]";
}

std::string PointsText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string result = text;
    // Trailing zeros are trimmed, then a bare point, so 12.500 prints as 12.5 and 72.000 as 72.
    while (!result.empty() && result.back() == '0')
        result.pop_back();
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    return result;
}

} // namespace corvane
