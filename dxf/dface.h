#pragma once

#include "dxf/solid.h"

namespace corvane {

// One 3DFACE: four corners and the flags of its invisible edges (group 70); drawn as an outline.
struct Dface : Solid {
    int32_t edgeFlags = 0;
};

void ParseDface(ParseContext &ctx);
void PlaceForInsert(Dface &face, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
