#pragma once

#include "render/canvas.h"
#include "render/render_options.h"
#include "render/view_transform.h"

namespace corvane {

// Stamps the watermark text onto the picture the view transform describes, at
// one of nine places, turned by its angle so that its rotated box stays inside the picture.
void DrawWatermark(Canvas &canvas, const WatermarkOptions &watermark, const ViewTransform &view);

// The font a watermark is drawn with: "Font size" pixels high, styles from "Font style".
FontDesc WatermarkFont(const WatermarkOptions &watermark);

} // namespace corvane
