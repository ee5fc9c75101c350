#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/entity_list.h"

namespace corvane {

// One block definition. Its entities live in the ordinary entity lists, tagged with its name and
// held relative to its base point.
struct Block {
    Name name;        // 2; the model and paper space blocks are kept upper-cased
    Name layer;       // 8
    Name ownerHandle; // 330
    Box box;          // of the block's entities, in block coordinates
    double baseX = 0; // 10
    double baseY = 0; // 20
};

// True when a block name begins "*D" in either case: an anonymous dimension block.
bool IsDimensionBlockName(std::string_view name);

// Leave the cursor on the first block of that name (or owner handle) and return true, or on the
// last block and return false; an empty list returns false and keeps no cursor.
bool FindBlockByName(EntityList<Block> &blocks, std::string_view name);
bool FindBlockByOwnerHandle(EntityList<Block> &blocks, std::string_view handle);

// Reads one definition up to and including its "0"/"ENDBLK" pair. The BLOCKS section is read
// twice: the first pass keeps only dimension blocks, the second all others, so that dimension
// blocks exist before anything that inserts them.
void ParseBlock(ParseContext &ctx, bool dimensionPass);

} // namespace corvane
