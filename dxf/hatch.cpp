#include "dxf/hatch.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseHatch(ParseContext &ctx)
{
    // Passed over until the hatch parser is written.
    ctx.reader.ReadRecordGroups("a HATCH entity", [](int) {});
    ctx.db.entityBox.Reset();
}

void PlaceForInsert(Hatch &, const InsertPlacement &, DrawingDatabase &) {}

} // namespace corvane
