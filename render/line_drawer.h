#pragma once

#include "render/draw_context.h"

namespace corvane {

// Draws the LINE list: each line once when it lies outside blocks, once for every insert of its
// block otherwise.
void DrawLines(DrawContext &ctx);

} // namespace corvane
