#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

#include <vector>

namespace corvane {

// One spline point: a control point with its weight, or a fit point (weight unused).
struct MyPoint1 {
    double x = 0;
    double y = 0;
    double weight = 1;
    friend bool operator==(const MyPoint1 &, const MyPoint1 &) = default;
};

// One SPLINE: degree, flags, knots (single precision), weighted control points and fit points.
struct Spline : EntityCommon {
    int32_t splineFlags = 0; // 70
    int32_t degree = 0;      // 71
    std::vector<float> knots;              // 72 count, 40 values
    std::vector<MyPoint1> controlPoints;   // 73 count, 10, 20, 41
    std::vector<MyPoint1> fitPoints;       // 74 count, 11, 21
};

void ParseSpline(ParseContext &ctx);
void PlaceForInsert(Spline &spline, const InsertPlacement &placement, DrawingDatabase &db);

} // namespace corvane
