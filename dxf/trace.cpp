#include "dxf/trace.h"

#include "dxf/drawing_database.h"

namespace corvane {

void ParseTrace(ParseContext &ctx)
{
    Trace trace;
    if (ParseCorners(ctx, trace, "a TRACE entity"))
        ctx.db.traces.Append(std::move(trace));
}

void PlaceForInsert(Trace &trace, const InsertPlacement &placement, DrawingDatabase &db)
{
    PlaceForInsert(static_cast<Solid &>(trace), placement, db);
}

} // namespace corvane
