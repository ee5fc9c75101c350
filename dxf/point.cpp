/*
 * Reads one POINT entity and stores it, with its coordinates made relative to the current block
 * base, unless it is invisible or on the DEFPOINTS layer; either way its coordinates have already
 * widened the entity box. PlaceForInsert moves a copied point through an insert's placement and
 * widens the box by the result.
 */
#include "dxf/point.h"

#include "common/text.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

bool IsDefpointsLayer(std::string_view layer)
{
    return EqualsIgnoringCase(layer, "DEFPOINTS");
}

} // namespace

void ParsePoint(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Point1 point;
    // The drawing's defaults fill only the EntityCommon part, so a missing group 10 or 20 leaves
    // that coordinate at 0 after the block base is taken off.
    static_cast<EntityCommon &>(point) = DefaultCommon(db);
    bool invisible = false;
    ps.entityBox.Reset();
    r.ReadRecordGroups("a POINT entity", [&](int code) {
        switch (code) {
        case 10:
            // With a block base X of 5, a file X of 12 is stored as 7.
            point.pointX = r.ValueDouble() - ps.blockBaseX;
            ps.entityBox.GrowX(point.pointX);
            break;
        case 20:
            point.pointY = r.ValueDouble() - ps.blockBaseY;
            ps.entityBox.GrowY(point.pointY);
            break;
        default:
            ReadCommonGroup(ctx, point, invisible);
            break;
        }
    });
    // Construction points (the layer DEFPOINTS) are never shown, but they still count for the
    // extents.
    if (invisible || IsDefpointsLayer(point.layer))
        return;
    // Only kept points take the block name.
    point.blockName = ps.currentBlockName;
    db.points.Append(std::move(point));
}

void PlaceForInsert(Point1 &point, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceAndGrow(placement, point.pointX, point.pointY);
}

} // namespace corvane
