#pragma once

#include "render/qt/qpainter_canvas.h"
#include "render/render_driver.h"

#include <QImage>

#include <atomic>
#include <optional>
#include <string>

namespace corvane {

struct ImageRenderOptions {
    RenderRequest request;
    int screenDpi = 96;
    RenderProgressFn progress;
    const std::atomic<bool> *cancel = nullptr;
    // A view transform and bitmap size decided by the caller instead of planned from the
    // options: zooming by rendering again, and rendering one region of a picture too large to
    // hold whole (the region's corner then goes into the device offsets).
    std::optional<RenderPlan> plan;
    // Threads that draw horizontal bands of the picture, each walking the whole drawing and
    // painting what reaches its rows; the picture is the same for any number (up to 64, one a
    // row at most). 0: one per core (at most 4) for pictures of up to 64 MB, one for larger ones.
    int bands = 0;
};

struct RenderedImage {
    QImage image; // 24-bit; null when the render was refused or cancelled
    RenderPlan plan;
    std::optional<std::string> error;
    std::optional<std::string> warning; // what the picture leaves out, when it had to
    bool cancelled = false;
};

// Renders the drawing into a new 24-bit bitmap of the size the options ask for.
RenderedImage RenderDrawing(const DrawingDatabase &db, const RenderOptions &renderOptions, const ImageRenderOptions &options);

} // namespace corvane
