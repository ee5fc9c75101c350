#pragma once

#include "render/draw_context.h"
#include "render/render_driver.h"

namespace corvane {

// The off-screen bitmap the viewport pass draws the model into, one viewport at a time, before
// copying it with stretching onto the target. Raster back ends provide one (render/qt); the render
// core only sees this interface. One bitmap serves every viewport of a render.
class ModelBitmap {
public:
    virtual ~ModelBitmap() = default;
    // Makes the bitmap `width` x `height` pixels and returns a canvas that paints on it, or null
    // when no such bitmap can be had. The content is undefined until the caller fills it.
    virtual Canvas *Begin(int width, int height) = 0;
    // Ends painting and returns the pixels, valid until the next Begin.
    virtual RgbImageView Finish() = 0;
};

// Where one viewport shows what.
struct ViewportLayout {
    DeviceRect rect;         // on the target, one pixel inside the viewport's edges
    double modelLeft = 0;    // the model window's left edge
    double modelTop = 0;     // and its top edge
    double zoom = 0;         // model units per sheet unit
    int bitmapWidth = 0;     // the viewport's sheet size in pixels
    int bitmapHeight = 0;
};
ViewportLayout LayOutViewport(const ViewTransform &view, const Viewport &viewport);

// Draws the current VIEWPORT record onto ctx.canvas: the model, drawn into the model bitmap at the
// viewport's scale and stretched onto the viewport's rectangle, then the rectangle's outline when
// the viewport's layer is plain (no flags). `background` fills the bitmap first. Viewports that do
// not belong to the paper space, or whose pen has no colour, are passed over.
void DrawViewport(DrawContext &ctx, const Viewport &viewport, Rgb background,
                  const RenderProgressFn &progress = {});

// The viewport pass of a paper-space drawing, run before the ordinary pass: with viewportPass set,
// every VIEWPORT record in list order when the "On Viewport" switch is on.
void RunViewportPass(DrawContext &ctx, Rgb background, const RenderProgressFn &progress = {});

} // namespace corvane
