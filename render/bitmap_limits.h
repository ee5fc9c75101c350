#pragma once

#include <optional>
#include <string>

namespace corvane {

// The largest bitmap a render or an image operation makes: 32767 pixels a side, as the
// common raster formats and most viewers accept, and 400 million pixels (1.2 GB at 24 bits).
inline constexpr long long MaxBitmapSide = 32767;
inline constexpr long long MaxBitmapPixels = 400'000'000;

// A sentence for the user when a bitmap of this size is refused, nothing when it is allowed.
std::optional<std::string> CheckBitmapSize(long long width, long long height);

} // namespace corvane
