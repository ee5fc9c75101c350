/*
 * Rounds a device coordinate halves away from zero, gives 0 for NaN, and clamps it to DeviceLimit.
 */
#include "render/view_transform.h"

#include <cmath>
#include <algorithm>

namespace corvane {

int DeviceRound(double w)
{
    if (std::isnan(w))
        return 0;
    // For example, -2.5 becomes trunc(-3.0) = -3, and 2.4 becomes trunc(2.9) = 2.
    const double rounded = std::trunc(w + (w > 0 ? 0.5 : w < 0 ? -0.5 : 0.0));
    return static_cast<int>(std::clamp(rounded, -DeviceLimit, DeviceLimit));
}

} // namespace corvane
