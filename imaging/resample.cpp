#include "imaging/resample.h"

#include "render/bitmap_limits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace corvane {

namespace {

// ----------------------------------------------------------------------------------------------
// The kernels, as functions of the distance t from the target pixel's centre in source pixels.
// ----------------------------------------------------------------------------------------------

double Tent(double t)
{
    t = std::abs(t);
    return t < 1 ? 1 - t : 0;
}

// The cubic Hermite step mirrored about 0: smooth like a cubic, as narrow as the tent.
double Hermite(double t)
{
    t = std::abs(t);
    return t < 1 ? (2 * t - 3) * t * t + 1 : 0;
}

// A quadratic B-spline: three parabolas joined with matching slopes.
double Bell(double t)
{
    t = std::abs(t);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5)
        return 0.5 * (t - 1.5) * (t - 1.5);
    return 0;
}

// The cubic B-spline: the smoothest of the cubics, and never negative, so it blurs a little
// even at the original size.
double BSpline(double t)
{
    t = std::abs(t);
    if (t < 1)
        return (0.5 * t - 1) * t * t + 2.0 / 3.0;
    if (t < 2) {
        const double u = 2 - t;
        return u * u * u / 6;
    }
    return 0;
}

// The two-parameter family of cubics of Mitchell and Netravali; B = C = 1/3 is the pair they
// recommend as the best compromise between blur and ringing.
double MitchellNetravali(double t, double b, double c)
{
    t = std::abs(t);
    if (t < 1)
        return ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6;
    if (t < 2)
        return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6;
    return 0;
}

double Mitchell(double t) { return MitchellNetravali(t, 1.0 / 3.0, 1.0 / 3.0); }

// Keys' interpolating cubic with a = -0.5 (B = 0, C = 0.5 above): it passes through every
// source sample and reproduces straight ramps exactly.
double Bicubic(double t) { return MitchellNetravali(t, 0, 0.5); }

