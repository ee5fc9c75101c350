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

// Appends, under the block being defined, a copy of every line of `blockName` placed by
// `placement`, shifted by minus the current block base; grows the entity box by every copy.
void CopyLinesForInsert(DrawingDatabase &db, std::string_view blockName, const InsertPlacement &placement);

} // namespace corvane
