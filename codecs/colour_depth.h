#pragma once

// Turning a picture into the colour depth a writer asks for: exact palettes for pictures with
// few colours (a drawing usually has a handful), a median-cut palette with optional
// Floyd-Steinberg dithering for the rest, and black and white by threshold.

#include "codecs/write_parameters.h"

#include <QImage>

#include <optional>

namespace corvane {

// The picture as Format_Indexed8 with a colour table of its own colours, in order of first
// appearance, when it has at most `maxColours` of them; nothing otherwise. Transparency is
// dropped; the caller keeps alpha formats apart. A large picture is looked through on up to
// `threads` threads, with the same result.
std::optional<QImage> ExactPalette(const QImage &image, int maxColours, int threads = 1);

// The picture in at most `maxColours` colours (2 to 256) as Format_Indexed8: its own colours
// when it has few enough, otherwise a median-cut palette, with the error spread by `dithering`.
QImage ReduceColours(const QImage &image, int maxColours, Dithering dithering);

// Black and white as Format_Mono (index 0 black, 1 white): a pixel whose grey level is below
// the middle is black; with Floyd-Steinberg the error is spread instead.
QImage ToBilevel(const QImage &image, Dithering dithering);

// Whether every pixel is a shade of grey.
bool IsGrey(const QImage &image);

// The picture converted to `depth`: Automatic leaves it as it is (alpha dropped onto white
// when `keepAlpha` is KeepAlpha::No), Bilevel gives Format_Mono, Palette16 and Palette256
// Format_Indexed8 with at most 16 and 256 colours, TrueColour Format_RGB888. The resolution
// (dots per metre) is kept.
enum class KeepAlpha { No, Yes };
QImage ConvertToDepth(const QImage &image, ColourDepth depth, Dithering dithering, KeepAlpha keepAlpha = KeepAlpha::No);

// The picture without transparency: pixels are laid over white, as a page shows them.
QImage Opaque(const QImage &image);

} // namespace corvane
