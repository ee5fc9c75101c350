#include "dxf/circle.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <cmath>

namespace corvane {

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
    double extrusionZ = 1;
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
        case 230:
            extrusionZ = r.ValueDouble();
            break;
        default:
            ReadCommonGroup(ctx, circle, invisible);
            break;
        }
    });
    // A circle drawn from below the plane has its centre in a frame whose X axis points the
    // other way; the mirror acts on the file's coordinate, before the block base is taken off.
    if (IsDownwardExtrusion(extrusionZ))
        circle.centreX = -(circle.centreX + ps.blockBaseX) - ps.blockBaseX;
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
