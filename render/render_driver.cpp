#include "render/render_driver.h"

#include "render/annotation_drawers.h"
#include "render/bitmap_limits.h"
#include "render/curve_drawers.h"
#include "render/face_drawers.h"
#include "render/line_drawer.h"
#include "render/spline_drawer.h"
#include "render/text_drawer.h"
#include "render/viewport_drawer.h"
#include "render/watermark.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvane {

namespace {

struct Window {
    double left, bottom, right, top;
};

Window ViewWindow(const DrawingDatabase &db, int extentsMode)
{
    const Box &h = db.headerExtents;
    const Box &d = db.drawingExtents;
    Window w{};
    switch (extentsMode) {
    case 0: // from the file header
        w = {h.minX, h.minY, h.maxX, h.maxY};
        break;
    case 2: // the union of header and entities
        w = {std::min(h.minX, d.minX), std::min(h.minY, d.minY), std::max(h.maxX, d.maxX), std::max(h.maxY, d.maxY)};
        break;
    case 3: // the intersection
        w = {std::max(h.minX, d.minX), std::max(h.minY, d.minY), std::min(h.maxX, d.maxX), std::min(h.maxY, d.maxY)};
        break;
    default: // from the entities
        w = {d.minX, d.minY, d.maxX, d.maxY};
        break;
    }
    // An edge the chosen source does not give comes from the entities, and failing those from a
    // window the size of an empty screen.
    auto fallback = [](double &edge, double unset, double fromEntities, double last) {
        if (edge == unset)
            edge = fromEntities;
        if (edge == unset)
            edge = last;
    };
    fallback(w.right, -Box::Huge, d.maxX, 536);
    fallback(w.top, -Box::Huge, d.maxY, 325);
    fallback(w.left, Box::Huge, d.minX, 0);
    fallback(w.bottom, Box::Huge, d.minY, 0);
    return w;
}

bool IsUsable(const Window &w)
{
    return w.left <= w.right && w.bottom <= w.top && std::isfinite(w.right - w.left) &&
           std::isfinite(w.top - w.bottom);
}

} // namespace

RenderPlan PlanRender(const DrawingDatabase &db, const RenderOptions &options, const RenderRequest &request)
{
    Window w = ViewWindow(db, options.extents);
    // Header extents of an empty drawing are often written inverted (minimum 1e20, maximum
    // -1e20), and a damaged header may give spans no double holds; the entities decide then.
    if (!IsUsable(w))
        w = ViewWindow(db, 1);
    // Paper-space drawings show their paper. A file without paper extents keeps the model window.
    if (db.tileMode == 0 && request.isDxf && db.paperExtents.IsComplete()) {
        const Box &p = db.paperExtents;
        const Window paper{p.minX, p.minY, p.maxX, p.maxY};
        if (IsUsable(paper))
            w = paper;
    }

    const double mx = w.right - w.left == 0 ? 2.0 : (w.right - w.left) * 0.03;
    const double my = w.top - w.bottom == 0 ? 2.0 : (w.top - w.bottom) * 0.03;
    if (request.isDxf) {
        w.right += mx;
        w.top += my;
        w.left -= mx;
        w.bottom -= my;
    } else {
        w.left = 0;
        w.bottom = 0;
    }

    RenderPlan plan;
    ViewTransform &view = plan.view;
    view.viewLeft = w.left;
    view.viewBottom = w.bottom;
    view.viewRight = w.right;
    view.viewTop = w.top;
    const double spanX = w.right - w.left;
    const double spanY = w.top - w.bottom;
    view.aspectRatio = spanY == 0 ? 1.0f : static_cast<float>(spanX / spanY);

    // A width or height below one pixel is taken as one: a picture has at least one pixel.
    int width = std::max(options.width, 1);
    int height = std::max(options.height, 1);
    switch (options.size) {
    case 1: // fit the width
        view.viewScaleX = view.viewScaleY = spanX == 0 ? 1.0 : width / spanX;
        break;
    case 2: // fit the height
        view.viewScaleX = view.viewScaleY = height / spanY;
        break;
    case 4: // stretch to width and height
    case 5: // actual size; only raster pictures keep their pixels, drawings stretch
        view.viewScaleX = width / spanX;
        view.viewScaleY = height / spanY;
        break;
    default: { // 0: the program window, 3: fit inside width and height
        if (options.size != 3 && request.windowSize) {
            width = std::max(request.windowSize->width, 1);
            height = std::max(request.windowSize->height, 1);
        }
        const float py = static_cast<float>(spanY / height);
        const float px = static_cast<float>(spanX / width);
        // Single precision, as the window has always been sized; a window too small for it (a
        // pixel's span below about 1e-38) is sized in double precision, not at a scale of 1 / 0.
        double larger = std::max(py, px);
        if (!(larger > 0))
            larger = std::max(spanY / height, spanX / width);
        view.viewScaleX = view.viewScaleY = larger > 0 ? 1.0 / larger : 1.0;
        break;
    }
    }

    plan.width = std::max(view.PixelWidth(), 1);
    plan.height = std::max(view.PixelHeight(), 1);
    plan.error = CheckBitmapSize(plan.width, plan.height);
    return plan;
}

