/*
 * Reads SOLID and the four-cornered records that share ParseCorners, and builds the built-in
 * arrowhead block. Each corner coordinate is shifted by the block base and widens the entity box
 * as it is read. When the extrusion is not world Z, the corners are then mapped through that plane
 * and the box is rebuilt from the mapped corners. PlaceForInsert moves a copied solid's four
 * corners through an insert and widens the box by each.
 */
#include "dxf/solid.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <utility>

namespace corvane {

void AppendArrowheadBlock(DrawingDatabase &db)
{
    // A closed arrow one unit long and a third of a unit wide, pointing along +X at the origin.
    Solid arrow;
    // The tip is at the origin and the back corners are at X -1 and Y ±0.1667. The fourth corner
    // repeats the third, so the solid is a triangle.
    arrow.x1 = 0;
    arrow.y1 = 0;
    arrow.x2 = -1;
    arrow.y2 = -0.1667;
    arrow.x3 = -1;
    arrow.y3 = 0.1667;
    arrow.x4 = -1;
    arrow.y4 = 0.1667;
    // By block, so the arrow takes the colour of whatever places it.
    arrow.colour = ColourByBlock;
    arrow.lineType = db.names.Intern("BYLAYER");
    arrow.ownerHandle = db.names.Intern("0");
    arrow.paperSpace = false;
    // This must equal the name of the block appended below, as it is what ties the solid to that
    // block.
    arrow.blockName = db.names.Intern(ArrowBlockName);
    db.solids.Append(std::move(arrow));

    Block block;
    block.name = db.names.Intern(ArrowBlockName);
    block.layer = db.names.Intern("0");
    block.ownerHandle = db.names.Intern(ArrowBlockName);
    block.box = Box{0, 0, 1, 1};
    db.blocks.Append(std::move(block));
    ++db.builtInArrowheads;
}

bool ParseCorners(ParseContext &ctx, Solid &q, const char *what, int32_t *edgeFlags)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    static_cast<EntityCommon &>(q) = DefaultCommon(db);
    bool invisible = false;
    bool hasX4 = false;
    bool hasY4 = false;
    Extrusion extrusion;
    double elevation = 0;
    ps.entityBox.Reset();
    auto x = [&](double &field) {
        field = r.ValueDouble() - ps.blockBaseX;
        ps.entityBox.GrowX(field);
    };
    auto y = [&](double &field) {
        field = r.ValueDouble() - ps.blockBaseY;
        ps.entityBox.GrowY(field);
    };
    r.ReadRecordGroups(what, [&](int code) {
        switch (code) {
        case 10: x(q.x1); break;
        case 20: y(q.y1); break;
        case 11: x(q.x2); break;
        case 21: y(q.y2); break;
        case 12: x(q.x3); break;
        case 22: y(q.y3); break;
        case 13: x(q.x4); hasX4 = true; break;
        case 23: y(q.y4); hasY4 = true; break;
        case 30:
            elevation = r.ValueDouble();
            break;
        case 210:
        case 220:
        case 230:
            extrusion.Take(code, r.ValueDouble());
            break;
        // Only a caller that passed edgeFlags takes group 70 here; for SOLID and the others it
        // falls through to the common groups.
        case 70:
            if (edgeFlags) {
                *edgeFlags = r.ValueInt();
                break;
            }
            [[fallthrough]];
        default:
            ReadCommonGroup(ctx, q, invisible);
            break;
        }
    });
    // Each axis is checked on its own: a file with 13 but no 23 keeps its own X4 and takes Y3.
    if (!hasX4)
        q.x4 = q.x3;
    if (!hasY4)
        q.y4 = q.y3;
    // The corners of a face of another plane, where the plane shows them.
    if (const Ocs ocs(extrusion); !ocs.IsWorld()) {
        // The box read so far holds unmapped coordinates, so it is dropped. PlaceInPlane adds the
        // block base back before mapping and takes it off again afterwards.
        ps.entityBox.Reset();
        for (auto [x, y] : {std::pair{&q.x1, &q.y1}, std::pair{&q.x2, &q.y2}, std::pair{&q.x3, &q.y3},
                            std::pair{&q.x4, &q.y4}}) {
            ps.PlaceInPlane(ocs, *x, *y, elevation);
            ps.entityBox.Grow(*x, *y);
        }
    }
    // The block name is set even for an invisible entity; the caller decides from the return value
    // whether to keep it.
    q.blockName = ps.currentBlockName;
    return !invisible;
}

void ParseSolid(ParseContext &ctx)
{
    Solid solid;
    if (ParseCorners(ctx, solid, "a SOLID entity"))
        ctx.db.solids.Append(std::move(solid));
}

void PlaceForInsert(Solid &q, const InsertPlacement &placement, ParseState &ps)
{
    // Corners keep their order; a mirror is carried by the corners alone.
    for (auto [x, y] : {std::pair{&q.x1, &q.y1}, std::pair{&q.x2, &q.y2}, std::pair{&q.x3, &q.y3}, std::pair{&q.x4, &q.y4}}) {
        // PlaceAndGrow also takes off the current block base, putting the corner in the
        // coordinates of the block being defined.
        ps.PlaceAndGrow(placement, *x, *y);
    }
}

} // namespace corvane
