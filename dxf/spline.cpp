#include "dxf/spline.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseSpline(ParseContext &ctx)
{
    // Passed over until the spline parser is written.
    ctx.reader.ReadRecordGroups("a SPLINE entity", [](int) {});
    ctx.db.entityBox.Reset();
}

void PlaceForInsert(Spline &, const InsertPlacement &, DrawingDatabase &) {}

} // namespace corvane
