#pragma once

#include "dxf/lwpoly.h"

#include <vector>

namespace corvane {

// One line family of a hatch pattern, as the file stores it: already scaled and turned, in the
// hatch's coordinates. Lines run at `angle` through the base point and every multiple of the
// offset from it; dashes are lengths along them, positive drawn, negative left out, 0 a dot.
struct PatternLine {
    double angle = 0;   // 53, degrees
    double baseX = 0;   // 43
    double baseY = 0;   // 44
    double offsetX = 0; // 45
    double offsetY = 0; // 46
    std::vector<double> dashes; // 49, as many as 79 says
};

// How a hatch treats islands (group 75): every loop alternates inside and outside, only the
// outermost area is hatched, or islands are ignored.
enum class HatchStyle : int32_t { Normal = 0, Outer = 1, Ignore = 2 };

// The boundary path flag (group 92) of the outer loops.
inline constexpr int32_t HatchPathExternal = 1;

// One HATCH: every boundary path as a closed outline of vertices with bulges (holes stay holes
// when the paths are filled together with the alternate rule), its pattern name and angle, and
// whether it is filled solid; the lines of its pattern when the file gives them.
struct Hatch : EntityCommon {
    Name patternName;        // 2, "ANSI31" when absent
    float patternAngle = 0;  // 53, degrees: the last line's, for the brush that stands in
    int32_t solidFill = 0;   // 70
    HatchStyle style = HatchStyle::Normal;   // 75
    std::vector<std::vector<MyPoint>> loops; // 91 paths, each from 92/93/72/73/10/20/42/...
    std::vector<int32_t> loopFlags;          // 92 of each kept loop
    bool patternDefined = false;             // the file gave group 78, even with no line
    std::vector<PatternLine> patternLines;   // 78 lines of 53/43/44/45/46/79/49
};

// The loops a hatch fills or hatches, by its style: all of them, alternating inside and outside;
// for the outer style those within at most one other loop (the outermost area, its islands left
// empty with whatever lies inside them); only those flagged external when islands are ignored.
// A hatch that flags no loop external uses them all; so does the outer style beyond 256 loops,
// where telling their nesting would cost more than the drawing.
std::vector<size_t> HatchedLoops(const Hatch &hatch);

void ParseHatch(ParseContext &ctx);
void PlaceForInsert(Hatch &hatch, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
