#pragma once

#include "render/draw_context.h"

namespace corvane {

// Draws the TEXT list (ATTRIB included): one line each, in the "Font name" face, placed by its
// justification.
void DrawTexts(DrawContext &ctx);
// Draws the MTEXT list: one TextOut per line, 1.7 heights apart.
void DrawMtexts(DrawContext &ctx);

// Where a single-line text is anchored in drawing units, and how (TextAlign flags).
struct TextAnchor {
    float x = 0;
    float y = 0;
    uint32_t align = 0;
};
TextAnchor SingleLineAnchor(const Text1 &text);

} // namespace corvane
