#include "dxf/line.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseLine(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Line line;
    static_cast<EntityCommon &>(line) = DefaultCommon(db);
    bool invisible = false;
    ps.entityBox.Reset();
    // Z (30, 31), thickness and extrusion do not change the plan view and are passed over.
    r.ReadRecordGroups("a LINE entity", [&](int code) {
        switch (code) {
        case 10:
            line.x1 = r.ValueDouble() - ps.blockBaseX;
            ps.entityBox.GrowX(line.x1);
            break;
        case 20:
            line.y1 = r.ValueDouble() - ps.blockBaseY;
            ps.entityBox.GrowY(line.y1);
            break;
        case 11:
            line.x2 = r.ValueDouble() - ps.blockBaseX;
            ps.entityBox.GrowX(line.x2);
            break;
        case 21:
            line.y2 = r.ValueDouble() - ps.blockBaseY;
            ps.entityBox.GrowY(line.y2);
            break;
        case 370:
            line.lineWeight = r.ValueInt();
            break;
        default:
            ReadCommonGroup(ctx, line, invisible);
            break;
        }
    });
    // An invisible line is not kept, but its points have already widened the box.
    if (invisible)
        return;
    line.blockName = ps.currentBlockName;
    db.lines.Append(std::move(line));
}

void PlaceForInsert(Line &line, const InsertPlacement &placement, ParseState &ps)
{
    ps.PlaceAndGrow(placement, line.x1, line.y1);
    ps.PlaceAndGrow(placement, line.x2, line.y2);
}

} // namespace corvane
