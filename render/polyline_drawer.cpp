#include "render/curve_drawers.h"

#include "render/arc_bezier.h"
#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace corvane {

namespace {

// Bulges up to this size draw straight: at a bulge of 0.0001 the arc of a 10 000-pixel chord
// strays half a pixel from it.
constexpr double StraightBulge = 0.0001;

// How a polyline's width reaches the pen. An LWPOLYLINE's width counts only while the user's
// pen width is in force (its own line weight counts otherwise); a POLYLINE's always counts.
enum class WidthRule { WithUserWidth, Always };

void SetPenWidth(Canvas &canvas, int width)
{
    if (canvas.CurrentPen().width == width)
        return;
    Pen pen = canvas.CurrentPen();
    pen.width = width;
    canvas.SetPen(pen);
}

void DrawVertexChain(DrawContext &ctx, const EntityCommon &record, std::span<const MyPoint> vertices, float width,
                     WidthRule rule)
{
    if (vertices.empty())
        return;
    Canvas *canvas = SpaceFilter(ctx, record);
    if (!canvas || PassedOverByBand(ctx, *canvas, record, [&] {
            const auto [low, high] = ChainSpanY(vertices);
            return BandSpan{low, high,
                            std::max(record.lineWeight > 0 ? LineWeightToPenWidth(ctx, record.lineWeight) : 0,
                                     WidthPen(ctx, width))};
        }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, record, *canvas))
        return;
    const RenderOptions &options = ctx.options;
    // The polyline's own weight takes the place of its layer's; an instance inside a block takes
    // its pen from the insert rules again, as a LINE does.
    if (rule == WidthRule::WithUserWidth && options.lineWeightSelect == 0 && record.lineWeight > 0)
        SetPenWidth(*canvas, LineWeightToPenWidth(ctx, record.lineWeight));
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const bool widthCounts = rule == WidthRule::Always || options.lineWeightSelect == 1;
    if (record.blockName == NoBlock) {
        if (widthCounts)
            SetPenWidth(*canvas, WidthPen(ctx, width));
        AppendVertexChain(ctx.view, *canvas, vertices);
        return;
    }

    DrawBlockInstances(ctx, record, *canvas, [&](const InsertPlacement &placement) {
        // A mirroring insert keeps the width.
        if (widthCounts)
            SetPenWidth(*canvas, WidthPen(ctx, width, std::abs(placement.scaleX)));
        AppendPlacedVertexChain(ctx.view, *canvas, vertices, placement, ctx.turns);
    }, InstanceWeight(vertices.size()));
}

} // namespace

void AppendVertexChain(const ViewTransform &view, Canvas &canvas, std::span<const MyPoint> vertices)
{
    const double left = view.viewLeft;
    const double top = view.viewTop;
    // Positions relative to the view window are kept in single precision, as the polyline
    // drawers have always placed them.
    const float startU = static_cast<float>((vertices[0].x - left) * view.viewScaleX + view.deviceOffsetX);
    const float startV = static_cast<float>((top - vertices[0].y) * view.viewScaleY + view.deviceOffsetY);
    StartCurveAt(canvas, {DeviceRound(startU), DeviceRound(startV)});

    DevicePointBuffer buffer;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const MyPoint &from = vertices[i];
        const MyPoint &to = vertices[i + 1];
        const float u1 = static_cast<float>(to.x - left);
        const float v1 = static_cast<float>(top - to.y);
        if (std::abs(from.bulge) <= StraightBulge) {
            canvas.LineTo({DeviceRound(u1 * view.viewScaleX + view.deviceOffsetX),
                           DeviceRound(v1 * view.viewScaleY + view.deviceOffsetY)});
            continue;
        }
        const float u0 = static_cast<float>(from.x - left);
        const float v0 = static_cast<float>(top - from.y);
        const BezierPointList list = BuildArcBezier(ArcForm::Bulge, u0, v0, u1, v1, from.bulge);
        canvas.PolyBezierTo(MapBezierPoints(view, list, 0, 0, 1, 1, buffer));
    }
}

void AppendPlacedVertexChain(const ViewTransform &view, Canvas &canvas, std::span<const MyPoint> vertices,
                             const InsertPlacement &placement, TurnMemo &turns)
{
    const double baseU = placement.insertX - view.viewLeft;
    const double baseV = view.viewTop - placement.insertY;
    const InsertPlacement scaleAndTurn{0, 0, placement.scaleX, placement.scaleY, placement.rotation};
    // The block point's offset from the insertion point, in single precision.
    auto offset = [&](const MyPoint &p, float &ru, float &rv) {
        double x = 0, y = 0;
        InsertTransform(scaleAndTurn, p.x, p.y, x, y, turns);
        ru = static_cast<float>(x);
        rv = static_cast<float>(y);
    };

    float ru = 0, rv = 0;
    offset(vertices[0], ru, rv);
    const float startU = static_cast<float>((baseU + ru) * view.viewScaleX + view.deviceOffsetX);
    const float startV = static_cast<float>((baseV - rv) * view.viewScaleY + view.deviceOffsetY);
    StartCurveAt(canvas, {DeviceRound(startU), DeviceRound(startV)});

    DevicePointBuffer buffer;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const MyPoint &from = vertices[i];
        const MyPoint &to = vertices[i + 1];
        if (std::abs(from.bulge) <= StraightBulge) {
            offset(to, ru, rv);
            const float u1 = static_cast<float>(baseU + ru);
            const float v1 = static_cast<float>(baseV - rv);
            canvas.LineTo({DeviceRound(u1 * view.viewScaleX + view.deviceOffsetX),
                           DeviceRound(v1 * view.viewScaleY + view.deviceOffsetY)});
            continue;
        }
        // The arc is built in block coordinates and its control points go through the insert,
        // so a mirroring insert mirrors the arc with everything else.
        const BezierPointList list = BuildArcBezier(ArcForm::Bulge, from.x, -from.y, to.x, -to.y, from.bulge);
        canvas.PolyBezierTo(MapBezierPointsThroughInsert(view, list, baseU, baseV, placement.scaleX,
                                                         placement.scaleY, placement.rotation, buffer, turns));
    }
}

void DrawLwpolylines(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.lwpolys, [](DrawContext &c, const Lwpoly &polyline) {
        DrawVertexChain(c, polyline, polyline.vertices, polyline.constantWidth, WidthRule::WithUserWidth);
    });
}

void DrawPolylines(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.polylines, [](DrawContext &c, const MPolyline &polyline) {
        DrawVertexChain(c, polyline, polyline.vertices, polyline.width, WidthRule::Always);
    });
}

} // namespace corvane
