#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/insert.h"

namespace corvane {

// One ELLIPSE: centre, major axis end point relative to the centre, minor-to-major ratio and the
// parameter range (radians) of the part drawn.
struct Ellipse1 : EntityCommon {
    double centreX = 0;    // 10
    double centreY = 0;    // 20
    double majorX = 0;     // 11
    double majorY = 0;     // 21, negated when the extrusion points down
    double axisRatio = 0;  // 40
    double startParam = 0; // 41
    double endParam = 0;   // 42
};

void ParseEllipse(ParseContext &ctx);

// Grows a box by the part of the ellipse that is drawn.
void GrowBoxByEllipse(Box &box, const Ellipse1 &ellipse);
void PlaceForInsert(Ellipse1 &ellipse, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
