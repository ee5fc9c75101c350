#pragma once

#include "imaging/resample.h"

#include <QImage>
#include <QSize>

namespace corvane {

// The filters of the View menu's "Filter" entries are the resampler's kernels, in the menu's
// order; a filter smooths the picture when the view shows it magnified or reduced.
using ZoomFilter = ResampleFilter;

inline std::span<const std::string_view> ZoomFilterNames() { return ResampleFilterNames(); }
inline std::string_view ZoomFilterName(ZoomFilter filter) { return ResampleFilterName(filter); }
inline std::optional<ZoomFilter> ZoomFilterByName(std::string_view name) { return ResampleFilterByName(name); }

// Whether the filter copies pixels without weighing neighbours.
inline bool IsPointFilter(ZoomFilter filter) { return filter == ZoomFilter::None || filter == ZoomFilter::Nearest; }

// The picture resized to `size` with the filter.
inline QImage ZoomFilterScaled(const QImage &image, QSize size, ZoomFilter filter)
{
    if (image.isNull() || size.isEmpty())
        return {};
    return image.size() == size ? image : ResampleImage(image, size, filter);
}

} // namespace corvane
