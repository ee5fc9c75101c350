#pragma once

#include "dxf/insert.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class DrawingDatabase;
class ParseState;

// Appends, under the block being defined (the parse state's current block name and base), a copy
// of every record of block `source` of every kind a block can hold, placed by `placement`; the
// entity box grows by every copy. The copies take at most `budget` bytes; returns what they take.
size_t CopyBlockContents(DrawingDatabase &db, ParseState &ps, std::string_view source, const InsertPlacement &placement,
                         size_t budget = static_cast<size_t>(-1));

// Copies the contents of every block that was inserted inside another block into that block,
// once every block has been read: inner blocks first, so the order of definitions does not
// matter. A block that inserts itself, directly or through others, skips that insert; all
// copies together stay within the parse state's copy budget. Each problem adds one sentence to
// `warnings`.
void ExpandNestedInserts(DrawingDatabase &db, ParseState &ps, std::vector<std::string> &warnings);

} // namespace corvane
