#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

namespace corvane {

// One CIRCLE.
struct Circle : EntityCommon {
    double centreX = 0; // 10
    double centreY = 0; // 20
    double radius = 0;  // 40
};

void ParseCircle(ParseContext &ctx);
// Places a copy of a block's circle under an insert into the block being defined. A scale that
// differs between the axes gives a circle of the mean scale, not an ellipse.
void PlaceForInsert(Circle &circle, const InsertPlacement &placement, ParseState &ps);

// The mean of the two scales' sizes: the radius factor of circles and arcs under an insert.
double MeanScale(const InsertPlacement &placement);

} // namespace corvane
