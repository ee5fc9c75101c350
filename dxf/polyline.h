#pragma once

#include "dxf/lwpoly.h"

namespace corvane {

// One POLYLINE with its VERTEX records, as a chain of vertices in X and Y. A closed polyline is
// stored with its first vertex repeated at the end. Polyface meshes become one closed record per
// face and polygon meshes one record per grid line.
struct MPolyline : EntityCommon {
    float width = 0; // the last group 40 read
    std::vector<MyPoint> vertices;
};

void ParsePolyline(ParseContext &ctx);
void PlaceForInsert(MPolyline &polyline, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
