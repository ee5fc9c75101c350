/*
 * Reads VIEWPORT entities and later turns their frozen-layer handles into layer names.
 * ParseViewport shifts points by the current block's base and grows the entity box from centre and
 * size. It keeps a viewport only when it is visible, its paper height is nonzero, and its
 * view-to-paper height ratio is positive and not 1. ResolveViewportLayers maps handles through
 * db.layers, so it finds names only once layers are read.
 */
#include "dxf/viewport.h"

#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <unordered_map>

namespace corvane {

void ParseViewport(ParseContext &ctx)
{
    DxfReader &r = ctx.reader;
    DrawingDatabase &db = ctx.db;
    ParseState &ps = ctx.state;
    Viewport v;
    static_cast<EntityCommon &>(v) = DefaultCommon(db);
    bool invisible = false;
    int extendedReals = 0;
    ps.entityBox.Reset();
    r.ReadRecordGroups("a VIEWPORT entity", [&](int code) {
        switch (code) {
        case 10: v.centreX = r.ValueDouble() - ps.blockBaseX; break;
        case 20: v.centreY = r.ValueDouble() - ps.blockBaseY; break;
        case 40:
            v.vpWidth = r.ValueDouble();
            // The box uses the centre read so far, so it is right only when codes 10 and 20 come
            // before 40 and 41.
            ps.entityBox.GrowX(v.centreX - v.vpWidth / 2);
            ps.entityBox.GrowX(v.centreX + v.vpWidth / 2);
            break;
        case 41:
            v.vpHeight = r.ValueDouble();
            ps.entityBox.GrowY(v.centreY - v.vpHeight / 2);
            ps.entityBox.GrowY(v.centreY + v.vpHeight / 2);
            break;
        case 69: v.viewportId = r.ValueInt(); break;
        case 12: v.viewCentreX = r.ValueDouble() - ps.blockBaseX; break;
        case 22: v.viewCentreY = r.ValueDouble() - ps.blockBaseY; break;
        case 45: v.viewHeight = r.ValueDouble(); break;
        case 341: v.frozenLayerHandles.push_back(db.names.Intern(r.Value())); break;
        case 1040:
            // Older files keep the view in extended data: height, then centre X and Y.
            switch (++extendedReals) {
            // The count spans every 1040 group of the entity: the first is skipped, and the second
            // to fourth fill the view.
            case 2: v.viewHeight = r.ValueDouble(); break;
            case 3: v.viewCentreX = r.ValueDouble() - ps.blockBaseX; break;
            case 4: v.viewCentreY = r.ValueDouble() - ps.blockBaseY; break;
            default: break;
            }
            break;
        default: ReadCommonGroup(ctx, v, invisible); break;
        }
    });
    if (invisible || v.vpHeight == 0)
        return;
    const double ratio = v.viewHeight / v.vpHeight;
    // For example, view 50 over paper 100 gives 0.5 and is kept; a ratio of exactly 1 is dropped.
    if (ratio > 0 && ratio != 1) {
        v.blockName = ps.currentBlockName;
        db.viewports.Append(std::move(v));
    }
}

void ResolveViewportLayers(DrawingDatabase &db)
{
    std::unordered_map<std::string_view, Name> byHandle;
    for (const Layer &layer : db.layers) {
        if (!layer.handle.IsEmpty())
            byHandle.try_emplace(layer.handle.View(), layer.name);
    }
    for (Viewport &viewport : db.viewports) {
        // Cleared first, so calling this again does not add names twice; handles with no layer are
        // left out.
        viewport.frozenLayers.clear();
        for (const Name &handle : viewport.frozenLayerHandles) {
            if (const auto found = byHandle.find(handle.View()); found != byHandle.end())
                viewport.frozenLayers.push_back(found->second);
        }
        // In order, for Freezes to search: every entity of every viewport asks.
        std::sort(viewport.frozenLayers.begin(), viewport.frozenLayers.end(),
                  [](const Name &a, const Name &b) { return a.View() < b.View(); });
    }
}

} // namespace corvane
