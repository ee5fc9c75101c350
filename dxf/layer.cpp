/*
 * Keeps the drawing's layer table and reads LAYER entries into it. Each entry's group codes fill a
 * Layer, which is appended together with its position in a by-name index. Lookups go through that
 * index, and the last layer stands in for any name that is not found.
 */
#include "dxf/layer.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

Layer &LayerList::Append(Layer layer)
{
    Layer &stored = EntityList<Layer>::Append(std::move(layer));
    // try_emplace keeps the first position for a name, so a later duplicate is stored but never
    // found by name.
    m_firstByName.try_emplace(stored.name.View(), Size() - 1);
    return stored;
}

void LayerList::FreeAll()
{
    m_firstByName.clear();
    EntityList<Layer>::FreeAll();
}

const Layer *LayerList::FindLayer(std::string_view name) const
{
    const auto found = m_firstByName.find(name);
    return found == m_firstByName.end() ? nullptr : &(*this)[found->second];
}

const Layer *LayerList::Lookup(std::string_view name) const
{
    if (IsEmpty())
        return nullptr;
    const Layer *found = FindLayer(name);
    // Returns null only for an empty table; an unknown name gets the last layer appended.
    return found ? found : &(*this)[Size() - 1];
}

void ParseLayer(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    Layer layer;
    r.ReadRecordGroups("a LAYER entry", [&](int code) {
        switch (code) {
        case 2:
            layer.name = ctx.db.names.Intern(r.Value());
            break;
        case 70:
            layer.flags = r.ValueInt();
            break;
        case 62:
            layer.colour = r.ValueInt();
            break;
        case 6:
            layer.lineType = ctx.db.names.Intern(r.Value());
            break;
        case 370:
            layer.lineWeight = r.ValueInt();
            break;
        case 420:
            layer.trueColour = TrueColourOf(r.ValueInt());
            break;
        case 5:
            layer.handle = ctx.db.names.Intern(r.Value());
            break;
        default:
            break;
        }
    });
    // The entry is appended even without a code 2 name, under whatever key its default name gives.
    ctx.db.layers.Append(std::move(layer));
}

} // namespace corvane
