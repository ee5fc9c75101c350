#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

// The reach of a record's ink that nobody measured.
inline constexpr float NoInk = std::numeric_limits<float>::quiet_NaN();

// An axis-aligned box grown one coordinate at a time. An empty box has its minima at the largest
// double and its maxima at its negative, so that growing by any value makes that axis valid;
// the two axes are grown independently, as DXF gives X and Y in separate groups.
struct Box {
    static constexpr double Huge = std::numeric_limits<double>::max();

    double minX = Huge;
    double minY = Huge;
    double maxX = -Huge;
    double maxY = -Huge;

    void Reset() { *this = Box(); }
    void GrowX(double x)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    void GrowY(double y)
    {
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void Grow(double x, double y)
    {
        GrowX(x);
        GrowY(y);
    }
    // Minimum of minima and maximum of maxima; an empty box changes nothing.
    void Merge(const Box &other)
    {
        minX = std::min(minX, other.minX);
        minY = std::min(minY, other.minY);
        maxX = std::max(maxX, other.maxX);
        maxY = std::max(maxY, other.maxY);
    }
    // True when no value still holds its initial value.
    bool IsComplete() const { return minX != Huge && minY != Huge && maxX != -Huge && maxY != -Huge; }
    bool IsEmpty() const { return minX == Huge && minY == Huge && maxX == -Huge && maxY == -Huge; }
};

// The vertical reach of `box` in floats rounded outwards, or NoInk for an incomplete box.
inline void StoreInkReach(const Box &box, float &low, float &high)
{
    if (!box.IsComplete()) {
        low = high = NoInk;
        return;
    }
    low = static_cast<float>(box.minY);
    high = static_cast<float>(box.maxY);
    if (low > box.minY)
        low = std::nextafter(low, -std::numeric_limits<float>::infinity());
    if (high < box.maxY)
        high = std::nextafter(high, std::numeric_limits<float>::infinity());
}

} // namespace corvane
