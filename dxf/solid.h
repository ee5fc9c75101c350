#pragma once

#include "dxf/entity_common.h"

namespace corvane {

// One SOLID: four corners, drawn as a filled polygon in the order 1, 2, 4, 3.
struct Solid : EntityCommon {
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    double x3 = 0, y3 = 0;
    double x4 = 0, y4 = 0;
};

// The name of the built-in arrowhead block that dimensions and leaders place.
inline constexpr std::string_view ArrowBlockName = "Filled_Closed_Arrow";

// Appends the arrowhead SOLID and its block, which every drawing carries from the start of its
// ENTITIES section.
void AppendArrowheadBlock(DrawingDatabase &db);

} // namespace corvane
