#include "dxf/dimens.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <utility>

namespace corvane {

void ParseDimension(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Dimens d;
    static_cast<EntityCommon &>(d) = DefaultCommon(db);
    bool invisible = false;
    Extrusion extrusion;
    ps.entityBox.Reset();
    r.ReadRecordGroups("a DIMENSION entity", [&](int code) {
        switch (code) {
        case 10: d.defPointX = r.ValueDouble() - ps.blockBaseX; break;
        case 20: d.defPointY = r.ValueDouble() - ps.blockBaseY; break;
        case 11: d.textMidX = r.ValueDouble(); break;
        case 21: d.textMidY = r.ValueDouble(); break;
        case 12: d.blockInsertX = r.ValueDouble() - ps.blockBaseX; break;
        case 22: d.blockInsertY = r.ValueDouble() - ps.blockBaseY; break;
        case 13: d.defPoint2X = r.ValueDouble() - ps.blockBaseX; break;
        case 23: d.defPoint2Y = r.ValueDouble() - ps.blockBaseY; break;
        case 14: d.defPoint3X = r.ValueDouble() - ps.blockBaseX; break;
        case 24: d.defPoint3Y = r.ValueDouble() - ps.blockBaseY; break;
        case 2: d.dimBlock = db.names.Intern(r.Value()); break;
        case 70: d.dimType = r.ValueInt(); break;
        case 42: d.measurement = r.ValueDouble(); break;
        case 1: d.textOverride = r.ValueText(); break;
        case 3: d.dimStyleName = db.names.Intern(r.Value()); break;
        case 50: d.dimRotation = static_cast<float>(r.ValueDouble()); break;
        case 210: case 220: case 230: extrusion.Take(code, r.ValueDouble()); break;
        default: ReadCommonGroup(ctx, d, invisible); break;
        }
    });
    if (invisible)
        return;
    // The text's middle point lies in the dimension's plane; so does its block's picture, which
    // its insert places as the plane shows it.
    const Ocs ocs(extrusion);
    ocs.ToWorld(d.textMidX, d.textMidY, 0, d.textMidX, d.textMidY);
    d.blockName = ps.currentBlockName;
    const Dimens &stored = db.dimensions.Append(std::move(d));

    if (stored.blockName == NoBlock) {
        // At top level the dimension's block is drawn through an insert of its own.
        Insert insert;
        insert.insertedBlock = stored.dimBlock;
        insert.ownerHandle = stored.ownerHandle;
        insert.paperSpace = stored.paperSpace;
        insert.colour = stored.colour;
        insert.trueColour = stored.trueColour;
        insert.layer = stored.layer;
        insert.lineType = stored.lineType;
        insert.placement.insertX = stored.blockInsertX;
        insert.placement.insertY = stored.blockInsertY;
        PlaceInsertInPlane(insert.placement, ocs, 0);
        insert.generated = true;
        insert.order = stored.order;
        const InsertPlacement placement = db.inserts.Append(std::move(insert)).placement;
        if (FindBlockByName(db.blocks, stored.dimBlock) && db.blocks.Current().box.IsComplete()) {
            const Box &box = db.blocks.Current().box;
            GrowByPlacedBox(ps.entityBox, box, placement);
        }
        return;
    }
    // Inside a block its picture is copied into the block, like the contents of a nested
    // insert, once every block has been read. The insertion point is the one the file gives;
    // the enclosing block's base is taken off when the copies are made.
    NestedInsert nested;
    nested.enclosingBlock = ps.currentBlockName;
    nested.enclosingBaseX = ps.blockBaseX;
    nested.enclosingBaseY = ps.blockBaseY;
    nested.insertedBlock = stored.dimBlock;
    nested.placement.insertX = stored.blockInsertX + ps.blockBaseX;
    nested.placement.insertY = stored.blockInsertY + ps.blockBaseY;
    PlaceInsertInPlane(nested.placement, ocs, 0);
    ps.nestedInserts.push_back(std::move(nested));
}

void PlaceForInsert(Dimens &d, const InsertPlacement &placement, ParseState &ps)
{
    for (auto [x, y] : {std::pair{&d.defPointX, &d.defPointY}, std::pair{&d.blockInsertX, &d.blockInsertY},
                        std::pair{&d.defPoint2X, &d.defPoint2Y}, std::pair{&d.defPoint3X, &d.defPoint3Y}}) {
        ps.PlaceAndGrow(placement, *x, *y);
    }
    InsertTransform(placement, d.textMidX, d.textMidY, d.textMidX, d.textMidY);
    d.dimRotation = static_cast<float>(d.dimRotation + placement.rotation * 180 * 0.3183098861827565);
}

} // namespace corvane
