/*
 * Reads block definitions and keeps them in a list indexed by name and owner handle. ParseBlock
 * gives each entity in a definition to the in-block parser of its kind and merges the box each one
 * leaves in ParseState.entityBox into the block's box. A block is stored only if it has content or
 * is a model or paper space block. After every record is in the database, NoteBlockOverreach marks
 * the blocks whose records paint beyond that box.
 */
#include "dxf/block.h"

#include "common/text.h"
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"
#include "dxf/entity_kinds.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace corvane {

namespace {

} // namespace

bool IsDimensionBlockName(std::string_view name)
{
    // Only the first two bytes are checked, so "*D", "*D12" and "*dim" all count.
    return name.size() >= 2 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd');
}

Block &BlockList::Append(Block block)
{
    Block &stored = EntityList<Block>::Append(std::move(block));
    // try_emplace keeps the first index given for a key, so a lookup finds the first block of that
    // name or handle, where a walk from the start would stop.
    m_byName.try_emplace(stored.name.View(), Size() - 1);
    m_byHandle.try_emplace(stored.ownerHandle.View(), Size() - 1);
    return stored;
}

void BlockList::FreeAll()
{
    // The indexes hold positions in the list, so they are cleared together with it.
    m_byName.clear();
    m_byHandle.clear();
    EntityList<Block>::FreeAll();
}

const Block *BlockList::Lookup(std::string_view name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &(*this)[found->second];
}

Block *BlockList::Lookup(std::string_view name)
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &(*this)[found->second];
}

bool BlockList::Find(const std::unordered_map<std::string_view, size_t> &index, std::string_view key)
{
    // An empty list has no last block for the cursor, so the cursor is left alone.
    if (IsEmpty())
        return false;
    const auto found = index.find(key);
    // A miss puts the cursor on the last block, where a walk from the first block would end.
    SetCursor(found == index.end() ? Size() - 1 : found->second);
    return found != index.end();
}

bool FindBlockByName(BlockList &blocks, std::string_view name)
{
    return blocks.FindByName(name);
}

bool FindBlockByOwnerHandle(BlockList &blocks, std::string_view handle)
{
    return blocks.FindByOwnerHandle(handle);
}

void ParseBlock(ParseContext &ctx, bool dimensionPass)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    ps.currentBlockName = db.names.Intern(NoBlock);
    ps.blockBaseX = 0;
    ps.blockBaseY = 0;
    Block block;
    block.layer = db.names.Intern("0");
    ps.entityBox.Reset();
    bool inHeader = true;
    bool accepted = true;
    bool hasContent = false;
    bool ended = false;
    // The count before reading tells, at the end, whether this definition added any nested
    // inserts.
    const size_t nestedBefore = ps.nestedInserts.size();

    while (r.HasPair()) {
        r.ReadPair();
        const int code = r.GroupCode();
        // Header groups are taken only until the first 0 group; after that, codes 2, 8, 10 and 20
        // belong to the entities.
        if (inHeader) {
            switch (code) {
            case 2:
                ps.currentBlockName = db.names.Intern(r.Value());
                break;
            case 8:
                block.layer = db.names.Intern(r.Value());
                break;
            case 330:
                block.ownerHandle = db.names.Intern(r.Value());
                break;
            case 10:
                ps.blockBaseX = r.ValueDouble();
                break;
            case 20:
                ps.blockBaseY = r.ValueDouble();
                break;
            default:
                break;
            }
        }
        // This is checked after every pair because the 2 group may come anywhere in the header,
        // and once false it stays false. The dimension pass accepts only *D blocks, and the other
        // pass accepts only the rest.
        if (!(ps.currentBlockName == NoBlock) && IsDimensionBlockName(ps.currentBlockName) != dimensionPass)
            accepted = false;
        if (code != 0)
            continue;
        inHeader = false;
        // ENDBLK ends even a rejected definition, so the reader always gets past it.
        if (r.Value() == "ENDBLK") {
            ended = true;
            break;
        }
        if (!accepted)
            continue;
        // An entity whose kind has no in-block parser is skipped, because the loop reads past its
        // groups up to the next 0 group.
        if (const EntityKind *kind = FindEntityKind(r.Value()); kind && kind->parseInBlock) {
            kind->parseInBlock(ctx);
            block.box.Merge(ps.entityBox);
            hasContent = true;
        }
    }

    const Name name = ps.currentBlockName;
    block.baseX = ps.blockBaseX;
    block.baseY = ps.blockBaseY;
    // The block name and base point are reset so that entities read after the block are not tagged
    // with it or shifted by it.
    ps.currentBlockName = db.names.Intern(NoBlock);
    ps.blockBaseX = 0;
    ps.blockBaseY = 0;
    if (!ended)
        r.Fail(DxfErrorKind::Truncated, "the file ends inside the definition of block '" + name.Str() + "'");
    if (!accepted)
        return;

    // If any axis was never grown, for instance by entities that set X but not Y, the block counts
    // as having no content.
    if (!block.box.IsComplete())
        hasContent = false;
    // A block that holds only inserts of other blocks gets its contents, and its box, once every
    // block has been read.
    if (ps.nestedInserts.size() > nestedBefore)
        hasContent = true;
    block.name = name;
    // Model and paper space blocks are kept, under upper-case names, even when empty: the
    // paper-space render looks them up by those names.
    const std::string upper = AsciiUpper(name.View());
    // find also matches numbered names such as *PAPER_SPACE0 and *PAPER_SPACE1.
    if (upper == "*MODEL_SPACE" || upper.find("*PAPER_SPACE") != std::string::npos) {
        hasContent = true;
        block.name = db.names.Intern(upper);
    }
    if (!hasContent)
        return;
    db.blocks.Append(std::move(block));
}

void NoteBlockOverreach(DrawingDatabase &db)
{
    const auto blockOf = [&](const EntityCommon &record) -> Block * {
        // Records outside any block are skipped, and a name the list does not hold, such as that
        // of an empty block that was dropped, gives null.
        return record.blockName == NoBlock ? nullptr : db.blocks.Lookup(record.blockName);
    };
    const auto noteWidth = [&](const EntityCommon &record, float width) {
        // A zero width is ignored, and a negative width counts by its size.
        if (width != 0)
            if (Block *block = blockOf(record))
                block->widestPolyline = std::max(block->widestPolyline, std::abs(width));
    };
    const auto noteBeyond = [&](const EntityCommon &record) {
        if (Block *block = blockOf(record))
            block->paintsBeyondBox = true;
    };
    for (const Lwpoly &polyline : db.lwpolys)
        noteWidth(polyline, polyline.constantWidth);
    for (const MPolyline &polyline : db.polylines)
        noteWidth(polyline, polyline.width);
    for (const Point1 &point : db.points)
        noteBeyond(point);
    for (const Dimens &dimension : db.dimensions)
        noteBeyond(dimension);
    for (const Leader &leader : db.leaders)
        noteBeyond(leader);
}

} // namespace corvane
