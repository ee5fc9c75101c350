#pragma once

// Helpers shared by the drawer tests: a view with round numbers, a recording run of one drawer,
// and records and inserts appended directly to a database.

#include "render/draw_context.h"
#include "render/recording_canvas.h"

#include <string>
#include <vector>

namespace corvane::test {

using Calls = std::vector<std::string>;
using DrawFn = void (*)(DrawContext &);

// A view window whose top-left corner (left, top) is device (0, 0), `scale` pixels a unit. The
// window is 400 x 300 pixels unless told otherwise.
inline ViewTransform ScaledView(double left, double top, double scale)
{
    ViewTransform view;
    view.viewLeft = left;
    view.viewTop = top;
    view.viewRight = left + 400 / scale;
    view.viewBottom = top - 300 / scale;
    view.viewScaleX = view.viewScaleY = scale;
    return view;
}

// Every call one drawer makes on a recording canvas.
inline Calls Record(DrawFn draw, DrawingDatabase &db, const ViewTransform &view, const RenderOptions &settings = {})
{
    RecordingCanvas canvas;
    DrawContext ctx{db, settings, view, canvas};
    draw(ctx);
    return canvas.Calls();
}

// Only the drawing calls, without pen and brush changes.
inline Calls RecordDrawing(DrawFn draw, DrawingDatabase &db, const ViewTransform &view, const RenderOptions &settings = {})
{
    RecordingCanvas canvas;
    DrawContext ctx{db, settings, view, canvas};
    draw(ctx);
    return canvas.DrawingCalls();
}

// A record of kind T with the default common fields, appended to `list`, inside `block` unless
// that is "NOBLOCK".
template <typename T>
T &AddRecord(DrawingDatabase &db, EntityList<T> &list, std::string_view block = NoBlock, std::string_view layer = "0")
{
    T record;
    static_cast<EntityCommon &>(record) = DefaultCommon(db);
    record.blockName = db.names.Intern(block);
    record.layer = db.names.Intern(layer);
    return list.Append(std::move(record));
}

inline Insert &AddInsert(DrawingDatabase &db, std::string_view block, InsertPlacement placement,
                         std::string_view layer = "0")
{
    Insert insert;
    insert.insertedBlock = db.names.Intern(block);
    insert.layer = db.names.Intern(layer);
    insert.lineType = db.names.Intern("BYLAYER");
    insert.placement = placement;
    return db.inserts.Append(insert);
}

} // namespace corvane::test
