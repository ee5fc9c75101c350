#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

namespace corvane {

// One POINT. Points on the layer DEFPOINTS (any case) are construction points and not kept.
struct Point1 : EntityCommon {
    double pointX = 0; // 10
    double pointY = 0; // 20
};

void ParsePoint(ParseContext &ctx);
void PlaceForInsert(Point1 &point, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
