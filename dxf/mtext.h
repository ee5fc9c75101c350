#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

#include <string>

namespace corvane {

// One MTEXT. The text is UTF-8, its chunks joined, braces and the first font change removed;
// the other inline codes ("\P" line breaks among them) stay for the drawer.
struct Mtext : EntityCommon {
    double insertX = 0;          // 10
    double insertY = 0;          // 20
    double directionX = 1;       // 11
    double directionY = 0;       // 21
    double height = 0;           // 40, nominal character height
    double refWidth = 0;         // 41, reference rectangle width: longer lines wrap; 0 never
    int32_t attachment = 0;      // 71
    int32_t drawingDirection = 0; // 72
    std::string text;            // 3 chunks then 1
    Name style;                  // 7, "STANDARD" when absent
    double charWidth = 0;        // 42
    double textHeightTotal = 0;  // 43
    double rotationRad = 0;      // 50 (degrees in the file), or the direction's angle
};

void ParseMtext(ParseContext &ctx);
void PlaceForInsert(Mtext &mtext, const InsertPlacement &placement, ParseState &ps);

// The load-time clean-up of an MTEXT string: braces that group formatting go (escaped ones,
// "\{" and "\}", stay for the drawer), then the first "\f...;" font change and every "\A0;",
// "\A1;" and "\A2;".
std::string CleanMtext(std::string text);

// The angle in [0, 2 pi) of a direction vector, as MTEXT directions are read.
double DirectionAngle(double x, double y);

} // namespace corvane