double Sinc(double x)
{
    if (x == 0)
        return 1;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double Lanczos3(double t)
{
    t = std::abs(t);
    return t < 3 ? Sinc(t) * Sinc(t / 3) : 0;
}

// How a kernel behaves when shrinking: the smoothing kernels stretch by the reduction so that
// every source pixel contributes; the interpolating ones keep their width.
enum class Reach { Interpolate, Smooth };

// The point filters copy one pixel and need no weights.
enum class Point { No, UnderCentre, TopLeft };

struct Kernel {
    std::string_view name;
    double (*weight)(double);
    double radius;
    Reach reach;
    Point point;
};

// One row per ResampleFilter, in its order.
constexpr std::array<Kernel, 12> Kernels = {{
    {"Bell", Bell, 1.5, Reach::Smooth, Point::No},
    {"Bicubic", Bicubic, 2, Reach::Interpolate, Point::No},
    {"Bilinear", Tent, 1, Reach::Interpolate, Point::No},
    {"BSpline", BSpline, 2, Reach::Smooth, Point::No},
    {"FastLinear", Tent, 1, Reach::Interpolate, Point::No},
    {"Hermite", Hermite, 1, Reach::Smooth, Point::No},
    {"Lanczos3", Lanczos3, 3, Reach::Smooth, Point::No},
    {"Linear", Tent, 1, Reach::Smooth, Point::No},
    {"Mitchell", Mitchell, 2, Reach::Smooth, Point::No},
    {"Nearest", nullptr, 0.5, Reach::Interpolate, Point::UnderCentre},
    {"None", nullptr, 0.5, Reach::Interpolate, Point::TopLeft},
    {"Triangle", Tent, 1, Reach::Smooth, Point::No},
}};

constexpr std::array<std::string_view, 12> Names = [] {
    std::array<std::string_view, 12> names{};
    for (std::size_t i = 0; i < Kernels.size(); ++i)
        names[i] = Kernels[i].name;
    return names;
}();

const Kernel &KernelOf(ResampleFilter filter) { return Kernels[static_cast<std::size_t>(filter)]; }

// ----------------------------------------------------------------------------------------------
// Weights along one axis.
// ----------------------------------------------------------------------------------------------

// For each target index, the run of source indexes it reads and their weights. Every run has
// at most `span` entries; weights[t * span + k] belongs to source index first[t] + k.
struct AxisWeights {
    int span = 1;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
};

AxisWeights OnePixelEach(int targetSize, auto &&sourceIndex)
{
    AxisWeights axis;
    axis.first.resize(targetSize);
    axis.count.assign(targetSize, 1);
    axis.weights.assign(targetSize, 1.0f);
    for (int t = 0; t < targetSize; ++t)
        axis.first[t] = sourceIndex(static_cast<long long>(t));
    return axis;
}

AxisWeights WeighAxis(int sourceSize, int targetSize, const Kernel &kernel)
{
    const long long s = sourceSize;
    const long long d = targetSize;
    // The same size needs no resampling along this axis, even for the kernels that would blur.
    if (sourceSize == targetSize)
        return OnePixelEach(targetSize, [](long long t) { return static_cast<int>(t); });
    // Integer arithmetic, so that a pixel exactly on a boundary always goes the same way.
    if (kernel.point == Point::TopLeft)
        return OnePixelEach(targetSize, [&](long long t) { return static_cast<int>(t * s / d); });
    if (kernel.point == Point::UnderCentre)
        return OnePixelEach(targetSize, [&](long long t) { return static_cast<int>((2 * t + 1) * s / (2 * d)); });

    const double scale = static_cast<double>(s) / d; // source pixels per target pixel
    const double stretch = kernel.reach == Reach::Smooth ? std::max(1.0, scale) : 1.0;
    const double support = kernel.radius * stretch;

    AxisWeights axis;
    axis.span = static_cast<int>(std::ceil(2 * support)) + 2;
    axis.first.resize(targetSize);
    axis.count.resize(targetSize);
    axis.weights.assign(static_cast<std::size_t>(targetSize) * axis.span, 0.0f);
    std::vector<double> run(axis.span);
    for (int t = 0; t < targetSize; ++t) {
        // Pixel j covers [j, j + 1) of the source axis; its centre is j + 0.5.
        const double centre = (t + 0.5) * scale;
        const int low = static_cast<int>(std::floor(centre - support - 0.5));
        const int high = static_cast<int>(std::ceil(centre + support - 0.5));
        const int first = std::clamp(low, 0, sourceSize - 1);
        const int last = std::clamp(high, 0, sourceSize - 1);
        std::fill(run.begin(), run.end(), 0.0);
        double total = 0;
        for (int j = low; j <= high; ++j) {
            const double w = kernel.weight((j + 0.5 - centre) / stretch);
            // Beyond an edge the edge pixel repeats.
            run[std::clamp(j, 0, sourceSize - 1) - first] += w;
            total += w;
        }
        axis.first[t] = first;
        axis.count[t] = last - first + 1;
        float *weights = &axis.weights[static_cast<std::size_t>(t) * axis.span];
        if (total == 0) {
            // Cannot happen for the kernels above, whose weights near the centre are positive;
            // the nearest pixel is the safe answer if it ever did.
            axis.first[t] = std::clamp(static_cast<int>(centre), 0, sourceSize - 1);
            axis.count[t] = 1;
            weights[0] = 1;
            continue;
        }
        for (int k = 0; k < axis.count[t]; ++k)
            weights[k] = static_cast<float>(run[k] / total);
    }
    return axis;
}

std::uint8_t ToSample(float value)
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5f), 0.0f, 255.0f));
}

} // namespace

std::span<const std::string_view> ResampleFilterNames() { return Names; }

std::string_view ResampleFilterName(ResampleFilter filter) { return KernelOf(filter).name; }

