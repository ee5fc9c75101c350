#pragma once

#include "render/draw_context.h"

#include <string>

namespace corvane {

// Draws the DIMENSION list from the dimensions' own data and their dimension styles: horizontal
// and vertical linear dimensions only (extension lines, the dimension line, two filled
// arrowheads and the measurement), nothing for the other kinds. The usual picture of a dimension
// is its anonymous block, drawn through the insert the reader made; this is a second, independent
// picture that the "On Dimension" switch turns on.
void DrawDimensions(DrawContext &ctx);

// Draws the LEADER list: the straight chain through each leader's vertices. The arrowhead is an
// insert of an arrow block that the reader placed at the first vertex; the SOLID drawer draws it.
void DrawLeaders(DrawContext &ctx);

// The measurement as a dimension shows it: rounded to a multiple of `rounding` when that is above
// 0 (halves away from zero), then written with `decimals` places (0 to 18) and the file's
// decimal separator. The value is first taken to 15 significant digits, so 2.675 with two places
// is 2.68 although the nearest double lies just below 2.675.
std::string FormatMeasurement(double measurement, float rounding, int decimals, char separator);

} // namespace corvane