namespace {

// The most passes wipeouts split one drawing into: each pass runs every drawer over every list.
constexpr size_t MaxWipeoutPasses = 64;

// Where passes start, by the place in the file: at every top-level wipeout and every insert of
// a block that holds one. Beyond the limit, evenly spread starts are kept; the wipeouts of the
// others are drawn at the start of the pass they fall in, and cover less than they would.
std::vector<uint32_t> WipeoutPassStarts(const DrawingDatabase &db)
{
    std::vector<uint32_t> starts;
    if (db.wipeouts.IsEmpty())
        return starts;
    std::unordered_set<std::string_view> blocks;
    for (const Wipeout &wipeout : db.wipeouts) {
        if (wipeout.blockName == NoBlock)
            starts.push_back(wipeout.order);
        else
            blocks.insert(wipeout.blockName.View());
    }
    for (const Insert &insert : db.inserts) {
        if (blocks.contains(insert.insertedBlock.View()))
            starts.push_back(insert.order);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.size() > MaxWipeoutPasses) {
        std::vector<uint32_t> kept;
        for (size_t i = 0; i < MaxWipeoutPasses; ++i)
            kept.push_back(starts[i * starts.size() / MaxWipeoutPasses]);
        starts = std::move(kept);
    }
    return starts;
}

// Every kind's drawer once, in kind order, over the records of ctx's order band.
void DrawKinds(DrawContext &ctx, const std::function<void(int)> &step)
{
    // The kinds in the order they are drawn, each with its switch; a drawer of an empty list
    // draws nothing.
    struct Kind {
        bool RenderOptions::*enabled;
        void (*draw)(DrawContext &);
    };
    static const Kind Kinds[] = {
        {&RenderOptions::onLine, DrawLines},
        {&RenderOptions::onCircle, DrawCircles},
        {&RenderOptions::onArc, DrawArcs},
        {&RenderOptions::onText, DrawTexts},
        {&RenderOptions::onMtext, DrawMtexts},
        {&RenderOptions::onLwpolyline, DrawLwpolylines},
        {&RenderOptions::onPolyline, DrawPolylines},
        {&RenderOptions::onHatch, DrawHatches},
        {&RenderOptions::on3Dface, DrawDfaces},
        {&RenderOptions::onSolid, DrawSolids},
        {&RenderOptions::onTrace, DrawTraces},
        {&RenderOptions::onEllipse, DrawEllipses},
        {&RenderOptions::onSpline, DrawSplines},
        {&RenderOptions::onPoint, DrawPoints},
        {&RenderOptions::onLeader, DrawLeaders},
        {&RenderOptions::onDimension, DrawDimensions},
    };
    int percent = 0;
    step(percent);
    for (const Kind &kind : Kinds) {
        ctx.CheckCancel();
        if (ctx.options.*kind.enabled)
            kind.draw(ctx);
        percent += 6;
        step(percent);
    }
}

} // namespace

void DrawAllEntities(DrawContext &ctx, const RenderProgressFn &progress)
{
    // Records are drawn kind after kind. Wipeouts cover what lies before them in the file: the
    // drawing is drawn in passes that each start with the wipeouts at their start.
    const std::vector<uint32_t> starts = WipeoutPassStarts(ctx.db);
    const uint32_t low = ctx.orderLow, high = ctx.orderHigh;
    const size_t passes = starts.size() + 1;
    for (size_t pass = 0; pass < passes; ++pass) {
        ctx.orderLow = std::max(low, pass == 0 ? 0u : starts[pass - 1]);
        ctx.orderHigh = std::min(high, pass == starts.size() ? UINT32_MAX : starts[pass]);
        if (ctx.orderLow >= ctx.orderHigh)
            continue;
        DrawWipeouts(ctx);
        DrawKinds(ctx, [&](int percent) {
            if (progress)
                progress(static_cast<int>((pass * 100 + static_cast<size_t>(percent)) / passes));
        });
    }
    ctx.orderLow = low;
    ctx.orderHigh = high;
    if (ctx.options.watermark.enable)
        DrawWatermark(ctx.canvas, ctx.options.watermark, ctx.view);
    if (progress)
        progress(0);
}

void RedrawDrawing(DrawContext &ctx, const RenderProgressFn &progress)
{
    const Rgb background = ctx.options.background;
    ctx.canvas.FillBackground(background);
    // A paper-space drawing shows its model through its viewports first; the ordinary pass then
    // draws the paper-space entities on top.
    if (ctx.db.tileMode == 0)
        RunViewportPass(ctx, background, progress);
    DrawAllEntities(ctx, progress);
}

void DrawVectorPicture(DrawContext &ctx, const RenderProgressFn &progress)
{
    ctx.viewportContent = ViewportContent::Vectors;
    if (ctx.db.tileMode == 0)
        RunViewportPass(ctx, Rgb{255, 255, 255}, progress);
    DrawAllEntities(ctx, progress);
}

std::string SizeStatus(const ViewTransform &view)
{
    return "Size: " + std::to_string(view.PixelWidth()) + " x " + std::to_string(view.PixelHeight());
}

std::string ZoomStatus(float zoomPercent)
{
    return "Zoom: " + std::to_string(DeviceRound(zoomPercent)) + " %";
}

void ZoomByRerender(ViewTransform &view, float zoomPercent, double factor)
{
    view.viewScaleX = view.viewScaleX * factor * zoomPercent * 0.01;
    view.viewScaleY = zoomPercent * (view.viewScaleY * factor) * 0.01;
}

DevicePoint ZoomedScrollPosition(DevicePoint scroll, DeviceSize client, double factor)
{
    return {static_cast<int>(std::trunc(factor * (client.width / 2.0 + scroll.x) - client.width / 2.0)),
            static_cast<int>(std::trunc(factor * (client.height / 2.0 + scroll.y) - client.height / 2.0))};
}

} // namespace corvane
