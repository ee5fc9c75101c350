#include "render/arc_bezier.h"

#include "dxf/insert.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace corvane {

namespace {

// Angles read from DXF files were turned into radians with pi written to ten decimals, which
// leaves up to about 1e-9 degree of excess in a sweep of a few quarter turns; a sweep that much
// over a quarter turn is a quarter turn, not a quarter turn and a piece too short to see.
constexpr double QuarterTolerance = 1e-8;

// Degrees to radians the way the arc pieces have always been placed: pi to ten decimals, so
// that cos 90 degrees is about -5.1e-12 rather than 0. The product is formed in extended
// precision; the sines and cosines of double precision that follow are rounded to single
// precision anyway, and the extended ones cost several times as much.
double PieceRadians(double degrees)
{
    return static_cast<double>(static_cast<long double>(degrees) * 3.1415926536L * (1.0L / 180.0L));
}

void Append(BezierPointList &list, float u, float v)
{
    ++list.lastIndex;
    list.points[static_cast<size_t>(list.lastIndex)] = {u, v};
}

// The angle of a point of the circle about (uc, vc) in the arc frame, in [0, 360).
double AngleOnCircle(double u, double v, double uc, double vc, double r)
{
    double angle = RadiansToDegrees(std::acos((u - uc) / r));
    // A point below the centre on the screen (larger v) lies on the lower half, at a negative angle.
    if (v > vc)
        angle = -angle;
    if (angle < 0)
        angle += 360;
    return angle;
}

} // namespace

double RadiansToDegrees(double radians)
{
    return radians * 180.0 * (1.0 / std::numbers::pi);
}

void AppendArcPiece(BezierPointList &list, double a0, double a1, double uc, double vc, double r,
                    ArcDirection direction)
{
    // Four pieces fill the list; the builder never asks for a fifth.
    if (list.lastIndex + 3 >= BezierPointList::Capacity)
        return;
    const double d = a1 - a0;
    const double r0 = PieceRadians(a0);
    const double r1 = PieceRadians(a1);
    const float p0u = static_cast<float>(uc + r * std::cos(r0));
    const float p0v = static_cast<float>(vc - r * std::sin(r0));
    const float p3u = static_cast<float>(uc + r * std::cos(r1));
    const float p3v = static_cast<float>(vc - r * std::sin(r1));

    // The handle factor of a quarter circle is the classic 4/3 (sqrt 2 - 1); shorter pieces take
    // a fitted quadratic in the angle (0.52442 at 0 degrees, rising towards the quarter value).
    const double k = std::abs(d - 90) <= QuarterTolerance ? 0.5522847498303
                                                          : 3.94332e-06 * d * d - 4.52854e-05 * d + 0.52442;
    const double h = k * d * r * (1.0 / 90);

    // The handles leave P0 along the tangent at a0 and reach P3 along the tangent at a1.
    const double t0 = PieceRadians(a0 + 90);
    const double t1 = PieceRadians(a1 - 90);
    const float p1u = static_cast<float>(p0u + h * std::cos(t0));
    const float p1v = static_cast<float>(p0v - h * std::sin(t0));
    const float p2u = static_cast<float>(p3u + h * std::cos(t1));
    const float p2v = static_cast<float>(p3v - h * std::sin(t1));

    if (direction == ArcDirection::Forward) {
        Append(list, p1u, p1v);
        Append(list, p2u, p2v);
        Append(list, p3u, p3v);
    } else {
        Append(list, p2u, p2v);
        Append(list, p1u, p1v);
        Append(list, p0u, p0v);
    }
}

