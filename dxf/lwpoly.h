#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/insert.h"
#include "dxf/ocs.h"

#include <span>
#include <vector>

namespace corvane {

// One polyline vertex; `bulge` shapes the segment to the next vertex (tan of a quarter of its
// included angle, positive counter-clockwise; 0 straight).
struct MyPoint {
    double x = 0;     // 10
    double y = 0;     // 20
    double bulge = 0; // 42
    friend bool operator==(const MyPoint &, const MyPoint &) = default;
};

// One LWPOLYLINE. A closed polyline is stored with its first vertex repeated at the end.
struct Lwpoly : EntityCommon {
    float constantWidth = 0; // 43
    std::vector<MyPoint> vertices;
};

void ParseLwpolyline(ParseContext &ctx);
void PlaceForInsert(Lwpoly &polyline, const InsertPlacement &placement, ParseState &ps);

// Grows a box by a vertex chain, bulged segments by the extreme points of their arcs.
void GrowBoxByPolyline(Box &box, std::span<const MyPoint> vertices);

// Maps a vertex chain by an insert, shifted by minus the current block base, growing the entity
// box by every mapped vertex. A mirroring insert reverses the sense of every bulge.
void PlaceVerticesForInsert(std::vector<MyPoint> &vertices, const InsertPlacement &placement, ParseState &ps);

// Moves a vertex chain of an entity's plane (at elevation z) to where the plane puts it. A plane
// seen from below reverses every bulge; on a tilted plane arcs are no longer circular and their
// segments become runs of straight ones.
void PlaceVerticesInPlane(std::vector<MyPoint> &vertices, const Ocs &ocs, double z, const ParseState &ps);

} // namespace corvane
