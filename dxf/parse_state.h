#pragma once

#include "dxf/box.h"
#include "dxf/insert.h"
#include "dxf/name_pool.h"
#include "dxf/ocs.h"
#include "dxf/text_layout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

class DrawingDatabase;

// An INSERT met inside a block definition, waiting until every block has been read to copy its
// block's contents into the enclosing block.
struct NestedInsert {
    Name enclosingBlock;
    double enclosingBaseX = 0;
    double enclosingBaseY = 0;
    Name insertedBlock;
    InsertPlacement placement;
    InsertArray array;
};

// What the reader keeps while it parses one file and drops when it is done: the box of the
// entity being parsed, the block being defined and its base point, the attribute rule of
// invisible inserts, the inserts inside blocks that wait for every block to be known. The
// database holds only what the drawing is.
class ParseState {
    EstimatedTextMetrics m_estimate; // first: `metrics` may refer to it

public:
    explicit ParseState(DrawingDatabase &db, TextMetrics *metrics = nullptr);
    ParseState(const ParseState &) = delete;
    ParseState &operator=(const ParseState &) = delete;

    DrawingDatabase &db;
    // Measures texts for their boxes; the estimate when the load was given none.
    TextMetrics &metrics;

    Box entityBox;                   // the entity being parsed, in block coordinates
    bool entityInPaperSpace = false; // the entity being parsed carries 67 = 1
    // Set by a parser that read its entity but cannot draw it: its kind is reported as
    // unsupported, as if no parser had taken it.
    bool entityUnsupported = false;
    Name currentBlockName;           // "NOBLOCK" outside block definitions
    double blockBaseX = 0;
    double blockBaseY = 0;
    // Set by an invisible INSERT followed by attributes: its ATTRIBs are not kept.
    bool attributeSuppression = false;

    std::vector<NestedInsert> nestedInserts; // until every block has been read
    // Where parsers note what they read but could not use in full; may be null.
    std::vector<std::string> *warnings = nullptr;
    void Warn(std::string warning)
    {
        if (warnings)
            warnings->push_back(std::move(warning));
    }

    // Bytes the copies nested inserts make may take in all, however many BLOCKS sections the
    // file has; beyond it the copying stops with one warning.
    size_t copyBudget = static_cast<size_t>(-1);
    size_t copiedBytes = 0;

    // A point of an inserted block's record copied into the block being defined: placed by the
    // insert, then shifted by minus the current block base. PlaceAndGrow also widens the entity
    // box by the placed point.
    void PlaceInCurrentBlock(const InsertPlacement &placement, double &x, double &y) const
    {
        InsertTransform(placement, x, y, x, y);
        x -= blockBaseX;
        y -= blockBaseY;
    }
    // A point of an entity's plane, read as block coordinates, moved to where the plane puts it
    // seen from above; the mapping acts on the file's coordinates, before the block base is
    // taken off.
    void PlaceInPlane(const Ocs &ocs, double &x, double &y, double z) const
    {
        if (ocs.IsWorld())
            return;
        ocs.ToWorld(x + blockBaseX, y + blockBaseY, z, x, y);
        x -= blockBaseX;
        y -= blockBaseY;
    }
    void PlaceAndGrow(const InsertPlacement &placement, double &x, double &y)
    {
        PlaceInCurrentBlock(placement, x, y);
        entityBox.Grow(x, y);
    }
};

} // namespace corvane
