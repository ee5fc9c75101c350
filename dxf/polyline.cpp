#include "dxf/polyline.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParsePolyline(ParseContext &ctx)
{
    // Passed over until the polyline parsers are written.
    ctx.reader.ReadRecordGroups("a POLYLINE entity", [](int) {});
    ctx.db.entityBox.Reset();
}

void PlaceForInsert(MPolyline &, const InsertPlacement &, DrawingDatabase &) {}

} // namespace corvane
