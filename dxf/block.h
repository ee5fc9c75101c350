#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/entity_list.h"

#include <unordered_map>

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
    // What its records may paint beyond the box, noted once the drawing is read: its widest
    // polyline in its own units (drawn as that wide a pen), and whether it holds records whose
    // look is sized apart from the box (point symbols, dimensions and leaders with their
    // arrowheads and texts).
    float widestPolyline = 0;
    bool paintsBeyondBox = false;
};

// True when a block name begins "*D" in either case: an anonymous dimension block.
bool IsDimensionBlockName(std::string_view name);

// The BLOCK table in file order, with indexes by name and owner handle. Lookups leave the cursor
// where a walk from the first block would: on the first block found, or on the last block.
class BlockList : private EntityList<Block> {
public:
    using EntityList<Block>::IsEmpty;
    using EntityList<Block>::Size;
    using EntityList<Block>::Rewind;
    using EntityList<Block>::Next;
    using EntityList<Block>::HasCursor;
    using EntityList<Block>::CursorIndex;
    using EntityList<Block>::SetCursor;
    using EntityList<Block>::Current;
    using EntityList<Block>::operator[];
    using EntityList<Block>::begin;
    using EntityList<Block>::end;

    Block &Append(Block block);
    void FreeAll();

    bool FindByName(std::string_view name) { return Find(m_byName, name); }
    bool FindByOwnerHandle(std::string_view handle) { return Find(m_byHandle, handle); }
    // The first block of that name, or null; the cursor stays where it is.
    const Block *Lookup(std::string_view name) const;
    Block *Lookup(std::string_view name);

private:
    bool Find(const std::unordered_map<std::string_view, size_t> &index, std::string_view key);

    std::unordered_map<std::string_view, size_t> m_byName;
    std::unordered_map<std::string_view, size_t> m_byHandle;
};

// Leave the cursor on the first block of that name (or owner handle) and return true, or on the
// last block and return false; an empty list returns false and keeps no cursor.
bool FindBlockByName(BlockList &blocks, std::string_view name);
bool FindBlockByOwnerHandle(BlockList &blocks, std::string_view handle);

// Notes in every block what its records paint beyond its box; run once every record, copies
// made for nested inserts included, is in the database.
void NoteBlockOverreach(DrawingDatabase &db);

// Reads one definition up to and including its "0"/"ENDBLK" pair. The BLOCKS section is read
// twice: the first pass keeps only dimension blocks, the second all others, so that dimension
// blocks exist before anything that inserts them.
void ParseBlock(ParseContext &ctx, bool dimensionPass);

} // namespace corvane
