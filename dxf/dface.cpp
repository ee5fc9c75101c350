#include "dxf/dface.h"

#include "dxf/drawing_database.h"

namespace corvane {

void ParseDface(ParseContext &ctx)
{
    Dface face;
    if (ParseCorners(ctx, face, "a 3DFACE entity", &face.edgeFlags))
        ctx.db.dfaces.Append(std::move(face));
}

void PlaceForInsert(Dface &face, const InsertPlacement &placement, DrawingDatabase &db)
{
    PlaceForInsert(static_cast<Solid &>(face), placement, db);
}

} // namespace corvane
