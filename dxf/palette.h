#pragma once

#include "common/rgb.h"

#include <cstdint>

namespace corvane {

// The 257 colours of DXF colour numbers 0 to 256. Numbers 0 (by block) and 256 (by layer) are
// black here; drawing resolves them through the layer first. A number outside 0..256, which
// only a damaged file carries, gives the default colour 7 instead of reading outside the table.
Rgb AciPalette(int index);

// A true colour (group 420: 0x00RRGGBB) as its red, green and blue bytes.
inline Rgb TrueColourRgb(int32_t trueColour)
{
    return {static_cast<uint8_t>((trueColour >> 16) & 0xFF), static_cast<uint8_t>((trueColour >> 8) & 0xFF),
            static_cast<uint8_t>(trueColour & 0xFF)};
}

} // namespace corvane
