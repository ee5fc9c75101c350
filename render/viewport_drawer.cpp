#include "render/viewport_drawer.h"

#include "render/bitmap_limits.h"
#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>
#include <string>

namespace corvane {

ViewportLayout LayOutViewport(const ViewTransform &view, const Viewport &viewport)
{
    const double cx = viewport.centreX;
    const double cy = viewport.centreY;
    const double w = viewport.vpWidth;
    const double h = viewport.vpHeight;
    const double vh = viewport.viewHeight;
    const double aspect = h / w;
    ViewportLayout layout;
    layout.zoom = vh / h;

    // The rectangle lies one pixel inside the viewport's edges on the sheet: the copy fills it and
    // the frame runs along it, leaving the edge pixels to paper-space lines, which often trace a
    // viewport's border.
    const DevicePoint leftTop = view.ToDevice(cx - w / 2, cy + h / 2);
    const DevicePoint rightBottom = view.ToDevice(cx + w / 2, cy - h / 2);
    layout.rect = {leftTop.x + 1, leftTop.y + 1, rightBottom.x - 1, rightBottom.y - 1};

    // The model window is centred on the view centre, as high as the view height and as wide as
    // the viewport's proportions make it. Its corner is kept exact: moved to whole drawing units
    // it would shift the model by up to half a unit, a visible part of a viewport that shows a
    // few units of a drawing in inches or metres.
    layout.modelLeft = viewport.viewCentreX - vh / (2 * aspect);
    layout.modelTop = viewport.viewCentreY + vh / 2;

    layout.bitmapWidth = DeviceRound(vh / aspect * view.viewScaleX / layout.zoom);
    layout.bitmapHeight = DeviceRound(vh * view.viewScaleY / layout.zoom);
    return layout;
}

namespace {

// Draws the model into the model bitmap at the viewport's scale and copies it onto the target.
void DrawModelInto(DrawContext &ctx, const Viewport &viewport, const ViewportLayout &layout, Rgb background,
                   const RenderProgressFn &progress)
{
    if (!ctx.modelBitmap || layout.bitmapWidth < 1 || layout.bitmapHeight < 1 ||
        CheckBitmapSize(layout.bitmapWidth, layout.bitmapHeight))
        return;
    Canvas *model = ctx.modelBitmap->Begin(layout.bitmapWidth, layout.bitmapHeight);
    if (!model)
        return;
    model->FillBackground(background);

    // The model window fills the bitmap. The bitmap has its own origin, so the offsets that place
    // a printed page do not apply inside it; the right and bottom edges follow the window, so
    // sizes taken from the view window (point symbols) are those of what the viewport shows.
    ViewTransform view = ctx.view;
    view.viewLeft = layout.modelLeft;
    view.viewTop = layout.modelTop;
    view.viewScaleX = ctx.view.viewScaleX / layout.zoom;
    view.viewScaleY = ctx.view.viewScaleY / layout.zoom;
    view.viewRight = view.viewLeft + layout.bitmapWidth / view.viewScaleX;
    view.viewBottom = view.viewTop - layout.bitmapHeight / view.viewScaleY;
    view.deviceOffsetX = 0;
    view.deviceOffsetY = 0;

    DrawContext modelCtx{ctx.db, ctx.options, view, *model, model};
    modelCtx.screenDpi = ctx.screenDpi;
    modelCtx.viewportPass = true;
    modelCtx.cancel = ctx.cancel;
    modelCtx.instanceBudget = ctx.instanceBudget;
    modelCtx.viewport = &viewport;
    DrawAllEntities(modelCtx, progress);

    ctx.canvas.StretchBitmap(ctx.modelBitmap->Finish(), layout.rect);
}

// Draws the model straight onto the target, clipped to the viewport's rectangle, with the
// transform the bitmap route gives it: the model window at the viewport's scale, stretched from
// the bitmap's size onto the rectangle. A vector target then shows what a raster one shows,
// without the bitmap.
void DrawModelVectors(DrawContext &ctx, const Viewport &viewport, const ViewportLayout &layout,
                      const RenderProgressFn &progress)
{
    const DeviceRect &r = layout.rect;
    if (layout.bitmapWidth < 1 || layout.bitmapHeight < 1 || r.right <= r.left || r.bottom <= r.top)
        return;
    const double stretchX = static_cast<double>(r.right - r.left) / layout.bitmapWidth;
    const double stretchY = static_cast<double>(r.bottom - r.top) / layout.bitmapHeight;
    ViewTransform view = ctx.view;
    view.viewLeft = layout.modelLeft;
    view.viewTop = layout.modelTop;
    view.viewScaleX = ctx.view.viewScaleX / layout.zoom * stretchX;
    view.viewScaleY = ctx.view.viewScaleY / layout.zoom * stretchY;
    view.viewRight = view.viewLeft + (r.right - r.left) / view.viewScaleX;
    view.viewBottom = view.viewTop - (r.bottom - r.top) / view.viewScaleY;
    view.deviceOffsetX = r.left;
    view.deviceOffsetY = r.top;

    Canvas &target = ctx.canvas;
    DrawContext modelCtx{ctx.db, ctx.options, view, target, &target};
    modelCtx.screenDpi = ctx.screenDpi;
    modelCtx.viewportPass = true;
    modelCtx.cancel = ctx.cancel;
    modelCtx.instanceBudget = ctx.instanceBudget;
    modelCtx.viewportContent = ViewportContent::Vectors;
    modelCtx.viewport = &viewport;
    target.SetClipRect(r);
    struct ClipOff {
        Canvas &canvas;
        ~ClipOff() { canvas.SetClipRect(std::nullopt); }
    } clipOff{target};
    CanvasStateGuard state(target);
    DrawAllEntities(modelCtx, progress);
}

// A viewport's model pass walks every record of the drawing again, and through the model
// bitmap clears, draws and copies a picture of its own: it spends the instance budget by those
// (a tenth of an instance a record, a hundredth a pixel), so that thousands of viewports stay
// within what one picture draws. False, with a note of what is left out, once it is spent.
bool SpendViewport(DrawContext &ctx, const Viewport &viewport, const ViewportLayout &layout)
{
    InstanceBudget *budget = ctx.instanceBudget;
    if (!budget)
        return true;
    size_t records = ctx.db.inserts.Size();
    DrawingDatabase::ForEachBlockContentListOf([&](const auto &list) { records += list.Size(); }, ctx.db);
    double pixels = 0;
    if (ctx.viewportContent == ViewportContent::ModelBitmap)
        pixels = static_cast<double>(std::max(layout.bitmapWidth, 0)) * static_cast<double>(std::max(layout.bitmapHeight, 0));
    const size_t cost = 1 + records / 10 + static_cast<size_t>(std::min(pixels / 100, 1e15));
    return budget->Spend(cost, [&] {
        return "the viewports show more than one picture draws (" + std::to_string(InstanceBudget::DefaultInstances) +
               " block instances' worth); from the viewport centred at (" + std::to_string(viewport.centreX) + ", " +
               std::to_string(viewport.centreY) + ") on, their views are left out";
    });
}

} // namespace

void DrawViewport(DrawContext &ctx, const Viewport &viewport, Rgb background, const RenderProgressFn &progress)
{
    const DrawingDatabase &db = ctx.db;
    if (!(viewport.ownerHandle == db.paperOwnerHandle || viewport.ownerHandle.IsEmpty()) || !viewport.paperSpace)
        return;
    Canvas &target = ctx.canvas;
    DrawerStateRestore restore(target);
    if (!SetEntityPen(ctx, viewport, target))
        return;
    target.SetBrush({target.CurrentBrush().colour, BrushStyle::Hollow});

    const ViewportLayout layout = LayOutViewport(ctx.view, viewport);
    // Past the budget the view is left out; the frame is still drawn.
    if (!SpendViewport(ctx, viewport, layout)) {
    } else if (ctx.viewportContent == ViewportContent::Vectors) {
        DrawModelVectors(ctx, viewport, layout, progress);
    } else {
        DrawModelInto(ctx, viewport, layout, background, progress);
    }

    // A viewport on a frozen, locked or otherwise flagged layer shows the model without a frame.
    const Layer *layer = db.layers.Lookup(viewport.layer);
    if (!layer || !(layer->name == viewport.layer) || layer->flags != 0)
        return;
    const DeviceRect &r = layout.rect;
    target.MoveTo({r.left, r.bottom});
    target.LineTo({r.right, r.bottom});
    target.LineTo({r.right, r.top});
    target.LineTo({r.left, r.top});
    target.LineTo({r.left, r.bottom});
}

void RunViewportPass(DrawContext &ctx, Rgb background, const RenderProgressFn &progress)
{
    // Cleared on the way out, a cancelled render included.
    struct PassFlag {
        bool &flag;
        explicit PassFlag(bool &f) : flag(f) { flag = true; }
        ~PassFlag() { flag = false; }
    } pass(ctx.viewportPass);
    if (ctx.db.viewports.IsEmpty() || !ctx.options.onViewport)
        return;
    DrawEachRecord(ctx, ctx.db.viewports, [&](DrawContext &c, const Viewport &viewport) {
        DrawViewport(c, viewport, background, progress);
    });
}

} // namespace corvane
