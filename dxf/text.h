#pragma once

#include "dxf/box.h"
#include "dxf/entity_common.h"
#include "dxf/insert.h"
#include "dxf/ocs.h"

#include <string>

namespace corvane {

// One TEXT or ATTRIB. The text is UTF-8.
// The members are ordered by size, so that a drawing of many texts wastes no padding.
struct Text1 : EntityCommon {
    float height = 0;           // 40
    double insertX = 0;         // 10, first alignment point
    double insertY = 0;         // 20
    double alignX = 0;          // 11, the insertion point when absent
    double alignY = 0;          // 21
    std::string text;           // 1, as drawn: escapes and special characters decoded
    Name style;                 // 7, "STANDARD" when absent
    float rotationDeg = 0;      // 50
    float widthFactor = 1;      // 41
    float oblique = 0;          // 51, degrees
    int32_t generationFlags = 0; // 71
    int32_t hJustify = 0;       // 72
    int32_t vJustify = 0;       // 73
    // How far down and up its ink reaches, in drawing units, as the reader measured it; not a
    // number when it was not measured.
    float inkLow = NoInk;
    float inkHigh = NoInk;
};

// Text generation flags (group 71): the text is mirrored along its baseline (backward) or across
// it (upside down).
inline constexpr int32_t TextBackward = 2;
inline constexpr int32_t TextUpsideDown = 4;

// Moves a text of an entity's plane to where the plane shows it from above: its points placed,
// its direction turned; seen from below it reads mirrored.
void PlaceTextInPlane(Text1 &text, const Ocs &ocs, double elevation, const ParseState &ps);

// TEXT and ATTRIB. Empty texts, invisible ones, attributes flagged invisible (70 = 1) and the
// attributes of an invisible insert are not kept.
void ParseText(ParseContext &ctx);

// Texts past these lengths are cut, with a warning: no drawing holds more, and a hostile file
// could otherwise make one text and its layout take gigabytes.
inline constexpr size_t MaxTextBytes = 64 * 1024;
inline constexpr size_t MaxMtextBytes = 1024 * 1024;
// The current value cut to `limit` bytes, at a character boundary, with a warning naming the
// entity kind and the line.
std::string_view CappedValue(ParseState &ps, const DxfReader &reader, size_t limit, std::string_view kind);
void PlaceForInsert(Text1 &text, const InsertPlacement &placement, ParseState &ps);

} // namespace corvane
