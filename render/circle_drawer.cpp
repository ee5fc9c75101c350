/*
 * Draws the circles and arcs of the drawing database. Records whose vertical extent, centre ±
 * |radius|, lies outside the band being drawn are skipped. A circle outside blocks uses the
 * canvas's own Ellipse with a hollow brush. Arcs, and circles inside blocks, are built as Bezier
 * chains: StartCurveAt sets the current position, then PolyBezierTo draws the pieces. Inside
 * blocks the chain is built once in block coordinates, with y negated, and mapped through each
 * insert's offset, scales and rotation.
 */
#include "render/curve_drawers.h"

#include "render/arc_bezier.h"
#include "render/entity_entry.h"
#include "render/pens.h"

#include <cmath>

namespace corvane {

namespace {

void DrawCircle(DrawContext &ctx, const Circle &circle)
{
    // Without a canvas the record is not drawn in this pass.
    Canvas *canvas = SpaceFilter(ctx, circle);
    // The absolute radius keeps the span ordered even for a negative radius.
    if (!canvas || PassedOverByBand(ctx, *canvas, circle, [&] {
            return BandSpan{circle.centreY - std::abs(circle.radius), circle.centreY + std::abs(circle.radius)};
        }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, circle, *canvas))
        return;
    // Hollow: the canvas ellipse would otherwise fill the circle.
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const ViewTransform &view = ctx.view;
    const double cx = circle.centreX;
    const double cy = circle.centreY;
    const double r = circle.radius;
    // Drawing y is flipped into device rows. With viewLeft 0, viewTop 100, unit scales and no
    // offset, centre (10, 50) and r 5 give the box {5, 45, 15, 55}.
    if (circle.blockName == NoBlock) {
        // The bounding box from the upper-left to the lower-right device corner.
        canvas->Ellipse({DeviceRound((cx - view.viewLeft - r) * view.viewScaleX + view.deviceOffsetX),
                         DeviceRound((view.viewTop - cy - r) * view.viewScaleY + view.deviceOffsetY),
                         DeviceRound((cx - view.viewLeft + r) * view.viewScaleX + view.deviceOffsetX),
                         DeviceRound((view.viewTop - cy + r) * view.viewScaleY + view.deviceOffsetY)});
        return;
    }

    // An insert with unequal or rotated scales turns the circle into an ellipse the canvas
    // cannot describe with a box, so inside blocks it is four quarter pieces from angle 0.
    const BezierPointList list = BuildArcBezier(ArcForm::Radius, cx, -cy, r, 0, 360);
    // One buffer serves all instances, refilled by each mapping.
    DevicePointBuffer buffer;
    DrawBlockInstances(ctx, circle, *canvas, [&](const InsertPlacement &placement) {
        StartCurveAt(*canvas, InsertedDevicePoint(view, placement, cx + r, cy, ctx.turns));
        canvas->PolyBezierTo(MapBezierPointsThroughInsert(view, list, placement.insertX - view.viewLeft,
                                                          view.viewTop - placement.insertY, placement.scaleX,
                                                          placement.scaleY, placement.rotation, buffer, ctx.turns));
    });
}

void DrawArc(DrawContext &ctx, const Arc1 &arc)
{
    // The whole circle bounds the arc.
    Canvas *canvas = SpaceFilter(ctx, arc);
    if (!canvas || PassedOverByBand(ctx, *canvas, arc, [&] {
            return BandSpan{arc.centreY - std::abs(arc.radius), arc.centreY + std::abs(arc.radius)};
        }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, arc, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const ViewTransform &view = ctx.view;
    const double cx = arc.centreX;
    const double cy = arc.centreY;
    const double r = arc.radius;
    // The start angle stays in radians for the start point; the Bezier builder takes degrees.
    const double s = arc.startAngle;
    const double startDegrees = RadiansToDegrees(arc.startAngle);
    const double endDegrees = RadiansToDegrees(arc.endAngle);
    DevicePointBuffer buffer;
    if (arc.blockName == NoBlock) {
        // The start point is relative to the view window, with y flipped, which is why the sine is
        // subtracted.
        const double u0 = (cx - view.viewLeft) + r * std::cos(s);
        const double v0 = (view.viewTop - cy) - r * std::sin(s);
        StartCurveAt(*canvas, {DeviceRound(u0 * view.viewScaleX + view.deviceOffsetX),
                          DeviceRound(v0 * view.viewScaleY + view.deviceOffsetY)});
        const BezierPointList list =
            BuildArcBezier(ArcForm::Radius, cx - view.viewLeft, view.viewTop - cy, r, startDegrees, endDegrees);
        // The chain is already relative to the view, so it maps with no offset and unit scales.
        canvas->PolyBezierTo(MapBezierPoints(view, list, 0, 0, 1, 1, buffer));
        return;
    }

    const BezierPointList list = BuildArcBezier(ArcForm::Radius, cx, -cy, r, startDegrees, endDegrees);
    DrawBlockInstances(ctx, arc, *canvas, [&](const InsertPlacement &placement) {
        // Each instance starts at the arc's start point, placed through the same insert as its
        // pieces.
        StartCurveAt(*canvas, InsertedDevicePoint(view, placement, cx + r * std::cos(s), cy + r * std::sin(s), ctx.turns));
        canvas->PolyBezierTo(MapBezierPointsThroughInsert(view, list, placement.insertX - view.viewLeft,
                                                          view.viewTop - placement.insertY, placement.scaleX,
                                                          placement.scaleY, placement.rotation, buffer, ctx.turns));
    });
}

} // namespace

void DrawCircles(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.circles, DrawCircle);
}

void DrawArcs(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.arcs, DrawArc);
}

} // namespace corvane
