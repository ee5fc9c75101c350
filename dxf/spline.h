#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

#include <span>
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
// The arrays hold what the file gave, never more than its declared counts (72, 73, 74).
struct Spline : EntityCommon {
    int32_t splineFlags = 0; // 70
    int32_t degree = 0;      // 71
    std::vector<float> knots;              // 72 count, 40 values
    std::vector<MyPoint1> controlPoints;   // 73 count, 10, 20, 41
    std::vector<MyPoint1> fitPoints;       // 74 count, 11, 21
};

void ParseSpline(ParseContext &ctx);
void PlaceForInsert(Spline &spline, const InsertPlacement &placement, ParseState &ps);

// The highest degree SampleBSpline evaluates; CAD writers stay far below it.
inline constexpr int MaxSampledDegree = 16;

// Points along the B-spline of `degree` over `knots` with weighted control points: `perSpan`
// points from the start of every knot span of non-zero length, then the curve's end point
// (weights make it rational; a weight that is not positive counts as 1). Empty when the knots
// and control points do not make a spline of that degree: the knot count is not the control
// point count + degree + 1, the knots decrease, or the curve has no span.
std::vector<MyPoint1> SampleBSpline(int degree, std::span<const double> knots, std::span<const MyPoint1> controlPoints,
                                    int perSpan);

} // namespace corvane
