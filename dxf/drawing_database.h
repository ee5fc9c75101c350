#pragma once

#include "dxf/arc.h"
#include "dxf/block.h"
#include "dxf/box.h"
#include "dxf/circle.h"
#include "dxf/dface.h"
#include "dxf/dimens.h"
#include "dxf/dimstyle.h"
#include "dxf/ellipse.h"
#include "dxf/entity_list.h"
#include "dxf/hatch.h"
#include "dxf/insert.h"
#include "dxf/layer.h"
#include "dxf/leader.h"
#include "dxf/line.h"
#include "dxf/mtext.h"
#include "dxf/lwpoly.h"
#include "dxf/name_pool.h"
#include "dxf/point.h"
#include "dxf/polyline.h"
#include "dxf/solid.h"
#include "dxf/spline.h"
#include "dxf/text.h"
#include "dxf/textstyle.h"
#include "dxf/trace.h"
#include "dxf/viewport.h"
#include "dxf/wipeout.h"

#include <string>
#include <vector>

namespace corvane {

// The DXF names of the kinds ForEachBlockContentList visits, in its order.
inline constexpr std::string_view BlockContentKindNames[] = {"LINE",  "CIRCLE", "ARC",    "ELLIPSE",    "POINT",
                                                             "SOLID", "TRACE",  "3DFACE", "LWPOLYLINE", "POLYLINE",
                                                             "HATCH", "SPLINE", "TEXT",   "MTEXT",      "DIMENSION",
                                                             "LEADER", "WIPEOUT"};

// Everything one open DXF drawing holds: a list per entity kind and per table, the boxes, the
// header values the renderer needs. One database per
// open document; it is not copied.
class DrawingDatabase {
public:
    DrawingDatabase();
    DrawingDatabase(const DrawingDatabase &) = delete;
    DrawingDatabase &operator=(const DrawingDatabase &) = delete;

    // Empties every list and returns every header value to its start-up value, so that what a
    // file shows never depends on the file opened before it.
    void Clear();

    // Starts this empty database as a later part of `whole`, read on another thread: the same
    // tables, header values and names (which `whole` must keep until AppendPart); the records
    // read into it are its own. The block list keeps no cursor, so AppendPart can tell whether
    // the part moved it.
    void StartAsPartOf(const DrawingDatabase &whole);
    // Appends the records of `part`, read after every record this database holds, as if they had
    // been read here: numbered on from this database's records, with its extents and names; the
    // block cursor ends where the part left it. `part` is left empty. False, and nothing
    // appended, when the tables differ in size from the part's, as they do when either side
    // added to them.
    bool AppendPart(DrawingDatabase &part);

    // Calls `visit` with every entity list whose records a block can hold and an insert copies,
    // in the order of BlockContentKindNames.
    template <typename Visit>
    void ForEachBlockContentList(Visit &&visit)
    {
        ForEachBlockContentListOf(visit, *this);
    }
    // The same over several databases at once: `visit` gets the lists of one kind, one of each.
    template <typename Visit, typename... Databases>
    static void ForEachBlockContentListOf(Visit &&visit, Databases &...dbs)
    {
        visit(dbs.lines...);
        visit(dbs.circles...);
        visit(dbs.arcs...);
        visit(dbs.ellipses...);
        visit(dbs.points...);
        visit(dbs.solids...);
        visit(dbs.traces...);
        visit(dbs.dfaces...);
        visit(dbs.lwpolys...);
        visit(dbs.polylines...);
        visit(dbs.hatches...);
        visit(dbs.splines...);
        visit(dbs.texts...);
        visit(dbs.mtexts...);
        visit(dbs.dimensions...);
        visit(dbs.leaders...);
        visit(dbs.wipeouts...);
    }

    NamePool names; // declared first: every Name in the lists below points into it

    EntityList<Line> lines;
    EntityList<Circle> circles;
    EntityList<Arc1> arcs;
    EntityList<Ellipse1> ellipses;
    EntityList<Point1> points;
    EntityList<Solid> solids;
    EntityList<Trace> traces;
    EntityList<Dface> dfaces;
    EntityList<Lwpoly> lwpolys;
    EntityList<MPolyline> polylines;
    EntityList<Hatch> hatches;
    EntityList<Spline> splines;
    EntityList<Text1> texts;
    EntityList<Mtext> mtexts;
    EntityList<Dimens> dimensions;
    EntityList<Leader> leaders;
    EntityList<Wipeout> wipeouts;
    EntityList<Viewport> viewports;
    InsertList inserts;
    LayerList layers;
    EntityList<TextStyle> textStyles;
    EntityList<Dimstyle> dimStyles;
    BlockList blocks;

    Box drawingExtents; // all top-level entities
    Box headerExtents;  // $EXTMIN, $EXTMAX
    Box paperExtents;   // $PEXTMIN, $PEXTMAX; incomplete when the file has none

    int builtInArrowheads = 0; // arrowhead SOLID and block pairs the reader added itself

    std::string acadVersion; // $ACADVER, for reports
    int32_t tileMode = 1;    // $TILEMODE; 0 renders paper space
    float measurementFactor = 0; // 1 for imperial drawings, 1/25.4 for metric ones
    char decimalSeparator = '.'; // of the file's numbers; dimensions write their measurements with it
    int32_t pointMode = 0;   // $PDMODE
    double pointSize = 0;    // $PDSIZE
    // Wipeouts show their frames: the WIPEOUTVARIABLES object's display flag (group 70), or a
    // header $WIPEOUTFRAME; shown when the file says neither, as new drawings start.
    bool wipeoutFrame = true;

    // The next number of EntityCommon::order and Insert::order.
    uint32_t NextRecordOrder() { return ++m_recordsRead; }
    Name modelOwnerHandle;
    Name paperOwnerHandle;

private:
    uint32_t m_recordsRead = 0;
};

} // namespace corvane
