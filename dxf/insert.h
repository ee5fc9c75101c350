#pragma once

#include "dxf/entity_common.h"
#include "dxf/entity_list.h"

namespace corvane {

// Rotates the point (x, y) about the origin by `angle` radians and returns the coordinate on the
// requested axis. Coordinates beyond 1e30 are clamped first so that the squares stay finite.
enum class Axis { X, Y };
double RotatePoint(double x, double y, double angle, Axis axis);

// Where a block point lands under an insert: scale, then rotate about the block's base point
// (already subtracted from block coordinates), then move to the insertion point.
struct InsertPlacement {
    double insertX = 0;
    double insertY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0; // radians
};
void InsertTransform(const InsertPlacement &placement, double x, double y, double &outX, double &outY);

// One INSERT met outside block definitions (and the inserts dimensions and leaders place). Its
// block's entities are drawn once for every insert of the block.
struct Insert {
    Name insertedBlock;    // 2
    Name ownerHandle;      // 330
    bool paperSpace = false; // 67
    InsertPlacement placement; // 10, 20, 41, 42, 50 (radians)
    int32_t columnCount = 1;   // 70
    int32_t rowCount = 1;      // 71
    double columnSpacing = 0;  // 44
    double rowSpacing = 0;     // 45
    int32_t colour = ColourByLayer; // 62
    Name layer;                // 8
    Name lineType;             // 6
};

// Walks the insert list forward from its cursor (it does not rewind) to the next insert of the
// block `name`, leaving the cursor there or on the last insert. True when one was found, unless
// the block is a dimension block ("*D...") and dimension blocks are switched off.
bool IsBlockInserted(EntityList<Insert> &inserts, std::string_view name, bool drawDimensionBlocks);

} // namespace corvane
