#pragma once

#include "dxf/solid.h"

namespace corvane {

// One TRACE: the same four corners as a SOLID, drawn the same way.
struct Trace : Solid {};

void ParseTrace(ParseContext &ctx);
void PlaceForInsert(Trace &trace, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
