/*
 * Draws LINE records: for each one it finds its canvas, skips it when the band check passes over
 * it, sets its pen, and strokes it once at top level or once per block placement.
 */
#include "render/line_drawer.h"

#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>

namespace corvane {

namespace {

void DrawLine(DrawContext &ctx, const Line &line)
{
    Canvas *canvas = SpaceFilter(ctx, line);
    // The span is the line's lowest and highest y, plus the pen width its line weight gives, or 0
    // when it has no weight.
    if (!canvas || PassedOverByBand(ctx, *canvas, line, [&] {
            return BandSpan{std::min(line.y1, line.y2), std::max(line.y1, line.y2),
                            line.lineWeight > 0 ? LineWeightToPenWidth(ctx, line.lineWeight) : 0};
        }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, line, *canvas))
        return;
    // With line-weight selection 0, a positive line weight replaces the width SetEntityPen chose.
    if (ctx.options.lineWeightSelect == 0 && line.lineWeight > 0) {
        Pen pen = canvas->CurrentPen();
        pen.width = LineWeightToPenWidth(ctx, line.lineWeight);
        canvas->SetPen(pen);
    }
    // The brush is made hollow with its colour kept, so that only the pen marks the line.
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    // The end point is drawn twice so that it is painted on devices whose lines stop one pixel
    // short of their end.
    if (line.blockName == NoBlock) {
        const DevicePoint end = ctx.view.ToDevice(line.x2, line.y2);
        canvas->MoveTo(ctx.view.ToDevice(line.x1, line.y1));
        canvas->LineTo(end);
        canvas->LineTo(end);
        return;
    }

    DrawBlockInstances(ctx, line, *canvas, [&](const InsertPlacement &placement) {
        const DevicePoint end = InsertedDevicePoint(ctx.view, placement, line.x2, line.y2, ctx.turns);
        canvas->MoveTo(InsertedDevicePoint(ctx.view, placement, line.x1, line.y1, ctx.turns));
        canvas->LineTo(end);
        canvas->LineTo(end);
    });
}

} // namespace

void DrawLines(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.lines, DrawLine);
}

} // namespace corvane
