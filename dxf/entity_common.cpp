/*
 * Fills the fields every entity shares. DefaultCommon starts a record on layer "0" with line type
 * "BYLAYER" and takes the database's next record order. A parser's default case then passes each
 * group it does not handle to ReadCommonGroup, which overwrites those defaults.
 */
#include "dxf/entity_common.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

namespace corvane {

EntityCommon DefaultCommon(DrawingDatabase &db)
{
    EntityCommon common;
    common.layer = db.names.Intern("0");
    common.lineType = db.names.Intern("BYLAYER");
    common.order = db.NextRecordOrder();
    return common;
}

int32_t TrueColourOf(int32_t value)
{
    // Only the low 24 bits are kept, so 0x12FF8000 gives 0xFF8000, and a negative value such as -1
    // gives 0xFFFFFF rather than NoTrueColour.
    return value & 0xFFFFFF;
}

bool ReadCommonGroup(ParseContext &ctx, EntityCommon &common, bool &invisible)
{
    DxfReader &r = ctx.reader;
    switch (r.GroupCode()) {
    case 60:
        invisible = r.ValueBool();
        return true;
    case 62:
        common.colour = r.ValueInt();
        return true;
    case 420:
        common.trueColour = TrueColourOf(r.ValueInt());
        return true;
    case 67:
        common.paperSpace = r.ValueBool();
        // Paper space is also copied into the parse state, so it is known outside this record's
        // own fields.
        ctx.state.entityInPaperSpace = common.paperSpace;
        return true;
    case 330:
        common.ownerHandle = ctx.db.names.Intern(r.Value());
        return true;
    case 8:
        common.layer = ctx.db.names.Intern(r.Value());
        return true;
    case 6:
        common.lineType = ctx.db.names.Intern(r.Value());
        return true;
    default:
        return false;
    }
}

} // namespace corvane
