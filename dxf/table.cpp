/*
 * Stands in for an ACAD_TABLE entity with a generated insert of the block its group 2 names.
 * ReadTable keeps the first value of each placement group along with the common groups. Placement
 * turns these into an insert position and a rotation within the entity's plane. At top level
 * ParseTable appends the insert and widens the entity box by the placed block box. Inside a block
 * definition ParseNestedTable instead queues a NestedInsert, to be copied in once every block is
 * known.
 */
#include "dxf/table.h"

#include "dxf/block.h"
#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"
#include "dxf/parse_state.h"

#include <cmath>
#include <optional>
#include <utility>

namespace corvane {

namespace {

// What a table's groups place: the groups are read once each, their first occurrence winning,
// as the table's cell data repeats some codes with meanings of their own.
struct TableRecord {
    EntityCommon common;
    std::optional<Name> block;             // 2
    std::optional<double> x, y, elevation; // 10, 20, 30
    std::optional<double> dirX, dirY;      // 11, 21
    Extrusion extrusion;                   // 210, 220, 230
    bool invisible = false;

    InsertPlacement Placement() const
    {
        InsertPlacement placement;
        placement.insertX = x.value_or(0);
        placement.insertY = y.value_or(0);
        const double dx = dirX.value_or(1), dy = dirY.value_or(0);
        // A missing direction counts as (1, 0), giving rotation 0; (0, 1) gives π/2. A zero vector
        // also gives 0 instead of an undefined angle.
        placement.rotation = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
        // A missing elevation places the insert at Z 0 in its plane.
        PlaceInsertInPlane(placement, Ocs(extrusion), elevation.value_or(0));
        return placement;
    }
};

TableRecord ReadTable(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    TableRecord t;
    t.common = DefaultCommon(ctx.db);
    auto first = [&](std::optional<double> &slot) {
        if (!slot)
            slot = r.ValueDouble();
    };
    r.ReadRecordGroups("an ACAD_TABLE entity", [&](int code) {
        switch (code) {
        case 2:
            if (!t.block)
                t.block = ctx.db.names.Intern(r.Value());
            break;
        case 10: first(t.x); break;
        case 20: first(t.y); break;
        case 30: first(t.elevation); break;
        case 11: first(t.dirX); break;
        case 21: first(t.dirY); break;
        // Unlike the other placement groups, the extrusion groups go to Take every time they
        // occur, not only the first time.
        case 210: case 220: case 230: t.extrusion.Take(code, r.ValueDouble()); break;
        default: ReadCommonGroup(ctx, t.common, t.invisible); break;
        }
    });
    return t;
}

} // namespace

void ParseTable(ParseContext &ctx)
{
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    ps.entityBox.Reset();
    const TableRecord t = ReadTable(ctx);
    if (t.invisible)
        return;
    // A table without a block name, or naming a block not yet read, is reported as an unsupported
    // entity.
    if (!t.block || !FindBlockByName(db.blocks, *t.block)) {
        ps.entityUnsupported = true;
        return;
    }
    const Box box = db.blocks.Current().box;
    Insert insert;
    insert.insertedBlock = *t.block;
    insert.ownerHandle = t.common.ownerHandle;
    insert.paperSpace = t.common.paperSpace;
    insert.colour = t.common.colour;
    insert.trueColour = t.common.trueColour;
    insert.layer = t.common.layer;
    insert.lineType = t.common.lineType;
    insert.placement = t.Placement();
    insert.generated = true;
    insert.order = t.common.order;
    // The placement is read back from the stored record, and the box grows by that.
    const InsertPlacement placement = db.inserts.Append(std::move(insert)).placement;
    // A block whose box was never completed adds nothing to the extents.
    if (box.IsComplete()) {
        GrowByPlacedBox(ps.entityBox, box, placement);
    }
}

void ParseNestedTable(ParseContext &ctx)
{
    ParseState &ps = ctx.state;
    ps.entityBox.Reset();
    const TableRecord t = ReadTable(ctx);
    // The block is not looked up here, as it may be defined later in the file. A table without a
    // name is dropped without marking it unsupported.
    if (t.invisible || !t.block)
        return;
    NestedInsert nested;
    nested.enclosingBlock = ps.currentBlockName;
    // The enclosing base is kept so the later copy can be shifted into that block's coordinates.
    nested.enclosingBaseX = ps.blockBaseX;
    nested.enclosingBaseY = ps.blockBaseY;
    nested.insertedBlock = *t.block;
    nested.placement = t.Placement();
    ps.nestedInserts.push_back(std::move(nested));
}

} // namespace corvane
