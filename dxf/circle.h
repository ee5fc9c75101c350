#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"
#include "dxf/ocs.h"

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

// A circle or arc (angles in radians) of a tilted plane, seen from above: an ellipse, appended to
// the ellipse list with the common fields given; its box grows the entity box.
void AppendPlaneEllipse(ParseContext &ctx, const EntityCommon &common, const Ocs &ocs, double elevation, double cx,
                        double cy, double radius, double start, double end);

// The mean of the two scales' sizes: the radius factor of circles and arcs under an insert.
double MeanScale(const InsertPlacement &placement);

} // namespace corvane
