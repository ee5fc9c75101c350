#pragma once

#include "dxf/extdata.h"
#include "dxf/lwpoly.h"

namespace corvane {

// One LEADER: a chain of vertices; its arrowhead is an INSERT of an arrow block at the first
// vertex, made when the leader is read.
struct Leader : EntityCommon {
    Name dimStyleName;            // 3
    int32_t arrowheadFlag = 1;    // 71
    int32_t creationFlag = 0;     // 73
    int32_t hooklineDirection = 0; // 74
    int32_t hooklineFlag = 0;     // 75
    float annotationHeight = 0;   // 40
    float annotationWidth = 0;    // 41
    std::vector<MyPoint> vertices; // 76 count, 10, 20
    std::vector<ExtData> styleOverrides; // 1000 "DSTYLE"
};

void ParseLeader(ParseContext &ctx);
void PlaceForInsert(Leader &leader, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
