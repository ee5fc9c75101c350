#include "dxf/drawing_database.h"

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
    nestedInserts.clear();
    // Every Name is gone with the lists, so the pool can be emptied too.
    names.Clear();

    entityBox.Reset();
    drawingExtents.Reset();
    headerExtents.Reset();
    paperExtents.Reset();
    currentBlockName = names.Intern(NoBlock);
    blockBaseX = 0;
    blockBaseY = 0;
    attributeSuppression = false;
    builtInArrowheads = 0;
    acadVersion.clear();
    tileMode = 1;
    measurementFactor = 0;
    decimalSeparator = '.';
    pointMode = 0;
    pointSize = 0;
    modelOwnerHandle = Name();
    paperOwnerHandle = Name();
}

} // namespace corvane