std::optional<ResampleFilter> ResampleFilterByName(std::string_view name)
{
    for (std::size_t i = 0; i < Kernels.size(); ++i) {
        if (Kernels[i].name == name)
            return static_cast<ResampleFilter>(i);
    }
    return std::nullopt;
}

void Resample(ConstPixelBuffer source, PixelBuffer target, ResampleFilter filter, AlphaLayout alpha)
{
    const Kernel &kernel = KernelOf(filter);
    const int channels = source.channels;
    const AxisWeights across = WeighAxis(source.width, target.width, kernel);
    const AxisWeights down = WeighAxis(source.height, target.height, kernel);

    // One source pixel per target pixel along both axes (the point filters, or no change of
    // size): a copy, without weights.
    if (across.span == 1 && down.span == 1) {
        for (int y = 0; y < target.height; ++y) {
            const std::uint8_t *in = source.pixels + down.first[y] * source.stride;
            std::uint8_t *out = target.pixels + y * target.stride;
            for (int x = 0; x < target.width; ++x, out += channels)
                std::memcpy(out, in + static_cast<std::ptrdiff_t>(across.first[x]) * channels, channels);
        }
        return;
    }

    // Rows resampled across, kept in a ring: each target row reads a run of source rows that
    // starts no earlier than the previous one's, so a ring as long as the longest run holds
    // every row still needed and each source row is resampled across once.
    const std::size_t rowLength = static_cast<std::size_t>(target.width) * channels;
    const int ringSize = down.span;
    std::vector<float> ring(rowLength * ringSize);
    std::vector<int> ringRow(ringSize, -1);

    auto acrossRow = [&](int y) -> const float * {
        float *row = &ring[static_cast<std::size_t>(y % ringSize) * rowLength];
        if (ringRow[y % ringSize] == y)
            return row;
        ringRow[y % ringSize] = y;
        const std::uint8_t *in = source.pixels + y * source.stride;
        for (int x = 0; x < target.width; ++x) {
            const float *weights = &across.weights[static_cast<std::size_t>(x) * across.span];
            const std::uint8_t *pixel = in + static_cast<std::ptrdiff_t>(across.first[x]) * channels;
            float *out = row + static_cast<std::size_t>(x) * channels;
            for (int c = 0; c < channels; ++c)
                out[c] = 0;
            for (int k = 0; k < across.count[x]; ++k, pixel += channels) {
                for (int c = 0; c < channels; ++c)
                    out[c] += weights[k] * pixel[c];
            }
        }
        return row;
    };

    std::vector<float> sum(rowLength);
    for (int y = 0; y < target.height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float *weights = &down.weights[static_cast<std::size_t>(y) * down.span];
        for (int k = 0; k < down.count[y]; ++k) {
            const float *row = acrossRow(down.first[y] + k);
            const float w = weights[k];
            for (std::size_t i = 0; i < rowLength; ++i)
                sum[i] += w * row[i];
        }
        std::uint8_t *out = target.pixels + y * target.stride;
        for (std::size_t i = 0; i < rowLength; ++i)
            out[i] = ToSample(sum[i]);
        if (alpha == AlphaLayout::PremultipliedLast) {
            for (int x = 0; x < target.width; ++x) {
                std::uint8_t *pixel = out + static_cast<std::ptrdiff_t>(x) * channels;
                for (int c = 0; c + 1 < channels; ++c)
                    pixel[c] = std::min(pixel[c], pixel[channels - 1]);
            }
        }
    }
}

namespace {

bool IsGreyPalette(const QList<QRgb> &table)
{
    return std::all_of(table.begin(), table.end(),
                       [](QRgb c) { return qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
}

bool HasTransparentEntry(const QList<QRgb> &table)
{
    return std::any_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) != 255; });
}

