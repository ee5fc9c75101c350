/*
 * Maps the group-0 name that starts an entity record to its two parsers, one for top level and one
 * for inside a block definition. FindEntityKind searches a fixed table in order, and a null result
 * means the name has no parser.
 */
#include "dxf/entity_kinds.h"

#include "dxf/drawing_database.h"
#include "dxf/table.h"

#include <array>

namespace corvane {

namespace {

// Some names share parsers: 3DLINE is read as LINE and ATTRIB as TEXT. Only INSERT and ACAD_TABLE
// use a different parser inside a block.
constexpr std::array Kinds = {
    EntityKind{"LINE", ParseLine, ParseLine},
    EntityKind{"3DLINE", ParseLine, ParseLine},
    EntityKind{"CIRCLE", ParseCircle, ParseCircle},
    EntityKind{"ARC", ParseArc, ParseArc},
    EntityKind{"INSERT", ParseInsert, ParseNestedInsert},
    EntityKind{"LWPOLYLINE", ParseLwpolyline, ParseLwpolyline},
    EntityKind{"POLYLINE", ParsePolyline, ParsePolyline},
    EntityKind{"3DFACE", ParseDface, ParseDface},
    EntityKind{"SOLID", ParseSolid, ParseSolid},
    EntityKind{"TRACE", ParseTrace, ParseTrace},
    EntityKind{"ELLIPSE", ParseEllipse, ParseEllipse},
    EntityKind{"POINT", ParsePoint, ParsePoint},
    EntityKind{"HATCH", ParseHatch, ParseHatch},
    EntityKind{"SPLINE", ParseSpline, ParseSpline},
    EntityKind{"TEXT", ParseText, ParseText},
    EntityKind{"ATTRIB", ParseText, ParseText},
    EntityKind{"MTEXT", ParseMtext, ParseMtext},
    EntityKind{"DIMENSION", ParseDimension, ParseDimension},
    EntityKind{"LEADER", ParseLeader, ParseLeader},
    EntityKind{"VIEWPORT", ParseViewport, ParseViewport},
    EntityKind{"ACAD_TABLE", ParseTable, ParseNestedTable},
    EntityKind{"WIPEOUT", ParseWipeout, ParseWipeout},
};

} // namespace

const EntityKind *FindEntityKind(std::string_view name)
{
    // The search is linear, and names must match exactly and case for case. The pointer returned
    // points into the static table, so it stays valid while the program runs.
    for (const EntityKind &kind : Kinds) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

} // namespace corvane
