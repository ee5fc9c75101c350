#pragma once

#include "dxf/entity_common.h"
#include "dxf/entity_list.h"

namespace corvane {

// One DIMSTYLE table entry. Values an entry leaves out take the defaults of the DXF reference
// for the variables drawing uses, and 0 for the others; rounding keeps -1 for "not given".
struct Dimstyle {
    Name styleName;                 // 2
    int32_t styleFlags = 0;         // 70
    float overallScale = 1;         // 40 DIMSCALE
    float arrowSize = 0.18f;        // 41 DIMASZ
    float extensionOffset = 0.0625f; // 42 DIMEXO
    float lineIncrement = 0;        // 43 DIMDLI
    float extensionExtension = 0.18f; // 44 DIMEXE
    float rounding = -1;            // 45 DIMRND
    int32_t textInsideHorizontal = 0;  // 73 DIMTIH
    int32_t textOutsideHorizontal = 0; // 74 DIMTOH
    int32_t suppressExtension1 = 0; // 75 DIMSE1
    int32_t suppressExtension2 = 0; // 76 DIMSE2
    int32_t textAbove = 0;          // 77 DIMTAD
    int32_t zeroSuppression = 0;    // 78 DIMZIN
    float textHeight = 0.18f;       // 140 DIMTXT
    float centreMark = 0;           // 141 DIMCEN
    float alternateFactor = 0;      // 143 DIMALTF
    float textGap = 0.09f;          // 147 DIMGAP
    int32_t alternateDecimals = 0;  // 171 DIMALTD
    int32_t forceLineInside = 0;    // 172 DIMTOFL
    int32_t decimals = 4;           // 271 DIMDEC
    int32_t toleranceDecimals = 0;  // 272 DIMTDEC
    int32_t alternateToleranceDecimals = 0; // 274 DIMALTTD
    int32_t decimalSeparator = 0;   // 278 DIMDSEP, a character code
    int32_t suppressDimLine1 = 0;   // 281 DIMSD1
    int32_t suppressDimLine2 = 0;   // 282 DIMSD2
    int32_t toleranceJustification = 0; // 283 DIMTOLJ
    int32_t toleranceZeroSuppression = 0; // 284 DIMTZIN
    Name textStyleHandle;           // 340 DIMTXSTY
    Name leaderBlockHandle;         // 341 DIMLDRBLK
};

void ParseDimstyle(ParseContext &ctx);

// The first style of exactly this name, or null.
const Dimstyle *FindDimStyle(const EntityList<Dimstyle> &styles, std::string_view name);

} // namespace corvane
