#include "render/curve_drawers.h"

#include "render/arc_bezier.h"
#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The direction of the major axis, counter-clockwise from the X axis, in [0, 2 pi).
double MajorAxisAngle(double majorX, double majorY, double majorRadius)
{
    if (majorRadius == 0)
        return 0;
    double angle = std::acos(std::clamp(majorX / majorRadius, -1.0, 1.0));
    if (majorY < 0)
        angle = -angle;
    if (angle < 0)
        angle += TwoPi;
    return angle;
}

// An ellipse lies within the circle of its larger radius about its centre.
BandSpan EllipseSpan(const Ellipse1 &ellipse)
{
    const double reach = std::hypot(ellipse.majorX, ellipse.majorY) * std::max(1.0, std::abs(ellipse.axisRatio));
    return {ellipse.centreY - reach, ellipse.centreY + reach};
}

void DrawEllipse(DrawContext &ctx, const Ellipse1 &ellipse)
{
    Canvas *canvas = SpaceFilter(ctx, ellipse);
    if (!canvas || PassedOverByBand(ctx, *canvas, ellipse, [&] { return EllipseSpan(ellipse); }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, ellipse, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const ViewTransform &view = ctx.view;
    const double cx = ellipse.centreX;
    const double cy = ellipse.centreY;
    const double a = std::sqrt(ellipse.majorX * ellipse.majorX + ellipse.majorY * ellipse.majorY);
    const double ratio = ellipse.axisRatio;
    const double theta = MajorAxisAngle(ellipse.majorX, ellipse.majorY, a);

    // The ellipse is the circle of the major radius squeezed by the ratio along the minor axis
    // and turned by theta. The parameter of a point on the ellipse is its angle on that circle,
    // so the arc between the two parameters, squeezed and turned, is the partial ellipse.
    const double p0 = ellipse.startParam;
    double q = 0, s = 0;
    InsertTransform({0, 0, 1, 1, theta}, a * std::cos(p0), a * ratio * std::sin(p0), q, s);
    const BezierPointList list = BuildArcBezier(ArcForm::Radius, 0, 0, a, RadiansToDegrees(ellipse.startParam),
                                                RadiansToDegrees(ellipse.endParam));
    DevicePointBuffer buffer;

    if (ellipse.blockName == NoBlock) {
        StartCurveAt(*canvas, {DeviceRound((cx - view.viewLeft + q) * view.viewScaleX + view.deviceOffsetX),
                               DeviceRound((view.viewTop - cy - s) * view.viewScaleY + view.deviceOffsetY)});
        // Scaling v by the ratio squeezes the circle; turning by -theta in the downward frame
        // turns it by +theta in the drawing.
        canvas->PolyBezierTo(MapBezierPointsThroughInsert(view, list, cx - view.viewLeft, view.viewTop - cy, 1, ratio,
                                                          theta, buffer, ctx.turns));
        return;
    }

    DrawBlockInstances(ctx, ellipse, *canvas, [&](const InsertPlacement &placement) {
        double ju = 0, jv = 0;
        InsertTransform({0, 0, placement.scaleX, placement.scaleY, placement.rotation}, cx + q, cy + s, ju, jv,
                        ctx.turns);
        StartCurveAt(*canvas,
                     {DeviceRound((placement.insertX - view.viewLeft + ju) * view.viewScaleX + view.deviceOffsetX),
                      DeviceRound((view.viewTop - placement.insertY - jv) * view.viewScaleY + view.deviceOffsetY)});
        // First onto the ellipse in block coordinates with y upwards (hence -ratio), then through
        // the insert and back into the downward frame (hence -scaleY).
        canvas->PolyBezierTo(MapEllipsePointsThroughInsert(view, list, cx, cy, 1, -ratio, theta,
                                                           placement.insertX - view.viewLeft,
                                                           view.viewTop - placement.insertY, placement.scaleX,
                                                           -placement.scaleY, placement.rotation, buffer, ctx.turns));
    });
}

} // namespace

void DrawEllipses(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.ellipses, DrawEllipse);
}

} // namespace corvane
