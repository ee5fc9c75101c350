#pragma once

#include "dxf/entity_common.h"


namespace corvane {

using ParseFn = void (*)(ParseContext &);

// One entity kind the reader understands: the group-0 name that starts it and its parsers at top
// level and inside a block definition (they differ for INSERT only).
struct EntityKind {
    std::string_view name;
    ParseFn parseTopLevel;
    ParseFn parseInBlock;
};

// The kind a group-0 name starts, or null: a name without a parser is reported as unsupported.
const EntityKind *FindEntityKind(std::string_view name);

} // namespace corvane