QImage ResampleAs(const QImage &image, QImage::Format format, QSize size, ResampleFilter filter,
                  AlphaLayout alpha = AlphaLayout::NoAlpha)
{
    const QImage source = image.format() == format ? image : image.convertToFormat(format);
    QImage target(size, format);
    if (source.isNull() || target.isNull())
        return {};
    const int channels = source.depth() / 8;
    Resample({source.constBits(), source.width(), source.height(), channels, source.bytesPerLine()},
             {target.bits(), target.width(), target.height(), channels, target.bytesPerLine()}, filter, alpha);
    if (format == QImage::Format_Indexed8)
        target.setColorTable(source.colorTable());
    target.setDotsPerMeterX(image.dotsPerMeterX());
    target.setDotsPerMeterY(image.dotsPerMeterY());
    return target;
}

} // namespace

QImage ResampleImage(const QImage &image, QSize size, ResampleFilter filter)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const bool point = KernelOf(filter).point != Point::No;
    const bool palette = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                         image.format() == QImage::Format_MonoLSB;
    if (palette && point) {
        // Indexes are copied, never mixed, so the palette and the depth stay.
        QImage result = ResampleAs(image, QImage::Format_Indexed8, size, filter);
        return image.depth() == 1 ? result.convertToFormat(image.format(), image.colorTable()) : result;
    }
    if (palette && IsGreyPalette(image.colorTable()))
        return ResampleAs(image, QImage::Format_Grayscale8, size, filter);
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        return ResampleAs(image, QImage::Format_Grayscale8, size, filter);
    if (image.hasAlphaChannel() || (palette && HasTransparentEntry(image.colorTable()))) {
        // Byte order R, G, B, A on every machine, so alpha is the last sample.
        QImage result =
            ResampleAs(image, QImage::Format_RGBA8888_Premultiplied, size, filter, AlphaLayout::PremultipliedLast);
        return result.convertToFormat(QImage::Format_ARGB32);
    }
    return ResampleAs(image, QImage::Format_RGB888, size, filter);
}

QSize SizeForSizeMode(const SizeModeValues &values, QSize pictureSize)
{
    if (values.mode == 5 || pictureSize.isEmpty())
        return pictureSize;
    // The view window of a raster picture is (0, 0) to its width and height, without margins.
    const double spanX = pictureSize.width();
    const double spanY = pictureSize.height();
    int width = std::max(values.width, 1);
    int height = std::max(values.height, 1);
    double scaleX = 1;
    double scaleY = 1;
    switch (values.mode) {
    case 1: // fit the width
        scaleX = scaleY = width / spanX;
        break;
    case 2: // fit the height
        scaleX = scaleY = height / spanY;
        break;
    case 4: // stretch to width and height
        scaleX = width / spanX;
        scaleY = height / spanY;
        break;
    default: { // 0: the program window, 3: fit inside width and height
        if (values.mode != 3 && values.windowSize) {
            width = std::max(values.windowSize->width(), 1);
            height = std::max(values.windowSize->height(), 1);
        }
        // Single precision, as a drawing's bitmap is sized, so both give the same pixels.
        const float py = static_cast<float>(spanY / height);
        const float px = static_cast<float>(spanX / width);
        scaleX = scaleY = 1.0 / std::max(py, px);
        break;
    }
    }
    // Halves round away from zero, as every device size does; a picture keeps at least a pixel.
    auto pixels = [](double extent) {
        return static_cast<int>(std::clamp<double>(std::round(extent), 1, std::numeric_limits<int>::max()));
    };
    return {pixels(spanX * scaleX), pixels(spanY * scaleY)};
}

SizedImage ResizeToSizeMode(const QImage &image, const SizeModeValues &values, ResampleFilter filter)
{
    const QSize size = SizeForSizeMode(values, image.size());
    if (size == image.size())
        return {image, std::nullopt};
    if (auto error = CheckBitmapSize(size.width(), size.height()))
        return {image, std::move(error)};
    return {ResampleImage(image, size, filter), std::nullopt};
}

} // namespace corvane
