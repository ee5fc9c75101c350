#include "dxf/insert.h"

#include "dxf/block.h"

#include <algorithm>
#include <cmath>

namespace corvane {

double RotatePoint(double x, double y, double angle, Axis axis)
{
    // Clamping keeps the sign: a mirrored far point stays on its side of the origin.
    x = std::clamp(x, -1e30, 1e30);
    y = std::clamp(y, -1e30, 1e30);
    const double r = std::sqrt(x * x + y * y);
    double theta = 0;
    if (r != 0) {
        // Rounding can put x / r a hair beyond 1, where acos has no value.
        theta = std::acos(std::clamp(x / r, -1.0, 1.0));
        if (y < 0)
            theta = -theta;
    }
    return axis == Axis::X ? r * std::cos(theta + angle) : r * std::sin(theta + angle);
}

void InsertTransform(const InsertPlacement &p, double x, double y, double &outX, double &outY)
{
    const double sx = x * p.scaleX;
    const double sy = y * p.scaleY;
    outX = RotatePoint(sx, sy, p.rotation, Axis::X) + p.insertX;
    outY = RotatePoint(sx, sy, p.rotation, Axis::Y) + p.insertY;
}

bool IsBlockInserted(EntityList<Insert> &inserts, std::string_view name, bool drawDimensionBlocks)
{
    if (inserts.IsEmpty())
        return false;
    if (!inserts.HasCursor())
        inserts.Rewind();
    while (!(inserts.Current().insertedBlock == name) && inserts.Next()) {
    }
    return inserts.Current().insertedBlock == name && (drawDimensionBlocks || !IsDimensionBlockName(name));
}

} // namespace corvane
