#pragma once

#include "dxf/entity_common.h"
#include "dxf/entity_list.h"

#include <unordered_map>

namespace corvane {

// One LAYER table entry.
struct Layer {
    Name name;             // 2
    int32_t flags = 0;     // 70
    int32_t colour = 0;    // 62; negative means the layer is off
    Name lineType;         // 6
    int32_t lineWeight = -1; // 370
    int32_t trueColour = NoTrueColour; // 420, wins over the colour number when present
    Name handle;           // 5, which viewports name in their frozen-layer lists

    // Bit 1 of the standard flags: 5 (frozen and locked) is frozen as much as 1 is.
    bool IsFrozen() const { return (flags & 1) != 0; }
    bool IsOff() const { return colour < 0; }
};

// The LAYER table in file order. Two entries of one name are both kept and the first is the one
// found; lookups go through an index by name and leave the table untouched.
class LayerList : private EntityList<Layer> {
public:
    using EntityList<Layer>::IsEmpty;
    using EntityList<Layer>::Size;
    using EntityList<Layer>::operator[];
    using EntityList<Layer>::begin;
    using EntityList<Layer>::end;

    Layer &Append(Layer layer);
    void FreeAll();
    // The first entry with exactly this name (case matters), or null.
    const Layer *FindLayer(std::string_view name) const;
    // The entry of that name, or the last entry (the default layer after every load) when the
    // name is unknown; null on an empty table.
    const Layer *Lookup(std::string_view name) const;

private:
    std::unordered_map<std::string_view, size_t> m_firstByName;
};

void ParseLayer(ParseContext &ctx);

} // namespace corvane
