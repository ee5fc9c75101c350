#pragma once

#include "dxf/entity_common.h"

namespace corvane {

// An ACAD_TABLE draws as the anonymous block ("*T...") its group 2 names, which holds its grid
// lines and cell texts: placed like an insert at its insertion point (10, 20), turned by its
// direction vector (11, 21), at scale 1. At top level the table becomes an insert the reader
// makes (as a dimension does); inside a block its block's contents are copied into the block
// once every block is known. A table whose block the file lacks is not drawn, and its kind is
// reported as unsupported.
void ParseTable(ParseContext &ctx);
void ParseNestedTable(ParseContext &ctx);

} // namespace corvane
