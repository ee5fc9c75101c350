/*
 * Checks a requested bitmap size against the side and pixel limits and returns a sentence for the
 * user when either is exceeded, or nothing when the size is allowed.
 */
#include "render/bitmap_limits.h"

namespace corvane {

std::optional<std::string> CheckBitmapSize(long long width, long long height)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > MaxBitmapSide || height > MaxBitmapSide)
        return "The picture would be " + size + " pixels; the largest side allowed is " +
               std::to_string(MaxBitmapSide) + " pixels. Choose a smaller width or height.";
    // Sides are checked first, so this product is at most 32767 squared and cannot overflow; 20000
    // x 20001 gives 400,020,000 and is refused.
    if (width * height > MaxBitmapPixels)
        return "The picture would be " + size + " pixels, more than the " + std::to_string(MaxBitmapPixels / 1000000) +
               " million pixels allowed. Choose a smaller width or height.";
    return std::nullopt;
}

} // namespace corvane
