#include "dxf/solid.h"

#include "dxf/drawing_database.h"

namespace corvane {

void AppendArrowheadBlock(DrawingDatabase &db)
{
    // A closed arrow one unit long and a third of a unit wide, pointing along +X at the origin.
    Solid arrow;
    arrow.x1 = 0;
    arrow.y1 = 0;
    arrow.x2 = -1;
    arrow.y2 = -0.1667;
    arrow.x3 = -1;
    arrow.y3 = 0.1667;
    arrow.x4 = -1;
    arrow.y4 = 0.1667;
    arrow.colour = ColourByBlock;
    arrow.lineType = db.names.Intern("BYLAYER");
    arrow.ownerHandle = db.names.Intern("0");
    arrow.paperSpace = false;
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

} // namespace corvane
