#pragma once

#include "render/draw_context.h"

#include <optional>
#include <string_view>

namespace corvane {

// The drawers of the area kinds. Each draws every record of its list in file order, once when it
// lies outside blocks and once for every insert (and array cell) of its block otherwise.
//
// A HATCH filled solid, or whose pattern the file does not define (or defines too finely for the
// segment budget), is filled with the brush: solid, or one of the canvas's hatch brushes chosen
// by its pattern angle; all its hatched loops make one path filled with the alternate rule, so
// islands stay empty. A defined pattern is drawn as its lines, clipped to the same loops, with
// the entity's pen drawn solid. SOLID and TRACE are filled four-corner polygons outlined with
// the entity's pen; a 3DFACE is an outline only.
void DrawHatches(DrawContext &ctx);
void DrawSolids(DrawContext &ctx);
void DrawTraces(DrawContext &ctx);
void DrawDfaces(DrawContext &ctx);
// Fills every wipeout of the pass (ctx's order band: top-level wipeouts and the wipeouts of the
// blocks its inserts draw) with the background; each is outlined with its own pen when the
// drawing shows wipeout frames, and with the background otherwise.
void DrawWipeouts(DrawContext &ctx);

// The fill colour of an area entity: its true colour, its own colour number, or for 0 and 256
// its layer's colour (black when the layer is unknown). Nothing when the layer is switched off.
std::optional<Rgb> EntityFillColour(DrawContext &ctx, const EntityCommon &record);

// The fill colour an insert passes on to the layer-"0" entities of its block: its true colour,
// else only 256 defers to the insert's layer; every other number, 0 included, is taken as it
// stands.
std::optional<Rgb> InsertFillColour(DrawContext &ctx, const Insert &insert);

} // namespace corvane
