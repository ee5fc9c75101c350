#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

namespace corvane {

// One LINE or 3DLINE entity; coordinates are relative to the base of the block that holds it.
struct Line : EntityCommon {
    double x1 = 0; // 10
    double y1 = 0; // 20
    double x2 = 0; // 11
    double y2 = 0; // 21
};

void ParseLine(ParseContext &ctx);

// Places a copy of a block's line under an insert, into the block being defined: mapped by the
// insert, shifted by minus the current block base, and added to the entity box.
void PlaceForInsert(Line &line, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
