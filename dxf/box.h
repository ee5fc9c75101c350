#pragma once

#include <algorithm>
#include <limits>

namespace corvane {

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

} // namespace corvane
