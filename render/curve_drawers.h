#pragma once

#include "render/draw_context.h"
#include "render/entity_entry.h"

#include <span>

namespace corvane {

// The drawers of the kinds whose outlines bend: each draws every record of its list, once when
// it lies outside blocks and once for every insert of its block otherwise. Curves are chains of
// Bezier pieces of at most 90 degrees (arc_bezier.h); only a circle outside blocks is left to the
// canvas's own ellipse, since no insert can squeeze it.
void DrawCircles(DrawContext &ctx);  // circle_drawer.cpp
void DrawArcs(DrawContext &ctx);     // circle_drawer.cpp
void DrawPoints(DrawContext &ctx);   // point_drawer.cpp
void DrawLwpolylines(DrawContext &ctx); // polyline_drawer.cpp
void DrawPolylines(DrawContext &ctx);   // polyline_drawer.cpp
void DrawEllipses(DrawContext &ctx); // ellipse_drawer.cpp

// The size of a point symbol in device units from $PDSIZE: 0 is 5 % of the smaller side of the
// view window halved, a positive size is in drawing units, a negative one a percentage of that
// side, halved again.
double PointSymbolSize(const ViewTransform &view, double pointSize);

// Draws the symbols $PDMODE asks for about the device point (pu, pv) with the current pen: a
// dot, plus, cross or tick (or nothing), then a circle and a square around it. Modes the format
// does not define draw a dot. The symbol turns by `rotation` radians, counter-clockwise; the
// circle has no direction to turn.
void DrawPointSymbols(Canvas &canvas, int pointMode, double pu, double pv, double size, double rotation);

// A vertex chain with bulges (a polyline, a hatch loop): a move to its first vertex, then a
// line or a Bezier arc to each next one, outside blocks or placed by an insert. Positions
// relative to the view window pass through single precision, so a hatch and the polyline
// around it meet on the same pixels. The arcs of a placed chain are built in block coordinates
// and go through the insert, so a mirroring insert mirrors them with everything else.
void AppendVertexChain(const ViewTransform &view, Canvas &canvas, std::span<const MyPoint> vertices);
void AppendPlacedVertexChain(const ViewTransform &view, Canvas &canvas, std::span<const MyPoint> vertices,
                             const InsertPlacement &placement, TurnMemo &turns);

// Sets the current position where a curve starts: a move, then a line of no length to the same
// point. The curve's pieces continue from there.
inline void StartCurveAt(Canvas &canvas, DevicePoint start)
{
    canvas.MoveTo(start);
    canvas.LineTo(start);
}

} // namespace corvane
