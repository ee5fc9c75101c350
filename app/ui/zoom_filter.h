#pragma once

#include <QImage>
#include <QSize>

#include <optional>
#include <span>
#include <string_view>

namespace corvane {

// The filters of the View menu's "Filter" entries, in the menu's order. A filter smooths the
// picture when the view shows it magnified or reduced, and resizes raster pictures to the size
// the options ask for.
enum class ZoomFilter {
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
std::span<const std::string_view> ZoomFilterNames();
std::string_view ZoomFilterName(ZoomFilter filter);

// The filter with this exact caption, or nothing (a translated caption finds nothing; the
// caller then keeps None).
std::optional<ZoomFilter> ZoomFilterByName(std::string_view name);

// Whether the filter copies pixels without weighing neighbours.
bool IsPointFilter(ZoomFilter filter);

// The picture resized to `size` with the filter. Every resize of the window goes through here,
// so the kernels can change in one place: for now the weighted filters share Qt's smooth
// scaling and the point filters its plain one.
QImage ZoomFilterScaled(const QImage &image, QSize size, ZoomFilter filter);

} // namespace corvane
