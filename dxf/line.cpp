#include "dxf/line.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseLine(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    Line line;
    static_cast<EntityCommon &>(line) = DefaultCommon(db);
    bool invisible = false;
    db.entityBox.Reset();
    // Z (30, 31), thickness and extrusion do not change the plan view and are passed over.
    r.ReadRecordGroups("a LINE entity", [&](int code) {
        switch (code) {
        case 10:
            line.x1 = r.ValueDouble() - db.blockBaseX;
            db.entityBox.GrowX(line.x1);
            break;
        case 20:
            line.y1 = r.ValueDouble() - db.blockBaseY;
            db.entityBox.GrowY(line.y1);
            break;
        case 11:
            line.x2 = r.ValueDouble() - db.blockBaseX;
            db.entityBox.GrowX(line.x2);
            break;
        case 21:
            line.y2 = r.ValueDouble() - db.blockBaseY;
            db.entityBox.GrowY(line.y2);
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
    line.blockName = db.currentBlockName;
    db.lines.Append(std::move(line));
}

void CopyLinesForInsert(DrawingDatabase &db, std::string_view blockName, const InsertPlacement &placement)
{
    // Copies land at the end of the list and carry the enclosing block's name; only the records
    // present before the visit are candidates, so a block that inserts itself cannot make the
    // visit run on for ever.
    const size_t count = db.lines.Size();
    for (size_t i = 0; i < count; ++i) {
        if (!(db.lines[i].blockName == blockName))
            continue;
        Line copy = db.lines[i];
        InsertTransform(placement, copy.x1, copy.y1, copy.x1, copy.y1);
        InsertTransform(placement, copy.x2, copy.y2, copy.x2, copy.y2);
        copy.x1 -= db.blockBaseX;
        copy.y1 -= db.blockBaseY;
        copy.x2 -= db.blockBaseX;
        copy.y2 -= db.blockBaseY;
        db.entityBox.Grow(copy.x1, copy.y1);
        db.entityBox.Grow(copy.x2, copy.y2);
        copy.blockName = db.currentBlockName;
        db.lines.Append(std::move(copy));
    }
}

} // namespace corvane
