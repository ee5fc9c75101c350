#pragma once

#include "common/rgb.h"

namespace corvane {

// The 257 colours of DXF colour numbers 0 to 256. Numbers 0 (by block) and 256 (by layer) are
// black here; drawing resolves them through the layer first. A number outside 0..256, which
// only a damaged file carries, gives the default colour 7 instead of reading outside the table.
Rgb AciPalette(int index);

} // namespace corvane
