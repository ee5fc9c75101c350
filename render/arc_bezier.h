#pragma once

#include "dxf/insert.h"
#include "render/view_transform.h"

#include <array>
#include <cstdint>
#include <span>

namespace corvane {

// Every curved piece the drawers put on a canvas (arcs, circles inside blocks, bulged polyline
// segments, ellipses) is a chain of cubic Bezier segments of at most 90 degrees each, built in
// the arc frame: u to the right and v downwards, as on the device, with angles in degrees
// counter-clockwise on the screen, so the point at angle a is (uc + r cos a, vc - r sin a).
// Entities outside blocks use u = x - viewLeft and v = viewTop - y; block entities use u = x and
// v = -y in block coordinates. Since v runs against the drawing's y, counter-clockwise in the
// arc frame is counter-clockwise in the drawing too.

struct ArcPoint {
    double u = 0;
    double v = 0;
    friend bool operator==(const ArcPoint &, const ArcPoint &) = default;
};

// The control points of one curve in drawing order, three per segment, without the start point:
// the curve starts at the canvas's current position, which the drawer sets first. A full circle
// is four quarter pieces and fills the list; nothing longer is ever built.
struct BezierPointList {
    static constexpr int Capacity = 12;
    std::array<ArcPoint, Capacity> points{};
    int32_t lastIndex = -1; // -1 while empty

    int Count() const { return lastIndex + 1; }
};

enum class ArcForm {
    // (d1, d2) start point, (d3, d4) end point, d5 the bulge: the tangent of a quarter of the
    // included angle, positive counter-clockwise. Never 0: a straight segment is a line.
    Bulge,
    // (d1, d2) centre, d3 radius, d4 start angle, d5 end angle, in degrees; equal angles make a
    // full circle.
    Radius,
};

BezierPointList BuildArcBezier(ArcForm form, double d1, double d2, double d3, double d4, double d5);

// Radians as the degrees the builder takes, with full-precision pi.
double RadiansToDegrees(double radians);

// Which way a piece is appended: forward from a0 to a1, or reversed from a1 back to a0 (for
// clockwise arcs, which the builder turns into counter-clockwise ones and walks backwards).
enum class ArcDirection { Forward, Reversed };

// Appends the three control points of the piece of the circle (uc, vc, r) from a0 to a1
// degrees (a1 - a0 at most 90). Used by BuildArcBezier; public so that the handle lengths can
// be checked on their own.
void AppendArcPiece(BezierPointList &list, double a0, double a1, double uc, double vc, double r,
                    ArcDirection direction);

// Device points for one PolyBezierTo. A fixed array held by the caller: mapping a curve never
// touches the heap, and two curves in flight never share storage.
struct DevicePointBuffer {
    std::array<DevicePoint, BezierPointList::Capacity> points{};
};

// Entry i becomes (round((u_i * factorU + offsetU) * Sx + Ox), round((v_i * factorV + offsetV) * Sy + Oy)).
// Lists built in the view-relative frame map with offsets 0 and factors 1. Returns the filled
// part of the buffer.
std::span<const DevicePoint> MapBezierPoints(const ViewTransform &view, const BezierPointList &list, double offsetU,
                                             double offsetV, double factorU, double factorV,
                                             DevicePointBuffer &buffer);

// Maps a list built in block coordinates (u = x, v = -y) through an insert: each point is
// scaled by the factors, turned by -rotation (which in the downward frame is +rotation in the
// drawing) and moved to (baseU, baseV) = (insertX - viewLeft, viewTop - insertY), then through
// the view transform.
std::span<const DevicePoint> MapBezierPointsThroughInsert(const ViewTransform &view, const BezierPointList &list,
                                                          double baseU, double baseV, double factorU, double factorV,
                                                          double rotation, DevicePointBuffer &buffer, TurnMemo &turns);

// Maps a circle of the major radius built about the origin onto an ellipse inside a block and
// then through an insert. Each point is first scaled by (factorU, factorV), turned by `angle` and
// moved to (centreX, centreY); that point is then scaled by the insert factors, turned by
// -insertRotation and moved to (baseU, baseV). The ELLIPSE drawer passes factorV = -axisRatio
// and insertFactorV = -scaleY: the first step lands in block coordinates with y upwards, the
// second returns to the downward frame.
std::span<const DevicePoint> MapEllipsePointsThroughInsert(const ViewTransform &view, const BezierPointList &list,
                                                           double centreX, double centreY, double factorU,
                                                           double factorV, double angle, double baseU, double baseV,
                                                           double insertFactorU, double insertFactorV,
                                                           double insertRotation, DevicePointBuffer &buffer, TurnMemo &turns);

} // namespace corvane
