#pragma once

// Small picture helpers that the readers and writers of the simple raster formats share.

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace corvane {

// The picture as Format_ARGB32 with one alpha value per pixel, row after row.
QImage WithAlpha(const QImage &colour, std::span<const std::uint8_t> alpha);

// Records the resolution in the picture too, where QImage keeps it.
void SetResolution(QImage &image, const ImageResolution &resolution);

// With the automatic colour depth, a picture of at most 256 colours as an exact palette (a
// drawing usually has a handful), so that it is stored in its smallest lossless form; any other
// picture, or any other depth, as it is.
QImage PaletteIfExact(const QImage &image, ColourDepth depth);

// Whether a palette picture (Mono or Indexed8) shows nothing but black and white.
bool IsBlackAndWhite(const QImage &image);

// The message for a picture that cannot be allocated.
std::string NoMemoryFor(long long width, long long height);

} // namespace corvane
