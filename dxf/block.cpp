#include "dxf/block.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"
#include "dxf/entity_kinds.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

template <typename Field>
bool FindBlockBy(EntityList<Block> &blocks, std::string_view text, Field field)
{
    if (blocks.IsEmpty())
        return false;
    blocks.Rewind();
    do {
        if (blocks.Current().*field == text)
            return true;
    } while (blocks.Next());
    return false;
}

std::string UpperCased(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

} // namespace

bool IsDimensionBlockName(std::string_view name)
{
    return name.size() >= 2 && name[0] == '*' && (name[1] == 'D' || name[1] == 'd');
}

bool FindBlockByName(EntityList<Block> &blocks, std::string_view name)
{
    return FindBlockBy(blocks, name, &Block::name);
}

bool FindBlockByOwnerHandle(EntityList<Block> &blocks, std::string_view handle)
{
    return FindBlockBy(blocks, handle, &Block::ownerHandle);
}

void ParseBlock(ParseContext &ctx, bool dimensionPass)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    db.currentBlockName = db.names.Intern(NoBlock);
    db.blockBaseX = 0;
    db.blockBaseY = 0;
    Block block;
    block.layer = db.names.Intern("0");
    db.entityBox.Reset();
    bool inHeader = true;
    bool accepted = true;
    bool hasContent = false;
    bool ended = false;

    while (r.HasPair()) {
        r.ReadPair();
        const int code = r.GroupCode();
        if (inHeader) {
            switch (code) {
            case 2:
                db.currentBlockName = db.names.Intern(r.Value());
                break;
            case 8:
                block.layer = db.names.Intern(r.Value());
                break;
            case 330:
                block.ownerHandle = db.names.Intern(r.Value());
                break;
            case 10:
                db.blockBaseX = r.ValueDouble();
                break;
            case 20:
                db.blockBaseY = r.ValueDouble();
                break;
            default:
                break;
            }
        }
        if (!(db.currentBlockName == NoBlock) && IsDimensionBlockName(db.currentBlockName) != dimensionPass)
            accepted = false;
        if (code != 0)
            continue;
        inHeader = false;
        if (r.Value() == "ENDBLK") {
            ended = true;
            break;
        }
        if (!accepted)
            continue;
        if (const EntityKind *kind = FindEntityKind(r.Value()); kind && kind->parseInBlock) {
            kind->parseInBlock(ctx);
            block.box.Merge(db.entityBox);
            hasContent = true;
        }
    }

    const Name name = db.currentBlockName;
    block.baseX = db.blockBaseX;
    block.baseY = db.blockBaseY;
    db.currentBlockName = db.names.Intern(NoBlock);
    db.blockBaseX = 0;
    db.blockBaseY = 0;
    if (!ended)
        r.Fail(DxfErrorKind::Truncated, "the file ends inside the definition of block '" + name.Str() + "'");
    if (!accepted)
        return;

    if (!block.box.IsComplete())
        hasContent = false;
    block.name = name;
    // Model and paper space blocks are kept, under upper-case names, even when empty: the
    // paper-space render looks them up by those names.
    const std::string upper = UpperCased(name.View());
    if (upper == "*MODEL_SPACE" || upper.find("*PAPER_SPACE") != std::string::npos) {
        hasContent = true;
        block.name = db.names.Intern(upper);
    }
    if (!hasContent)
        return;
    db.blocks.Append(std::move(block));
}

} // namespace corvane