BezierPointList BuildArcBezier(ArcForm form, double d1, double d2, double d3, double d4, double d5)
{
    BezierPointList list;
    double uc = 0, vc = 0, r = 0, start = 0, end = 0;
    ArcDirection direction = ArcDirection::Forward;

    if (form == ArcForm::Bulge) {
        double u1 = d1, v1 = d2, u2 = d3, v2 = d4;
        const double bulge = d5;
        // The centre lies on the chord's perpendicular bisector, m half-chords away from it; a
        // positive bulge puts it where the arc from P1 to P2 runs counter-clockwise.
        const double m = (1 / bulge - bulge) * 0.5;
        uc = (u1 + u2 - (v1 - v2) * m) * 0.5;
        vc = (v1 + v2 - (u2 - u1) * m) * 0.5;
        r = (std::hypot(uc - u1, vc - v1) + std::hypot(uc - u2, vc - v2)) * 0.5;
        // The end points decide the angles through acos((u - uc) / r), which must stay in range.
        if (std::abs(u1 - uc) > r)
            r = std::abs(u1 - uc);
        if (std::abs(u2 - uc) > r)
            r = std::abs(u2 - uc);
        // Coincident end points: a circle of one device point rather than a division by zero.
        if (r == 0)
            r = 0.00001;
        // A clockwise arc is the counter-clockwise arc from P2 to P1, appended backwards.
        if (bulge < 0) {
            std::swap(u1, u2);
            std::swap(v1, v2);
            direction = ArcDirection::Reversed;
        }
        start = AngleOnCircle(u1, v1, uc, vc, r);
        end = AngleOnCircle(u2, v2, uc, vc, r);
    } else {
        uc = d1;
        vc = d2;
        r = d3;
        start = d4;
        end = d5;
    }

    if (start >= end)
        end += 360;
    double sweep = end - start;
    // More than a full turn draws the full turn once: going round again would overlap the
    // circle with a last piece far longer than the quarter a cubic can follow.
    if (sweep > 360) {
        sweep = 360;
        end = start + 360;
    }

    if (direction == ArcDirection::Forward) {
        double current = start;
        while (sweep > 90 + QuarterTolerance) {
            AppendArcPiece(list, current, current + 90, uc, vc, r, direction);
            current += 90;
            sweep -= 90;
        }
        AppendArcPiece(list, current, end, uc, vc, r, direction);
    } else {
        // From the end back to the start: from the P1 passed in to the P2 passed in, clockwise.
        double current = end;
        while (sweep > 90 + QuarterTolerance) {
            AppendArcPiece(list, current - 90, current, uc, vc, r, direction);
            current -= 90;
            sweep -= 90;
        }
        AppendArcPiece(list, start, current, uc, vc, r, direction);
    }
    return list;
}

std::span<const DevicePoint> MapBezierPoints(const ViewTransform &view, const BezierPointList &list, double offsetU,
                                             double offsetV, double factorU, double factorV,
                                             DevicePointBuffer &buffer)
{
    const size_t count = static_cast<size_t>(list.Count());
    for (size_t i = 0; i < count; ++i) {
        const ArcPoint &p = list.points[i];
        buffer.points[i] = {DeviceRound((p.u * factorU + offsetU) * view.viewScaleX + view.deviceOffsetX),
                            DeviceRound((p.v * factorV + offsetV) * view.viewScaleY + view.deviceOffsetY)};
    }
    return std::span<const DevicePoint>(buffer.points.data(), count);
}

std::span<const DevicePoint> MapBezierPointsThroughInsert(const ViewTransform &view, const BezierPointList &list,
                                                          double baseU, double baseV, double factorU, double factorV,
                                                          double rotation, DevicePointBuffer &buffer, TurnMemo &turns)
{
    // Scale, turn and move, as InsertTransform does in the drawing, but in the downward frame.
    const InsertPlacement placement{baseU, baseV, factorU, factorV, -rotation};
    const size_t count = static_cast<size_t>(list.Count());
    for (size_t i = 0; i < count; ++i) {
        double u = 0, v = 0;
        InsertTransform(placement, list.points[i].u, list.points[i].v, u, v, turns);
        buffer.points[i] = {DeviceRound(u * view.viewScaleX + view.deviceOffsetX),
                            DeviceRound(v * view.viewScaleY + view.deviceOffsetY)};
    }
    return std::span<const DevicePoint>(buffer.points.data(), count);
}

std::span<const DevicePoint> MapEllipsePointsThroughInsert(const ViewTransform &view, const BezierPointList &list,
                                                           double centreX, double centreY, double factorU,
                                                           double factorV, double angle, double baseU, double baseV,
                                                           double insertFactorU, double insertFactorV,
                                                           double insertRotation, DevicePointBuffer &buffer, TurnMemo &turns)
{
    const InsertPlacement onEllipse{centreX, centreY, factorU, factorV, angle};
    const InsertPlacement throughInsert{baseU, baseV, insertFactorU, insertFactorV, -insertRotation};
    const size_t count = static_cast<size_t>(list.Count());
    for (size_t i = 0; i < count; ++i) {
        double eu = 0, ev = 0, u = 0, v = 0;
        InsertTransform(onEllipse, list.points[i].u, list.points[i].v, eu, ev, turns);
        InsertTransform(throughInsert, eu, ev, u, v, turns);
        buffer.points[i] = {DeviceRound(u * view.viewScaleX + view.deviceOffsetX),
                            DeviceRound(v * view.viewScaleY + view.deviceOffsetY)};
    }
    return std::span<const DevicePoint>(buffer.points.data(), count);
}

} // namespace corvane
