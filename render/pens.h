#pragma once

#include "render/draw_context.h"

#include <string_view>

namespace corvane {

// The pen style of a line type name. Only a few names are told apart; everything else, the
// continuous line type included, draws solid.
PenStyle LineTypeToPenStyle(std::string_view name);

// A line weight in hundredths of a millimetre as a pen width in pixels, truncated.
int LineWeightToPenWidth(const DrawContext &ctx, int weight);

// Sets the canvas pen from a colour number, layer and line type, resolving "by layer" colours
// and line types through the layer table; in black-and-white mode the pen and brush turn
// black. Returns false, with a pen of no colour, when the entity must not be drawn (its layer
// is switched off).
bool SetEntityPen(DrawContext &ctx, int colour, std::string_view layer, std::string_view lineType, Canvas &canvas);

} // namespace corvane
