#include "dxf/lwpoly.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

void ParseLwpolyline(ParseContext &ctx)
{
    // Passed over until the polyline parsers are written.
    ctx.reader.ReadRecordGroups("an LWPOLYLINE entity", [](int) {});
    ctx.db.entityBox.Reset();
}

void PlaceForInsert(Lwpoly &, const InsertPlacement &, DrawingDatabase &) {}

void GrowBoxByPolyline(Box &, std::span<const MyPoint>) {}

void PlaceVerticesForInsert(std::vector<MyPoint> &, const InsertPlacement &, DrawingDatabase &) {}

} // namespace corvane
