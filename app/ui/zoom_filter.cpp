#include "app/ui/zoom_filter.h"

#include <array>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 12> kNames = {
    "Bell", "Bicubic", "Bilinear", "BSpline", "FastLinear", "Hermite",
    "Lanczos3", "Linear", "Mitchell", "Nearest", "None", "Triangle",
};

} // namespace

std::span<const std::string_view> ZoomFilterNames() { return kNames; }

std::string_view ZoomFilterName(ZoomFilter filter) { return kNames[static_cast<size_t>(filter)]; }

std::optional<ZoomFilter> ZoomFilterByName(std::string_view name)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<ZoomFilter>(i);
    }
    return std::nullopt;
}

bool IsPointFilter(ZoomFilter filter) { return filter == ZoomFilter::None || filter == ZoomFilter::Nearest; }

QImage ZoomFilterScaled(const QImage &image, QSize size, ZoomFilter filter)
{
    if (image.isNull() || size.isEmpty())
        return {};
    if (image.size() == size)
        return image;
    const Qt::TransformationMode mode = IsPointFilter(filter) ? Qt::FastTransformation : Qt::SmoothTransformation;
    return image.scaled(size, Qt::IgnoreAspectRatio, mode);
}

} // namespace corvane
