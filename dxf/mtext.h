#pragma once

#include "dxf/entity_common.h"
#include "dxf/insert.h"

#include <string>
#include <vector>

namespace corvane {

// How an MTEXT flows into columns: none, a fixed number of columns of one height, or columns
// added as the text needs them (of the heights given, or all of the frame's height).
enum class MtextColumns : int32_t { None = 0, Static = 1, Dynamic = 2 };

// One MTEXT. The text is UTF-8, its chunks joined, with its inline codes as the file gives them;
// the shared layout (text_layout.h) reads them.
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
    double lineSpacingFactor = 1; // 44
    int32_t lineSpacingStyle = 1; // 73: 1 at least (taller characters push lines apart), 2 exactly
    double definedHeight = 0;    // 46: the frame's height, which columns fill; 0 when not given

    // Columns: the groups after the embedded object of newer files, the extended data of older
    // ones (whose writers put each column in an MTEXT of its own).
    MtextColumns columnType = MtextColumns::None; // 71 / 75
    int32_t columnCount = 0;                      // 72 / 76
    double columnWidth = 0;                       // 44 / 48
    double columnGutter = 0;                      // 45 / 49
    bool columnAutoHeight = false;                // 73 / 79
    std::vector<double> columnHeights;            // 46 / 50: dynamic columns of their own heights

    // The background mask: a box about the text filled before it is drawn.
    int32_t backgroundFlags = 0;                  // 90: 1 a colour, 2 the drawing's background, 16 a frame
    int32_t backgroundColour = -1;                // 63, a colour number; -1 none
    int32_t backgroundTrueColour = NoTrueColour;  // 421
    double backgroundScale = 1.5;                 // 45: the box's margin, in text heights, plus 1
    // How far down and up its ink reaches, in drawing units, as the reader measured it; not a
    // number when it was not measured.
    float inkLow = NoInk;
    float inkHigh = NoInk;
};

// Background flag bits (group 90).
inline constexpr int32_t MtextBackgroundColour = 1;
inline constexpr int32_t MtextBackgroundWindow = 2;
inline constexpr int32_t MtextBackgroundFrame = 16;

void ParseMtext(ParseContext &ctx);
void PlaceForInsert(Mtext &mtext, const InsertPlacement &placement, ParseState &ps);

// The angle in [0, 2 pi) of a direction vector, as MTEXT directions are read.
double DirectionAngle(double x, double y);

} // namespace corvane
