/*
 * Reads a TRACE as a SOLID's corners, appending it only when they parse; placement casts to Solid
 * so the SOLID overload runs instead of recursing.
 */
#include "dxf/trace.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"

namespace corvane {

void ParseTrace(ParseContext &ctx)
{
    Trace trace;
    if (ParseCorners(ctx, trace, "a TRACE entity"))
        ctx.db.traces.Append(std::move(trace));
}

void PlaceForInsert(Trace &trace, const InsertPlacement &placement, ParseState &ps)
{
    PlaceForInsert(static_cast<Solid &>(trace), placement, ps);
}

} // namespace corvane
