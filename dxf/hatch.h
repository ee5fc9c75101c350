#pragma once

#include "dxf/lwpoly.h"

#include <vector>

namespace corvane {

// One HATCH: every boundary path as a closed outline of vertices with bulges (holes stay holes
// when the paths are filled together with the alternate rule), its pattern name and angle, and
// whether it is filled solid.
struct Hatch : EntityCommon {
    Name patternName;        // 2, "ANSI31" when absent
    float patternAngle = 0;  // 53, degrees
    int32_t solidFill = 0;   // 70
    std::vector<std::vector<MyPoint>> loops; // 91 paths, each from 92/93/72/73/10/20/42/...
};

void ParseHatch(ParseContext &ctx);
void PlaceForInsert(Hatch &hatch, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
