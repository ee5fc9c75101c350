/*
 * Resets, splits and joins a drawing database. Clear returns every list and header value to its
 * start-up state. StartAsPartOf gives a part database, read on another thread, the whole's tables
 * and header values. AppendPart then moves the part's records onto the whole, renumbering their
 * order, and takes over the part's names. ParseState's constructor is defined here too.
 */
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"

namespace corvane {

DrawingDatabase::DrawingDatabase()
{
    Clear();
}

void DrawingDatabase::Clear()
{
    // Visited through the same helper AppendPart uses, so every content kind that is moved is also
    // freed.
    ForEachBlockContentList([](auto &list) { list.FreeAll(); });
    inserts.FreeAll();
    viewports.FreeAll();
    layers.FreeAll();
    textStyles.FreeAll();
    dimStyles.FreeAll();
    blocks.FreeAll();
    // Every Name is gone with the lists, so the pool can be emptied too.
    names.Clear();

    drawingExtents.Reset();
    headerExtents.Reset();
    paperExtents.Reset();
    builtInArrowheads = 0;
    acadVersion.clear();
    tileMode = 1;
    measurementFactor = 0;
    decimalSeparator = '.';
    pointMode = 0;
    pointSize = 0;
    wipeoutFrame = true;
    // Numbering restarts, so after a Clear NextRecordOrder gives the first record the order 1.
    m_recordsRead = 0;
    modelOwnerHandle = Name();
    paperOwnerHandle = Name();
}

namespace {

// Moves the records of `from` to the end of `to`, numbered on by `by`; `to` reuses the chunks of
// `from` as they empty, so that the records are not held twice.
template <typename List>
void MoveRecords(List &from, List &to, uint32_t by)
{
    // A part whose records carry the orders 1 to 3, appended to a database that has read 10
    // records, ends with the orders 11 to 13.
    to.AppendAllOf(from, [by](auto &record) { record.order += by; });
}

} // namespace

void DrawingDatabase::StartAsPartOf(const DrawingDatabase &whole)
{
    // Clear first, so the part's entity lists start empty while its tables are copies of the
    // whole's.
    Clear();
    names.StartFrom(whole.names);
    layers = whole.layers;
    textStyles = whole.textStyles;
    dimStyles = whole.dimStyles;
    blocks = whole.blocks;
    blocks.SetCursor(EntityList<Block>::NoCursor);
    headerExtents = whole.headerExtents;
    paperExtents = whole.paperExtents;
    builtInArrowheads = whole.builtInArrowheads;
    acadVersion = whole.acadVersion;
    tileMode = whole.tileMode;
    measurementFactor = whole.measurementFactor;
    decimalSeparator = whole.decimalSeparator;
    pointMode = whole.pointMode;
    pointSize = whole.pointSize;
    wipeoutFrame = whole.wipeoutFrame;
}

bool DrawingDatabase::AppendPart(DrawingDatabase &part)
{
    // The sizes are the only check made. On a mismatch the part is refused before any record
    // moves.
    if (part.layers.Size() != layers.Size() || part.textStyles.Size() != textStyles.Size() ||
        part.dimStyles.Size() != dimStyles.Size() || part.blocks.Size() != blocks.Size() ||
        part.builtInArrowheads != builtInArrowheads)
        return false;
    // Taken before m_recordsRead grows by the part's count, so the part's numbering continues from
    // this database's count.
    const uint32_t by = m_recordsRead;
    ForEachBlockContentListOf([by](auto &to, auto &from) { MoveRecords(from, to, by); }, *this, part);
    MoveRecords(part.viewports, viewports, by);
    MoveRecords(part.inserts, inserts, by);
    // The part starts with no cursor, so a cursor here means the part moved it; otherwise this
    // database keeps its own.
    if (part.blocks.HasCursor())
        blocks.SetCursor(part.blocks.CursorIndex());
    drawingExtents.Merge(part.drawingExtents);
    m_recordsRead += part.m_recordsRead;
    // Adopted before part.Clear, because Clear empties the part's pool and the Names of the moved
    // records point into it.
    names.Adopt(part.names);
    part.Clear();
    return true;
}

} // namespace corvane

namespace corvane {

// When the caller gives no metrics, the state's own estimate is used. currentBlockName starts as
// the interned NoBlock, which the entity parsers take to mean top level.
ParseState::ParseState(DrawingDatabase &db, TextMetrics *metrics)
    : db(db), metrics(metrics ? *metrics : m_estimate), currentBlockName(db.names.Intern(NoBlock))
{
}

} // namespace corvane
