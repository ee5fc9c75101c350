#pragma once

#include "dxf/hatch.h"

#include <cstddef>
#include <functional>

namespace corvane {

// The most pattern segments one hatch is drawn with; a hatch that would need more (a fine
// pattern over a large area) is filled with the hatch brush that stands in for patterns.
inline constexpr size_t HatchSegmentBudget = 2'000'000;

// How a patterned hatch is drawn: with the lines of its definition, with the brush (no
// definition, or one too fine for the budget), or not at all (a definition of no lines).
enum class HatchPatternDrawing { Lines, Brush, Nothing };
HatchPatternDrawing PatternDrawingOf(const Hatch &hatch, size_t budget = HatchSegmentBudget);

// A bound, cheap to compute, on the segments the pattern's lines make over the boundary's box,
// with the crossings beyond two a line that a boundary of many edges across the lines adds.
size_t EstimatePatternSegments(const Hatch &hatch);

// Calls segment(x1, y1, x2, y2) for every drawn piece of the pattern's lines inside the hatch's
// hatched loops (alternate rule), in the hatch's own coordinates; a dot is a piece of no length.
// Each line's dashes start at its base point, repeated along it both ways.
using PatternSegmentFn = std::function<void(double x1, double y1, double x2, double y2)>;
void ForEachPatternSegment(const Hatch &hatch, const PatternSegmentFn &segment);

} // namespace corvane
