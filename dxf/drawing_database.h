#pragma once

#include "dxf/block.h"
#include "dxf/box.h"
#include "dxf/entity_list.h"
#include "dxf/insert.h"
#include "dxf/layer.h"
#include "dxf/line.h"
#include "dxf/name_pool.h"
#include "dxf/solid.h"

#include <string>

namespace corvane {

// Everything one open DXF drawing holds: a list per entity kind and per table, the boxes, the
// header values the renderer needs and the context of the block being defined. One database per
// open document; it is not copied.
class DrawingDatabase {
public:
    DrawingDatabase();
    DrawingDatabase(const DrawingDatabase &) = delete;
    DrawingDatabase &operator=(const DrawingDatabase &) = delete;

    // Empties every list and returns every header value to its start-up value, so that what a
    // file shows never depends on the file opened before it.
    void Clear();

    NamePool names; // declared first: every Name in the lists below points into it

    EntityList<Line> lines;
    EntityList<Solid> solids;
    LayerList layers;
    EntityList<Block> blocks;
    EntityList<Insert> inserts;

    Box entityBox;      // the entity being parsed, in block coordinates
    Box drawingExtents; // all top-level entities
    Box headerExtents;  // $EXTMIN, $EXTMAX
    Box paperExtents;   // $PEXTMIN, $PEXTMAX; incomplete when the file has none

    Name currentBlockName; // "NOBLOCK" outside block definitions
    double blockBaseX = 0;
    double blockBaseY = 0;

    int builtInArrowheads = 0; // arrowhead SOLID and block pairs the reader added itself

    std::string acadVersion; // $ACADVER, for reports
    int32_t tileMode = 1;    // $TILEMODE; 0 renders paper space
    float measurementFactor = 0; // 1 for imperial drawings, 1/25.4 for metric ones
    int32_t pointMode = 0;   // $PDMODE
    double pointSize = 0;    // $PDSIZE
    Name modelOwnerHandle;
    Name paperOwnerHandle;
};

} // namespace corvane
