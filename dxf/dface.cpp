/*
 * Reads a 3DFACE with the corner reader it shares with Solid, also taking its edge flags, and
 * places it under an insert exactly as a Solid is placed.
 */
#include "dxf/dface.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"

namespace corvane {

void ParseDface(ParseContext &ctx)
{
    Dface face;
    if (ParseCorners(ctx, face, "a 3DFACE entity", &face.edgeFlags))
        ctx.db.dfaces.Append(std::move(face));
}

void PlaceForInsert(Dface &face, const InsertPlacement &placement, ParseState &ps)
{
    PlaceForInsert(static_cast<Solid &>(face), placement, ps);
}

} // namespace corvane
