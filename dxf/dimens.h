#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

#include <string>

namespace corvane {

// One DIMENSION. Its picture is its anonymous block (a name beginning "*D"), placed by an
// INSERT at top level or copied into the block that holds the dimension.
struct Dimens : EntityCommon {
    double defPointX = 0, defPointY = 0;       // 10, 20
    double textMidX = 0, textMidY = 0;         // 11, 21, not shifted by the block base
    double blockInsertX = 0, blockInsertY = 0; // 12, 22
    double defPoint2X = 0, defPoint2Y = 0;     // 13, 23
    double defPoint3X = 0, defPoint3Y = 0;     // 14, 24
    Name dimBlock;                             // 2
    int32_t dimType = 0;                       // 70
    double measurement = 0;                    // 42
    std::string textOverride;                  // 1
    Name dimStyleName;                         // 3
    float dimRotation = 0;                     // 50, degrees
};

void ParseDimension(ParseContext &ctx);
void PlaceForInsert(Dimens &dimension, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
