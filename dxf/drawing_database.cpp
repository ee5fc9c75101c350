#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"

namespace corvane {

DrawingDatabase::DrawingDatabase()
{
    Clear();
}

void DrawingDatabase::Clear()
{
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
    m_recordsRead = 0;
    modelOwnerHandle = Name();
    paperOwnerHandle = Name();
}

} // namespace corvane

namespace corvane {

ParseState::ParseState(DrawingDatabase &db, TextMetrics *metrics)
    : db(db), metrics(metrics ? *metrics : m_estimate), currentBlockName(db.names.Intern(NoBlock))
{
}

} // namespace corvane
