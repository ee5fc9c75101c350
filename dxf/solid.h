#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

namespace corvane {

// One SOLID: four corners in file order; the drawer joins them 1, 2, 4, 3.
struct Solid : EntityCommon {
    double x1 = 0, y1 = 0; // 10, 20
    double x2 = 0, y2 = 0; // 11, 21
    double x3 = 0, y3 = 0; // 12, 22
    double x4 = 0, y4 = 0; // 13, 23
};

// The name of the built-in arrowhead block that dimensions and leaders place.
inline constexpr std::string_view ArrowBlockName = "Filled_Closed_Arrow";

// Appends the arrowhead SOLID and its block, which every drawing carries from the start of its
// ENTITIES section.
void AppendArrowheadBlock(DrawingDatabase &db);

void ParseSolid(ParseContext &ctx);
void PlaceForInsert(Solid &solid, const InsertPlacement &placement, ParseState &ps);

// The parse that SOLID, TRACE and 3DFACE share: four corners, each coordinate widening the
// entity box as it is read; 3DFACE passes `edgeFlags` for its group 70. A missing fourth corner
// repeats the third, as three-cornered faces are written that way. Returns false for an
// invisible entity, which is not to be kept.
bool ParseCorners(ParseContext &ctx, Solid &corners, const char *what, int32_t *edgeFlags = nullptr);

} // namespace corvane
