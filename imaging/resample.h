#pragma once

// Resizing pictures: one separable resampler whose kernels are the entries of the "Zoom filter"
// menu, and the resize of a raster picture to the size mode of the options.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <QImage>
#include <QSize>

namespace corvane {

// The zoom filters, in the order of the "Zoom filter" menu.
//
// Two families share the resampler. The interpolating kernels (Nearest, Bilinear, FastLinear,
// Bicubic) look at the source pixels around each target pixel's centre whatever the scale, so
// shrinking by a large factor skips pixels. The smoothing kernels (Bell, BSpline, Hermite,
// Lanczos3, Linear, Mitchell, Triangle) widen with the reduction when shrinking, so every
// source pixel counts and fine patterns average out instead of aliasing. Enlarging, both
// families interpolate.
//
// Two pairs are the same kernel under two names: Linear is Triangle (the tent widened when
// shrinking), and FastLinear is Bilinear (the tent on the two nearest pixels).
//
// None and Nearest both copy one source pixel to each target pixel. Nearest takes the pixel
// under the target pixel's centre; None takes the pixel at the target pixel's top left corner,
// source = floor(target * source size / target size), as a plain stretch copy does, so the first
// row and column always survive. They give the same picture when enlarging by a whole factor
// and differ when shrinking: halving keeps the even rows and columns with None, the odd ones
// with Nearest.
enum class ResampleFilter {
    Bell,
    Bicubic,
    Bilinear,
    BSpline,
    FastLinear,
    Hermite,
    Lanczos3,
    Linear,
    Mitchell,
    Nearest,
    None,
    Triangle,
};

// The menu captions, which are also the values of the "Zoom filter" setting.
std::span<const std::string_view> ResampleFilterNames();
std::string_view ResampleFilterName(ResampleFilter filter);

// The filter with this exact caption, or nothing. A translated caption finds nothing, and the
// caller then keeps None.
std::optional<ResampleFilter> ResampleFilterByName(std::string_view name);

// Eight-bit samples, `channels` interleaved per pixel, rows `stride` bytes apart.
struct PixelBuffer {
    std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 1;
    std::ptrdiff_t stride = 0;
};

struct ConstPixelBuffer {
    const std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 1;
    std::ptrdiff_t stride = 0;
};

// How the samples of a buffer relate to each other. Premultiplied colour channels may never
// exceed the alpha in the last channel, which the smoothing kernels' overshoot could otherwise
// produce.
enum class AlphaLayout { NoAlpha, PremultipliedLast };

// Resamples `source` into `target`, which has the same channel count and its own size. Both
// sizes must be at least one pixel. The pixel outside an edge repeats the edge pixel, and the
// weights of every target pixel add up to one, so a flat picture stays flat.
void Resample(ConstPixelBuffer source, PixelBuffer target, ResampleFilter filter,
              AlphaLayout alpha = AlphaLayout::NoAlpha);

// Resamples a picture to `size`. Grey stays Grayscale8 and opaque colour becomes RGB888; a
// picture with alpha stays ARGB32 (filtered premultiplied, so transparent pixels do not bleed
// their colour). Palette pictures keep their palette and format under None and Nearest, and
// become grey or RGB888 under the other filters, which make new colours. A null picture or an
// empty size gives a null picture.
QImage ResampleImage(const QImage &image, QSize size, ResampleFilter filter);

// The values of the options that decide the size of a raster picture: the size mode (0 the
// program window, 1 the width, 2 the height, 3 fit inside width and height, 4 stretch to width
// and height, 5 the picture's own size), the "Width" and "Height" values, and the client size
// of the view, which mode 0 uses when there is a window.
struct SizeModeValues {
    int mode = 0;
    int width = 800;
    int height = 600;
    std::optional<QSize> windowSize;
};

// The size a raster picture of `pictureSize` is resampled to: the picture is scaled like a
// drawing whose view window is (0, 0) to its width and height, by the same rules and the same
// rounding as a drawing's bitmap. Mode 5, and a picture without pixels, keep the picture's size.
QSize SizeForSizeMode(const SizeModeValues &values, QSize pictureSize);

// The picture resized to SizeForSizeMode with `filter`, or the picture itself when the size
// does not change; `error` is set, and the picture returned untouched, when the new size would
// pass the bitmap limits.
struct SizedImage {
    QImage image;
    std::optional<std::string> error;
};
SizedImage ResizeToSizeMode(const QImage &image, const SizeModeValues &values, ResampleFilter filter);

} // namespace corvane
