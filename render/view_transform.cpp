#include "render/view_transform.h"

#include <cmath>
#include <limits>

namespace corvane {

int DeviceRound(double w)
{
    constexpr double Limit = std::numeric_limits<int>::max();
    if (std::isnan(w))
        return 0;
    const double rounded = std::trunc(w + (w > 0 ? 0.5 : w < 0 ? -0.5 : 0.0));
    if (rounded >= Limit)
        return std::numeric_limits<int>::max();
    if (rounded <= -Limit)
        return -std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

} // namespace corvane
