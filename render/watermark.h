#pragma once

#include "app/settings.h"
#include "app/windows_colour.h"
#include "render/canvas.h"
#include "render/view_transform.h"

namespace corvane {

// Stamps the watermark text of the settings onto the picture the view transform describes, at
// one of nine places, turned by its angle so that its rotated box stays inside the picture.
void DrawWatermark(Canvas &canvas, const WatermarkSettings &watermark, const ViewTransform &view,
                   const SystemColours &systemColours);

// The font a watermark is drawn with: "Font size" pixels high, styles from "Font style".
FontDesc WatermarkFont(const WatermarkSettings &watermark);

} // namespace corvane
