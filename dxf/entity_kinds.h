#pragma once

#include "dxf/entity_common.h"

#include <span>

namespace corvane {

using ParseFn = void (*)(ParseContext &);

// One entity kind the reader understands: the group-0 name that starts it and its parsers at top
// level and inside a block definition (they differ for INSERT only).
struct EntityKind {
    std::string_view name;
    ParseFn parseTopLevel;
    ParseFn parseInBlock;
};

// Every kind with a parser; a name not listed here is reported as unsupported.
std::span<const EntityKind> EntityKinds();
const EntityKind *FindEntityKind(std::string_view name);

} // namespace corvane
