#include "dxf/circle.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/arc.h"
#include "dxf/ellipse.h"

#include <cmath>

namespace corvane {

void AppendPlaneEllipse(ParseContext &ctx, const EntityCommon &common, const Ocs &ocs, double elevation, double cx,
                        double cy, double radius, double start, double end)
{
    ParseState &ps = ctx.state;
    Ellipse1 ellipse;
    static_cast<EntityCommon &>(ellipse) = common;
    ellipse.blockName = ps.currentBlockName;
    ellipse.centreX = cx;
    ellipse.centreY = cy;
    ps.PlaceInPlane(ocs, ellipse.centreX, ellipse.centreY, elevation);
    // The plane's radii along its X and Y axes, seen from above, are conjugate semi-diameters.
    double ux = 0, uy = 0, vx = 0, vy = 0;
    ocs.VectorToWorld(radius, 0, ux, uy);
    ocs.VectorToWorld(0, radius, vx, vy);
    const EllipseAxes axes = AxesOfConjugates(ux, uy, vx, vy);
    ellipse.majorX = axes.majorX;
    ellipse.majorY = axes.majorY;
    ellipse.axisRatio = axes.ratio;
    // The circle's angle t is the ellipse's parameter t - t0, or its negative when the ellipse
    // runs clockwise (which also swaps the ends).
    ellipse.startParam = axes.clockwise ? -(end - axes.t0) : start - axes.t0;
    ellipse.endParam = axes.clockwise ? -(start - axes.t0) : end - axes.t0;
    if (end - start >= TwoPi) {
        ellipse.startParam = 0;
        ellipse.endParam = TwoPi;
    }
    GrowBoxByEllipse(ps.entityBox, ctx.db.ellipses.Append(std::move(ellipse)));
}

double MeanScale(const InsertPlacement &placement)
{
    // The sizes of the scales: a mirrored circle keeps its radius.
    return (std::abs(placement.scaleX) + std::abs(placement.scaleY)) * 0.5;
}

void ParseCircle(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Circle circle;
    static_cast<EntityCommon &>(circle) = DefaultCommon(db);
    bool invisible = false;
    Extrusion extrusion;
    double elevation = 0;
    ps.entityBox.Reset();
    r.ReadRecordGroups("a CIRCLE entity", [&](int code) {
        switch (code) {
        case 10:
            circle.centreX = r.ValueDouble() - ps.blockBaseX;
            break;
        case 20:
            circle.centreY = r.ValueDouble() - ps.blockBaseY;
            break;
        case 40:
            circle.radius = r.ValueDouble();
            break;
        case 30:
            elevation = r.ValueDouble();
            break;
        case 210:
        case 220:
        case 230:
            extrusion.Take(code, r.ValueDouble());
            break;
        default:
            ReadCommonGroup(ctx, circle, invisible);
            break;
        }
    });
    // A circle drawn in another plane has its centre in that plane's frame (seen from below,
    // its X axis points the other way); on a tilted plane it is seen as an ellipse.
    const Ocs ocs(extrusion);
    if (!ocs.IsConformal() && !invisible) {
        AppendPlaneEllipse(ctx, circle, ocs, elevation, circle.centreX, circle.centreY, circle.radius, 0, TwoPi);
        return;
    }
    ps.PlaceInPlane(ocs, circle.centreX, circle.centreY, elevation);
    // Invisible circles are not kept, but they still count for the extents.
    ps.entityBox.Grow(circle.centreX - circle.radius, circle.centreY - circle.radius);
    ps.entityBox.Grow(circle.centreX + circle.radius, circle.centreY + circle.radius);
    if (invisible)
        return;
    circle.blockName = ps.currentBlockName;
    db.circles.Append(std::move(circle));
}

void PlaceForInsert(Circle &circle, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceInCurrentBlock(placement, circle.centreX, circle.centreY);
    circle.radius *= MeanScale(placement);
    ps.entityBox.Grow(circle.centreX - circle.radius, circle.centreY - circle.radius);
    ps.entityBox.Grow(circle.centreX + circle.radius, circle.centreY + circle.radius);
}

} // namespace corvane
