#pragma once

#include "render/draw_context.h"

#include <optional>
#include <string>

namespace corvane {

// What kind of picture is being rendered and for which window.
struct RenderRequest {
    bool isDxf = true;
    // The client size of the view for size mode 0 ("Use program window"). Without a window (the
    // command line, tests) mode 0 uses the width and height of the options.
    std::optional<DeviceSize> windowSize;
};

// The view window, scale and bitmap size a render will use.
struct RenderPlan {
    ViewTransform view;
    int width = 0;
    int height = 0;
    std::optional<std::string> error; // the bitmap would be larger than allowed
};

// Chooses the view window from the "Extents" setting with its fallbacks (paper extents for
// paper-space drawings), adds 3 % margins and derives scale and bitmap size from "Size".
RenderPlan PlanRender(const DrawingDatabase &db, const RenderOptions &options, const RenderRequest &request);

using RenderProgressFn = std::function<void(int percent)>;

// Fills the target with the background colour of the options and draws the drawing onto it.
void RedrawDrawing(DrawContext &ctx, const RenderProgressFn &progress = {});

// The drawing for a vector target (a metafile): no background, and in a paper-space drawing
// the viewports' model drawn as vectors clipped to each viewport before the paper-space
// entities. ctx.viewportContent is set to Vectors for the pass.
void DrawVectorPicture(DrawContext &ctx, const RenderProgressFn &progress = {});

// Draws every enabled entity kind in the fixed order; later kinds paint over earlier ones.
void DrawAllEntities(DrawContext &ctx, const RenderProgressFn &progress = {});

// The status read-outs "Size: W x H" and "Zoom: Z %".
std::string SizeStatus(const ViewTransform &view);
std::string ZoomStatus(float zoomPercent);

// Zooming in by rendering again at a larger scale: the scales grow by `factor` (relative to the
// current zoom), and the scroll position moves so that the centre of the view stays put.
void ZoomByRerender(ViewTransform &view, float zoomPercent, double factor);
DevicePoint ZoomedScrollPosition(DevicePoint scroll, DeviceSize client, double factor);

} // namespace corvane
