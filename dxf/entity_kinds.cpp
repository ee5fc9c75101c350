#include "dxf/entity_kinds.h"

#include "dxf/line.h"

#include <array>

namespace corvane {

namespace {

constexpr std::array Kinds = {
    EntityKind{"LINE", ParseLine, ParseLine},
    EntityKind{"3DLINE", ParseLine, ParseLine},
};

} // namespace

std::span<const EntityKind> EntityKinds() { return Kinds; }

const EntityKind *FindEntityKind(std::string_view name)
{
    for (const EntityKind &kind : Kinds) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

} // namespace corvane
