#pragma once

#include "dxf/entity_common.h"
#include "dxf/entity_list.h"

namespace corvane {

// One STYLE table entry.
struct TextStyle {
    Name styleName;            // 2
    int32_t styleFlags = 0;    // 70
    float fixedHeight = 0;     // 40; 0 when the height is not fixed
    float widthFactor = 1;     // 41
    float oblique = 0;         // 50, degrees
    int32_t generationFlags = 0; // 71
    std::string fontFile;      // 3, or a family name from extended data (1000); no extension
    std::string bigFontFile;   // 4; no extension
};

void ParseTextStyle(ParseContext &ctx);

// The first style of exactly this name, or null.
const TextStyle *FindTextStyle(const EntityList<TextStyle> &styles, std::string_view name);

} // namespace corvane
