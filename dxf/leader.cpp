#include "dxf/leader.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

#include <cmath>

namespace corvane {

namespace {

// The arrow's direction: from the second vertex to the first, in single precision, so that the
// arrow's body lies along the first segment with its tip on the first vertex.
float ArrowAngle(const Leader &leader)
{
    const double dx = leader.vertices[1].x - leader.vertices[0].x;
    const double dy = leader.vertices[1].y - leader.vertices[0].y;
    if (dx != 0) {
        double angle = std::atan(dy / dx);
        if (dx > 0)
            angle -= 3.1415926536;
        return static_cast<float>(angle);
    }
    // A vertical first segment: straight down when the second vertex is above the first.
    if (dy > 0)
        return -1.5707964f;
    if (dy < 0)
        return 1.5707964f;
    return 0;
}

void AppendArrow(DrawingDatabase &db, ParseState &ps, const Leader &leader, char separator)
{
    const Dimstyle *found = FindDimStyle(db.dimStyles, leader.dimStyleName);
    if (!found)
        return;
    const Dimstyle &style = *found;
    std::string arrowReference(ArrowBlockName);
    float arrowScale = 1;
    float arrowSize = style.arrowSize;
    if (!style.leaderBlockHandle.IsEmpty() && !(style.leaderBlockHandle == "0"))
        arrowReference = style.leaderBlockHandle.Str();
    if (style.overallScale != 0)
        arrowScale = style.overallScale;

    double number = 0;
    if (const std::string block = FindOverride("341", leader.styleOverrides); !block.empty())
        arrowReference = block;
    if (const std::string size = FindOverride("41", leader.styleOverrides); !size.empty() && ParseDouble(size, separator, number))
        arrowSize = static_cast<float>(number);
    if (const std::string scale = FindOverride("40", leader.styleOverrides); !scale.empty() && ParseDouble(scale, separator, number))
        arrowScale = static_cast<float>(number);

    // Inside a block definition the built-in arrow is not there yet (it comes with the ENTITIES
    // section), so it is made now.
    if (!(ps.currentBlockName == NoBlock) && arrowReference == ArrowBlockName && db.builtInArrowheads == 0)
        AppendArrowheadBlock(db);
    // The arrow reference is a block record's handle; the built-in arrow's handle is its name.
    if (!FindBlockByOwnerHandle(db.blocks, arrowReference) || leader.arrowheadFlag == 0)
        return;
    if (!(ps.currentBlockName == NoBlock)) {
        // The arrow of a leader inside a block belongs to that block: it is copied in, placed in
        // the block's coordinates, like the contents of a nested insert.
        NestedInsert nested;
        nested.enclosingBlock = ps.currentBlockName;
        nested.enclosingBaseX = ps.blockBaseX;
        nested.enclosingBaseY = ps.blockBaseY;
        nested.insertedBlock = db.blocks.Current().name;
        nested.placement.insertX = leader.vertices[0].x + ps.blockBaseX;
        nested.placement.insertY = leader.vertices[0].y + ps.blockBaseY;
        nested.placement.scaleX = nested.placement.scaleY = static_cast<double>(arrowSize * arrowScale);
        nested.placement.rotation = ArrowAngle(leader);
        ps.nestedInserts.push_back(std::move(nested));
        return;
    }
    Insert arrow;
    arrow.insertedBlock = db.blocks.Current().name;
    arrow.ownerHandle = leader.ownerHandle;
    arrow.paperSpace = leader.paperSpace;
    arrow.placement.insertX = leader.vertices[0].x;
    arrow.placement.insertY = leader.vertices[0].y;
    arrow.placement.scaleX = arrow.placement.scaleY = static_cast<double>(arrowSize * arrowScale);
    arrow.placement.rotation = ArrowAngle(leader);
    arrow.colour = leader.colour;
    arrow.trueColour = leader.trueColour;
    arrow.lineType = leader.lineType;
    // The arrow goes on the leader's layer; a leader on layer "0" with a colour of its own puts
    // it on "-1", a layer no table holds.
    arrow.layer = leader.layer == "0" && leader.colour != ColourByLayer ? db.names.Intern("-1") : leader.layer;
    arrow.generated = true;
    arrow.order = leader.order;
    db.inserts.Append(std::move(arrow));
}

} // namespace

void ParseLeader(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Leader leader;
    static_cast<EntityCommon &>(leader) = DefaultCommon(db);
    bool invisible = false;
    int32_t declared = 0;
    ps.entityBox.Reset();
    r.ReadRecordGroups("a LEADER entity", [&](int code) {
        switch (code) {
        case 76: declared = r.ValueInt(); break;
        case 10:
            // More vertices than the leader declares is a damaged file, not a reason to crash.
            if (static_cast<int64_t>(leader.vertices.size()) >= declared)
                r.Fail(DxfErrorKind::MalformedNumber, "the LEADER has more vertices than its count " + std::to_string(declared));
            leader.vertices.push_back({r.ValueDouble() - ps.blockBaseX, 0, 0});
            break;
        case 20:
            if (!leader.vertices.empty())
                leader.vertices.back().y = r.ValueDouble() - ps.blockBaseY;
            break;
        case 3: leader.dimStyleName = db.names.Intern(r.Value()); break;
        case 71: leader.arrowheadFlag = r.ValueInt(); break;
        case 73: leader.creationFlag = r.ValueInt(); break;
        case 74: leader.hooklineDirection = r.ValueInt(); break;
        case 75: leader.hooklineFlag = r.ValueInt(); break;
        case 40: leader.annotationHeight = static_cast<float>(r.ValueDouble()); break;
        case 41: leader.annotationWidth = static_cast<float>(r.ValueDouble()); break;
        case 1000:
            if (r.Value() == "DSTYLE")
                leader.styleOverrides = ReadStyleOverrides(r);
            break;
        default: ReadCommonGroup(ctx, leader, invisible); break;
        }
    });
    for (const MyPoint &v : leader.vertices)
        ps.entityBox.Grow(v.x, v.y);
    if (invisible)
        return;
    // A leader needs two vertices for the direction of its arrow; with fewer it has none.
    if (leader.vertices.size() >= 2)
        AppendArrow(db, ps, leader, r.DecimalSeparator());
    leader.blockName = ps.currentBlockName;
    db.leaders.Append(std::move(leader));
}

void PlaceForInsert(Leader &leader, const InsertPlacement &placement, ParseState &ps)
{
    PlaceVerticesForInsert(leader.vertices, placement, ps);
}

} // namespace corvane
