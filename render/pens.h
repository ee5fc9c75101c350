#pragma once

#include "render/draw_context.h"

#include <string_view>

namespace corvane {

// The pen style of a line type name. Only a few names are told apart; everything else, the
// continuous line type included, draws solid.
PenStyle LineTypeToPenStyle(std::string_view name);

// A line weight in hundredths of a millimetre as a pen width in pixels, truncated.
int LineWeightToPenWidth(const DrawContext &ctx, int weight);

// The pen of a polyline `width` drawing units wide, on top of the user's pen width; an insert
// multiplies the width by the size of its X scale. Widths are not filled bands: a wide polyline
// is a thick outline. A width that rounds to no pixel keeps the user's width instead of one pixel
// less, so that polylines without width look like the lines beside them.
int WidthPen(const DrawContext &ctx, float width, double insertScale = 1);

// Sets the canvas pen from a colour number, layer and line type, resolving "by layer" colours
// and line types through the layer table; in black-and-white mode the pen and brush turn
// black. Returns false, with a pen of no colour, when the entity must not be drawn (its layer
// is switched off).
// A true colour, when the entity has one, wins over its colour number, "by layer" and "by block"
// included; a "by layer" colour takes the layer's true colour when the layer has one.
bool SetEntityPen(DrawContext &ctx, int colour, std::string_view layer, std::string_view lineType, Canvas &canvas,
                  int32_t trueColour = NoTrueColour);
// The same for a record's own colour, true colour, layer and line type.
bool SetEntityPen(DrawContext &ctx, const EntityCommon &record, Canvas &canvas);

// The colour a layer passes on to "by layer" entities: its true colour when it has one,
// otherwise its colour number's.
Rgb LayerColour(const Layer &layer);

} // namespace corvane
