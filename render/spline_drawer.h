#pragma once

#include "render/draw_context.h"

namespace corvane {

// Draws the SPLINE list as chains of straight segments through points on each curve: the
// rational B-spline of the control points where the record has knots, a Catmull-Rom curve
// through the fit points where it has none. "SplineSegment" points per knot or per span.
void DrawSplines(DrawContext &ctx);

// The curve points of a spline in block coordinates, for one instance; `stop` is set when the
// knots reach past the control points, after which the control polygon stands for the curve
// and no further instance is drawn.
struct SplinePath {
    std::vector<std::pair<double, double>> points;
    bool stop = false;
};
SplinePath SplinePoints(const Spline &spline, int segments);

} // namespace corvane
