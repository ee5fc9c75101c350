#pragma once

#include <QtGlobal>

namespace corvane {

// Packs one row of `width` 32-bit pixels 0xffRRGGBB (as QImage::Format_RGB32 holds them) into
// the bytes R, G, B of each. `to` may be `from` or lie before it, so that a picture can be packed
// where it lies; every pixel is read before the bytes written over it.
void PackRowToRgb24(const uchar *from, uchar *to, int width);

} // namespace corvane
