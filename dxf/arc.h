#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/insert.h"

namespace corvane {

// One ARC, counter-clockwise from startAngle to endAngle (radians, endAngle >= startAngle).
struct Arc1 : EntityCommon {
    double centreX = 0;    // 10
    double centreY = 0;    // 20
    double radius = 0;     // 40
    double startAngle = 0; // 50, degrees in the file
    double endAngle = 0;   // 51
};

void ParseArc(ParseContext &ctx);
void PlaceForInsert(Arc1 &arc, const InsertPlacement &placement, ParseState &ps);

// Grows a box by the points of a circle's arc from angle a1 to a2 (a1 <= a2, radians): the
// extreme points the arc passes strictly inside, as multiples of a quarter turn up to 7/2 pi.
void GrowBoxByArcExtremes(Box &box, double cx, double cy, double r, double a1, double a2);

// Angle constants as DXF writers have long rounded them, to ten decimals.
inline constexpr double HalfPi = 1.5707963268;
inline constexpr double Pi = 3.1415926536;
inline constexpr double ThreeHalfPi = 4.7123889804;
inline constexpr double TwoPi = 6.2831853072;

} // namespace corvane
