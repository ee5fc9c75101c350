#include "dxf/arc.h"

#include "dxf/circle.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/ocs.h"

#include <cmath>
#include <utility>

namespace corvane {

void GrowBoxByArcExtremes(Box &box, double cx, double cy, double r, double a1, double a2)
{
    // The quarter turns from pi/2 to 7pi/2, each with the axis and side of its extreme point.
    struct Extreme {
        double angle;
        bool alongX;
        double sign;
    };
    static constexpr Extreme Extremes[] = {
        {HalfPi, false, 1},       {Pi, true, -1},          {ThreeHalfPi, false, -1}, {TwoPi, true, 1},
        {7.853981634, false, 1},  {9.4247779608, true, -1}, {10.9955742876, false, -1},
    };
    for (const Extreme &e : Extremes) {
        if (a1 < e.angle && e.angle < a2) {
            if (e.alongX)
                box.GrowX(cx + e.sign * r);
            else
                box.GrowY(cy + e.sign * r);
        }
    }
}

void ParseArc(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Arc1 arc;
    static_cast<EntityCommon &>(arc) = DefaultCommon(db);
    bool invisible = false;
    Extrusion extrusion;
    double elevation = 0;
    ps.entityBox.Reset();
    r.ReadRecordGroups("an ARC entity", [&](int code) {
        switch (code) {
        case 10:
            arc.centreX = r.ValueDouble() - ps.blockBaseX;
            break;
        case 20:
            arc.centreY = r.ValueDouble() - ps.blockBaseY;
            break;
        case 40:
            arc.radius = r.ValueDouble();
            break;
        case 50:
            arc.startAngle = r.ValueDouble();
            break;
        case 51:
            arc.endAngle = r.ValueDouble();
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
            ReadCommonGroup(ctx, arc, invisible);
            break;
        }
    });

    // An arc of another plane lies in that plane's frame. Seen from below (extrusion 0, 0, -1)
    // it is the mirror image of the same numbers seen from above, which also reverses its
    // direction; its angles are the directions of its ends as the plane shows them. On a tilted
    // plane it is seen as an elliptical arc.
    const Ocs ocs(extrusion);
    if (!ocs.IsWorld()) {
        if (!ocs.IsConformal()) {
            if (invisible)
                return;
            double end = arc.endAngle;
            if (end < arc.startAngle)
                end += 360;
            AppendPlaneEllipse(ctx, arc, ocs, elevation, arc.centreX, arc.centreY, arc.radius,
                               arc.startAngle * Pi / 180, end * Pi / 180);
            return;
        }
        ps.PlaceInPlane(ocs, arc.centreX, arc.centreY, elevation);
        auto direction = [&](double degrees) {
            double x = 0, y = 0;
            ocs.VectorToWorld(std::cos(degrees * Pi / 180), std::sin(degrees * Pi / 180), x, y);
            double angle = std::atan2(y, x) * 180 / Pi;
            return angle < 0 ? angle + 360 : angle;
        };
        const double start = direction(ocs.Mirrors() ? arc.endAngle : arc.startAngle);
        const double end = direction(ocs.Mirrors() ? arc.startAngle : arc.endAngle);
        arc.startAngle = start;
        arc.endAngle = end;
    }
    arc.startAngle = arc.startAngle * 3.1415926536 * (1.0 / 180);
    arc.endAngle = arc.endAngle * 3.1415926536 * (1.0 / 180);
    if (arc.endAngle < arc.startAngle)
        arc.endAngle += TwoPi;

    GrowBoxByArcExtremes(ps.entityBox, arc.centreX, arc.centreY, arc.radius, arc.startAngle, arc.endAngle);
    ps.entityBox.Grow(arc.centreX + arc.radius * std::cos(arc.startAngle), arc.centreY + arc.radius * std::sin(arc.startAngle));
    ps.entityBox.Grow(arc.centreX + arc.radius * std::cos(arc.endAngle), arc.centreY + arc.radius * std::sin(arc.endAngle));
    if (invisible)
        return;
    arc.blockName = ps.currentBlockName;
    db.arcs.Append(std::move(arc));
}

void PlaceForInsert(Arc1 &arc, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceInCurrentBlock(placement, arc.centreX, arc.centreY);
    arc.radius *= MeanScale(placement);

    // Each end keeps its direction through the scale's signs, then turns with the insert; a
    // mirror (one negative scale) reverses the arc, so its ends swap.
    auto direction = [&](double angle) {
        return std::atan2(std::sin(angle) * (placement.scaleY < 0 ? -1 : 1),
                          std::cos(angle) * (placement.scaleX < 0 ? -1 : 1)) +
               placement.rotation;
    };
    const double sweep = arc.endAngle - arc.startAngle;
    const bool mirrored = (placement.scaleX < 0) != (placement.scaleY < 0);
    double start = std::fmod(direction(mirrored ? arc.endAngle : arc.startAngle), TwoPi);
    if (start < 0)
        start += TwoPi;
    // The sweep is kept as it was, so that a full circle stays full.
    arc.startAngle = start;
    arc.endAngle = start + sweep;

    GrowBoxByArcExtremes(ps.entityBox, arc.centreX, arc.centreY, arc.radius, arc.startAngle, arc.endAngle);
    ps.entityBox.Grow(arc.centreX + arc.radius * std::cos(arc.startAngle), arc.centreY + arc.radius * std::sin(arc.startAngle));
    ps.entityBox.Grow(arc.centreX + arc.radius * std::cos(arc.endAngle), arc.centreY + arc.radius * std::sin(arc.endAngle));
}

} // namespace corvane
