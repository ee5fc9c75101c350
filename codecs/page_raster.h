#pragma once

// The picture as the page-description writers (PDF, PostScript) embed it: packed rows in one
// colour space, and the page size that shows it at its resolution.

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <QImage>

#include <string>
#include <vector>

namespace corvane {

struct PageRaster {
    enum class Space { Grey, Rgb, Indexed };
    Space space = Space::Rgb;
    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;       // 1 for black and white, 8 otherwise
    std::vector<QRgb> palette;      // Indexed only
    std::vector<std::uint8_t> rows; // top row first, each padded to a whole byte
    double pageWidth = 0;           // points (1/72 inch)
    double pageHeight = 0;
};

// Packs the picture for a page: black and white at one bit ("/col=1"), grey when the picture is
// grey, a palette when it has at most 256 colours or "/col=" asks for 16 or 256, else RGB.
PageRaster MakePageRaster(const QImage &image, const ImageResolution &resolution, const WriteParameters &parameters);

// "[/Indexed /DeviceRGB 3 <000000FFFFFF...>]", "/DeviceGray" or "/DeviceRGB".
std::string ColourSpaceOperand(const PageRaster &raster);

// Prints a number of points with at most three decimals and no exponent.
std::string PointsText(double value);

} // namespace corvane
