#include "dxf/ellipse.h"

#include "dxf/arc.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/ocs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

// The box of the part of the ellipse that is drawn, from points along it (64 a turn, and both
// ends): the axis end points alone miss the extremes of a turned ellipse and take in the whole
// ellipse for an arc.
void GrowBoxByEllipse(Box &box, const Ellipse1 &e)
{
    const double minorX = -e.majorY * e.axisRatio;
    const double minorY = e.majorX * e.axisRatio;
    double start = e.startParam;
    double sweep = e.endParam - e.startParam;
    if (sweep <= 0)
        sweep += TwoPi;
    if (sweep <= 0 || sweep > TwoPi || e.startParam == e.endParam)
        sweep = TwoPi;
    const int steps = std::max(4, static_cast<int>(std::ceil(sweep / TwoPi * 64)));
    for (int i = 0; i <= steps; ++i) {
        const double t = start + sweep * i / steps;
        box.Grow(e.centreX + e.majorX * std::cos(t) + minorX * std::sin(t),
                 e.centreY + e.majorY * std::cos(t) + minorY * std::sin(t));
    }
}

void ParseEllipse(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Ellipse1 ellipse;
    static_cast<EntityCommon &>(ellipse) = DefaultCommon(db);
    bool invisible = false;
    Extrusion extrusion;
    double majorZ = 0;
    ps.entityBox.Reset();
    r.ReadRecordGroups("an ELLIPSE entity", [&](int code) {
        switch (code) {
        case 10:
            ellipse.centreX = r.ValueDouble() - ps.blockBaseX;
            break;
        case 20:
            ellipse.centreY = r.ValueDouble() - ps.blockBaseY;
            break;
        case 11:
            ellipse.majorX = r.ValueDouble();
            break;
        case 21:
            ellipse.majorY = r.ValueDouble();
            break;
        case 40:
            ellipse.axisRatio = r.ValueDouble();
            break;
        case 41:
            ellipse.startParam = r.ValueDouble();
            break;
        case 42:
            ellipse.endParam = r.ValueDouble();
            break;
        case 31:
            majorZ = r.ValueDouble();
            break;
        case 210:
        case 220:
        case 230:
            extrusion.Take(code, r.ValueDouble());
            break;
        default:
            ReadCommonGroup(ctx, ellipse, invisible);
            break;
        }
    });
    // Centre and major axis are world coordinates whatever the extrusion, but the minor axis is
    // the normal crossed with the major axis: seen from below the ellipse runs clockwise, and a
    // tilted one is seen flattened. Its axes seen from above are conjugate semi-diameters.
    const Ocs ocs(extrusion);
    if (!ocs.IsWorld()) {
        const double *n = ocs.Normal();
        const double ratio = ellipse.axisRatio;
        const double minorX = ratio * (n[1] * majorZ - n[2] * ellipse.majorY);
        const double minorY = ratio * (n[2] * ellipse.majorX - n[0] * majorZ);
        const EllipseAxes axes = AxesOfConjugates(ellipse.majorX, ellipse.majorY, minorX, minorY);
        const bool full = ellipse.endParam - ellipse.startParam >= TwoPi || ellipse.startParam == ellipse.endParam;
        const double start = ellipse.startParam, end = ellipse.endParam;
        ellipse.majorX = axes.majorX;
        ellipse.majorY = axes.majorY;
        ellipse.axisRatio = axes.ratio;
        if (full) {
            ellipse.startParam = 0;
            ellipse.endParam = TwoPi;
        } else {
            ellipse.startParam = axes.clockwise ? -(end - axes.t0) : start - axes.t0;
            ellipse.endParam = axes.clockwise ? -(start - axes.t0) : end - axes.t0;
        }
    }
    // An invisible ellipse is not kept and adds nothing to the extents.
    if (invisible)
        return;
    ellipse.blockName = ps.currentBlockName;
    GrowBoxByEllipse(ps.entityBox, db.ellipses.Append(std::move(ellipse)));
}

void PlaceForInsert(Ellipse1 &e, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceInCurrentBlock(placement, e.centreX, e.centreY);

    // The axes are vectors: scaled and turned, not moved. The minor axis is the major turned a
    // quarter counter-clockwise and shortened by the ratio.
    InsertPlacement turn = placement;
    turn.insertX = turn.insertY = 0;
    double majorX = 0, majorY = 0, minorX = 0, minorY = 0;
    InsertTransform(turn, e.majorX, e.majorY, majorX, majorY);
    InsertTransform(turn, -e.majorY * e.axisRatio, e.majorX * e.axisRatio, minorX, minorY);
    const double major = std::hypot(majorX, majorY);
    e.majorX = majorX;
    e.majorY = majorY;
    e.axisRatio = major == 0 ? 0 : std::hypot(minorX, minorY) / major;
    // A mirror turns the minor axis to the other side: the ellipse now runs the other way.
    if ((placement.scaleX < 0) != (placement.scaleY < 0)) {
        const double start = -e.endParam;
        e.endParam = -e.startParam;
        e.startParam = start;
    }
    GrowBoxByEllipse(ps.entityBox, e);
}

} // namespace corvane
