#include "dxf/layer.h"

#include "dxf/drawing_database.h"
#include "dxf/dxf_reader.h"

namespace corvane {

Layer &LayerList::Append(Layer layer)
{
    Layer &stored = EntityList<Layer>::Append(std::move(layer));
    m_firstByName.try_emplace(stored.name.View(), Size() - 1);
    return stored;
}

void LayerList::FreeAll()
{
    m_firstByName.clear();
    EntityList<Layer>::FreeAll();
}

bool LayerList::FindLayer(std::string_view name)
{
    if (IsEmpty())
        return false;
    const auto found = m_firstByName.find(name);
    if (found == m_firstByName.end()) {
        SetCursor(Size() - 1);
        return false;
    }
    SetCursor(found->second);
    return true;
}

const Layer *LayerList::Lookup(std::string_view name)
{
    if (IsEmpty())
        return nullptr;
    FindLayer(name);
    return &Current();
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
        default:
            break;
        }
    });
    ctx.db.layers.Append(std::move(layer));
}

} // namespace corvane
