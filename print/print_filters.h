#pragma once

#include "common/rgb.h"

#include <QImage>
#include <QSize>

namespace corvane {

// How a raster picture is scaled down to the printer's pixels.
enum class PrintFilter {
    None,                // nearest pixel ("FastPrint")
    Smooth,              // averaging
    ProjectBlackOnWhite, // each printed pixel takes the darkest of the pixels it covers
    ProjectWhiteOnBlack, // and here the lightest
};

// The colour that covers most of a picture, and its share in percent.
struct DominantColour {
    Rgb colour;
    double percent = 0;
};
DominantColour FindDominantColour(const QImage &picture);

// The filter for a picture: none with "FastPrint"; otherwise smooth, except for a picture that is
// more than 80 % white or black (a scanned page, a plan): there the projection keeps thin lines
// that averaging would fade to grey.
enum class FastPrint { Off, On };
PrintFilter ChoosePrintFilter(const QImage &picture, FastPrint fastPrint);

// The picture with every channel v turned into 255 (v / 255)^(1 / gamma); gamma 1, or a gamma of
// 0 or less, leaves it as it is. The result is 24-bit.
QImage ApplyGamma(const QImage &picture, double gamma);

// The picture scaled to `size` with the filter. The filter decides how pixels are merged when
// the picture shrinks; a picture that grows is scaled smoothly except with the None filter.
QImage ResampleForPrint(const QImage &picture, QSize size, PrintFilter filter);

} // namespace corvane
