#include "render/face_drawers.h"

#include "dxf/hatch_pattern.h"
#include "dxf/palette.h"
#include "render/arc_bezier.h"
#include "render/curve_drawers.h"
#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace corvane {

namespace {

// Bulges up to this size make straight edges, as in the polyline drawers: at a bulge of 0.0001
// the arc of a 10 000-pixel chord strays half a pixel from it. A bulge of exactly this size is
// straight too; leaving its edge out of the path would cut the corner of the filled area.

// An insert on a layer other than "0" passes its colour, layer and line type on to the entities
// of its block that lie on layer "0"; all other entities keep their own.
bool TakesInsertAttributes(const EntityCommon &record, const Insert &insert)
{
    return !(insert.layer == "0") && record.layer == "0";
}

// The fill an insert passes on, unless the record's own true colour wins over it.
std::optional<Rgb> PassedFillColour(DrawContext &ctx, const EntityCommon &record, const Insert &insert)
{
    return record.trueColour != NoTrueColour ? EntityFillColour(ctx, record) : InsertFillColour(ctx, insert);
}

// A block record whose block no insert places is never drawn; passing it over before the pen and
// brush are touched keeps such records (the arrowhead every drawing carries) out of the picture's
// state changes.
bool NeverInserted(const DrawContext &ctx, const EntityCommon &record)
{
    return !(record.blockName == NoBlock) && ctx.db.inserts.InsertsOf(record.blockName).empty();
}

// Black and white pictures fill in black too.
Rgb ForColourMode(const DrawContext &ctx, Rgb colour)
{
    return ctx.options.colorMode == 0 ? AciPalette(0) : colour;
}

std::optional<Rgb> LayerFillColour(DrawContext &ctx, std::string_view layer)
{
    const Layer *found = ctx.db.layers.Lookup(layer);
    if (!found || !(found->name == layer))
        return AciPalette(0);
    if (found->IsOff())
        return std::nullopt;
    return LayerColour(*found);
}

void SetBrushIfChanged(Canvas &canvas, const Brush &brush)
{
    if (!(canvas.CurrentBrush() == brush))
        canvas.SetBrush(brush);
}

// ---- HATCH ----

// The hatch brushes have four directions. A pattern turned to exactly one of them gets its
// lines; any other angle gets the diagonal cross, which reads as "hatched" whatever the
// direction. Solid fill wins over the angle.
BrushStyle HatchBrushStyle(const Hatch &hatch)
{
    if (hatch.solidFill == 1)
        return BrushStyle::Solid;
    if (hatch.patternAngle == 0)
        return BrushStyle::Horizontal;
    if (hatch.patternAngle == 45)
        return BrushStyle::BackwardDiagonal;
    if (hatch.patternAngle == 90)
        return BrushStyle::Vertical;
    if (hatch.patternAngle == 135)
        return BrushStyle::ForwardDiagonal;
    return BrushStyle::DiagonalCross;
}


// Every loop of the hatch becomes one figure of a single path, filled once with the alternate
// rule: an island inside the outer loop is crossed twice and stays empty. The fill draws no
// outline; the boundary, when the drawing shows one, is an entity of its own.
template <typename AppendLoop>
void FillLoops(Canvas &canvas, const Hatch &hatch, AppendLoop &&appendLoop)
{
    canvas.BeginPath();
    for (const size_t index : HatchedLoops(hatch))
        if (!hatch.loops[index].empty())
            appendLoop(std::span<const MyPoint>(hatch.loops[index]));
    canvas.EndPath();
    canvas.FillPath();
}

// One piece of a pattern line, from device point a to b; a dot lights one pixel.
void PatternPiece(Canvas &canvas, DevicePoint a, DevicePoint b)
{
    canvas.MoveTo(a);
    canvas.LineTo(a == b ? DevicePoint{b.x + 1, b.y} : b);
}

// A hatch drawn with the lines its pattern definition gives, clipped to its boundary, with the
// entity's pen drawn solid: the pattern's own dashes make its look, at every size and on every
// target alike.
void DrawPatternLines(DrawContext &ctx, Canvas &canvas, const Hatch &hatch)
{
    if (!SetEntityPen(ctx, hatch, canvas))
        return;
    auto solidPen = [&] {
        Pen pen = canvas.CurrentPen();
        pen.style = PenStyle::Solid;
        canvas.SetPen(pen);
    };
    solidPen();
    const ViewTransform &view = ctx.view;
    if (hatch.blockName == NoBlock) {
        ForEachPatternSegment(hatch, [&](double x1, double y1, double x2, double y2) {
            PatternPiece(canvas, view.ToDevice(x1, y1), view.ToDevice(x2, y2));
        });
        return;
    }
    // The pieces are clipped once, in block coordinates, and placed by every instance; each
    // placing spends the instance budget by its pieces, so that a pattern just within the
    // pattern budget, arrayed many times, stays within what a picture can draw.
    std::vector<std::array<double, 4>> pieces;
    bool clipped = false;
    ForEachInstance(
        ctx, canvas, hatch,
        [&](const Insert &insert) {
            if (!SetBlockEntityPen(ctx, hatch, insert, canvas))
                return false;
            solidPen();
            return true;
        },
        [&](const InsertPlacement &placement) {
            if (!clipped) {
                clipped = true;
                ForEachPatternSegment(hatch, [&](double x1, double y1, double x2, double y2) {
                    pieces.push_back({x1, y1, x2, y2});
                });
            }
            if (ctx.instanceBudget && !ctx.instanceBudget->Spend(pieces.size(), [&] {
                    return "the pattern of a HATCH in block '" + hatch.blockName.Str() +
                           "' makes more pieces over its instances than one picture draws (" +
                           std::to_string(InstanceBudget::DefaultInstances) + "); its further instances are left out";
                }))
                return;
            for (const auto &[x1, y1, x2, y2] : pieces)
                PatternPiece(canvas, InsertedDevicePoint(view, placement, x1, y1, ctx.turns),
                             InsertedDevicePoint(view, placement, x2, y2, ctx.turns));
        });
}

// The points of all a hatch's loops.
size_t LoopPoints(const Hatch &hatch)
{
    size_t points = 0;
    for (const std::vector<MyPoint> &loop : hatch.loops)
        points += loop.size();
    return points;
}

void DrawHatch(DrawContext &ctx, const Hatch &hatch)
{
    if (NeverInserted(ctx, hatch) ||
        std::all_of(hatch.loops.begin(), hatch.loops.end(), [](const auto &loop) { return loop.empty(); }))
        return;
    Canvas *canvas = SpaceFilter(ctx, hatch);
    // Fills and pattern lines stay inside the loops.
    if (!canvas || PassedOverByBand(ctx, *canvas, hatch, [&] {
            BandSpan span{Box::Huge, -Box::Huge};
            for (const std::vector<MyPoint> &loop : hatch.loops) {
                const auto [low, high] = ChainSpanY(loop);
                span.low = std::min(span.low, low);
                span.high = std::max(span.high, high);
            }
            return span;
        }))
        return;
    if (hatch.solidFill != 1) {
        switch (PatternDrawingOf(hatch)) {
        case HatchPatternDrawing::Nothing:
            return;
        case HatchPatternDrawing::Lines: {
            DrawerStateRestore restore(*canvas);
            DrawPatternLines(ctx, *canvas, hatch);
            return;
        }
        case HatchPatternDrawing::Brush:
            break;
        }
    }
    const std::optional<Rgb> colour = EntityFillColour(ctx, hatch);
    if (!colour)
        return;
    DrawerStateRestore restore(*canvas);
    const Brush own{ForColourMode(ctx, *colour), HatchBrushStyle(hatch)};
    canvas->SetBrush(own);

    const ViewTransform &view = ctx.view;
    if (hatch.blockName == NoBlock) {
        FillLoops(*canvas, hatch, [&](std::span<const MyPoint> loop) { AppendVertexChain(view, *canvas, loop); });
        return;
    }
    ForEachInstance(
        ctx, *canvas, hatch,
        [&](const Insert &insert) {
            Brush brush = own;
            if (TakesInsertAttributes(hatch, insert)) {
                const std::optional<Rgb> passed = PassedFillColour(ctx, hatch, insert);
                if (!passed)
                    return false;
                brush.colour = ForColourMode(ctx, *passed);
            }
            SetBrushIfChanged(*canvas, brush);
            return true;
        },
        [&](const InsertPlacement &placement) {
            FillLoops(*canvas, hatch,
                      [&](std::span<const MyPoint> loop) { AppendPlacedVertexChain(view, *canvas, loop, placement, ctx.turns); });
        },
        InstancePrepare::Other, InstanceWeight(LoopPoints(hatch)));
}

// ---- SOLID and TRACE ----

// A SOLID's corners run 1, 2, 4, 3 around its outline (the file gives the third and fourth
// corners crosswise). A SOLID whose fourth corner repeats its first is a triangle written
// corner after corner, and is joined 1, 2, 3, 4. A TRACE is always joined 1, 2, 4, 3.
enum class CornerRule { TriangleTest, Crosswise };

void FillQuad(Canvas &canvas, const std::array<DevicePoint, 4> &d, bool cornersInOrder)
{
    const std::array<DevicePoint, 4> polygon =
        cornersInOrder ? std::array{d[0], d[1], d[2], d[3]} : std::array{d[0], d[1], d[3], d[2]};
    canvas.Polygon(polygon);
}

// Sets the pen with setPen() and a solid brush of the fill colour; false when either resolves
// to no colour.
template <typename SetPen>
bool SetQuadPenAndBrush(DrawContext &ctx, Canvas &canvas, const std::optional<Rgb> &fill, SetPen &&setPen)
{
    if (!fill || !setPen())
        return false;
    SetBrushIfChanged(canvas, {ForColourMode(ctx, *fill), BrushStyle::Solid});
    return true;
}

void DrawQuad(DrawContext &ctx, const Solid &q, CornerRule rule)
{
    if (NeverInserted(ctx, q))
        return;
    Canvas *canvas = SpaceFilter(ctx, q);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetQuadPenAndBrush(ctx, *canvas, EntityFillColour(ctx, q),
                            [&] { return SetEntityPen(ctx, q, *canvas); }))
        return;

    const double xs[4] = {q.x1, q.x2, q.x3, q.x4};
    const double ys[4] = {q.y1, q.y2, q.y3, q.y4};
    if (q.blockName == NoBlock) {
        std::array<DevicePoint, 4> d;
        for (int k = 0; k < 4; ++k)
            d[k] = ctx.view.ToDevice(xs[k], ys[k]);
        FillQuad(*canvas, d, rule == CornerRule::TriangleTest && q.x4 == q.x1 && q.y4 == q.y1);
        return;
    }

    ForEachInstance(
        ctx, *canvas, q,
        [&](const Insert &insert) {
            const std::optional<Rgb> fill = TakesInsertAttributes(q, insert) ? PassedFillColour(ctx, q, insert)
                                                                              : EntityFillColour(ctx, q);
            return SetQuadPenAndBrush(ctx, *canvas, fill,
                                      [&] { return SetBlockEntityPen(ctx, q, insert, *canvas); });
        },
        [&](const InsertPlacement &placement) {
            // The triangle test compares the placed corners, in the single precision they are
            // placed with.
            PlacedOffset offsets[4];
            std::array<DevicePoint, 4> d;
            for (int k = 0; k < 4; ++k) {
                offsets[k] = TurnedOffset(placement, xs[k], ys[k], ctx.turns);
                d[k] = OffsetDevicePoint(ctx.view, placement, offsets[k]);
            }
            FillQuad(*canvas, d,
                     rule == CornerRule::TriangleTest && offsets[3].x == offsets[0].x && offsets[3].y == offsets[0].y);
        });
}

// ---- WIPEOUT ----

void DrawWipeout(DrawContext &ctx, const Wipeout &wipeout)
{
    if (wipeout.outline.size() < 3 || NeverInserted(ctx, wipeout))
        return;
    Canvas *canvas = SpaceFilter(ctx, wipeout);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    const Rgb background = ctx.options.background;
    // The frame takes the entity's pen, when frames show and the pen has a colour.
    auto prepare = [&](bool framed) {
        if (!framed) {
            Pen pen = canvas->CurrentPen();
            pen.colour = background;
            pen.style = PenStyle::Solid;
            canvas->SetPen(pen);
        }
        canvas->SetBrush({background, BrushStyle::Solid});
    };
    std::vector<DevicePoint> d(wipeout.outline.size());
    if (wipeout.blockName == NoBlock) {
        prepare(ctx.db.wipeoutFrame && SetEntityPen(ctx, wipeout, *canvas));
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = ctx.view.ToDevice(wipeout.outline[i].first, wipeout.outline[i].second);
        canvas->Polygon(d);
        return;
    }
    ForEachInstance(
        ctx, *canvas, wipeout,
        [&](const Insert &insert) {
            prepare(ctx.db.wipeoutFrame && SetBlockEntityPen(ctx, wipeout, insert, *canvas));
            return true;
        },
        [&](const InsertPlacement &placement) {
            for (size_t i = 0; i < d.size(); ++i)
                d[i] = InsertedDevicePoint(ctx.view, placement, wipeout.outline[i].first, wipeout.outline[i].second, ctx.turns);
            canvas->Polygon(d);
        });
}

// ---- 3DFACE ----

void Outline(Canvas &canvas, const std::array<DevicePoint, 4> &d)
{
    canvas.MoveTo(d[0]);
    canvas.LineTo(d[1]);
    canvas.LineTo(d[2]);
    canvas.LineTo(d[3]);
    canvas.LineTo(d[0]);
}

// All four edges are drawn whatever the invisible-edge flags say: a face seen from above shows
// the edges a hidden-line view would hide.
void DrawDface(DrawContext &ctx, const Dface &face)
{
    if (NeverInserted(ctx, face))
        return;
    Canvas *canvas = SpaceFilter(ctx, face);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, face, *canvas))
        return;
    const double xs[4] = {face.x1, face.x2, face.x3, face.x4};
    const double ys[4] = {face.y1, face.y2, face.y3, face.y4};
    std::array<DevicePoint, 4> d;
    if (face.blockName == NoBlock) {
        for (int k = 0; k < 4; ++k)
            d[k] = ctx.view.ToDevice(xs[k], ys[k]);
        Outline(*canvas, d);
        return;
    }
    DrawBlockInstances(ctx, face, *canvas, [&](const InsertPlacement &placement) {
        for (int k = 0; k < 4; ++k)
            d[k] = InsertedDevicePoint(ctx.view, placement, xs[k], ys[k], ctx.turns);
        Outline(*canvas, d);
    });
}

} // namespace

std::optional<Rgb> EntityFillColour(DrawContext &ctx, const EntityCommon &record)
{
    if (record.trueColour != NoTrueColour) {
        if (const std::optional<Rgb> layer = LayerFillColour(ctx, record.layer); !layer)
            return std::nullopt;
        return TrueColourRgb(record.trueColour);
    }
    if (record.colour != ColourByBlock && record.colour != ColourByLayer)
        return AciPalette(record.colour);
    return LayerFillColour(ctx, record.layer);
}

std::optional<Rgb> InsertFillColour(DrawContext &ctx, const Insert &insert)
{
    if (insert.trueColour != NoTrueColour)
        return TrueColourRgb(insert.trueColour);
    if (insert.colour == ColourByLayer)
        return LayerFillColour(ctx, insert.layer);
    return AciPalette(insert.colour);
}

void DrawHatches(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.hatches, DrawHatch);
}

void DrawSolids(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.solids,
                   [](DrawContext &c, const Solid &solid) { DrawQuad(c, solid, CornerRule::TriangleTest); });
}

void DrawTraces(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.traces,
                   [](DrawContext &c, const Trace &trace) { DrawQuad(c, trace, CornerRule::Crosswise); });
}

void DrawDfaces(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.dfaces, DrawDface);
}

void DrawWipeouts(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.wipeouts, DrawWipeout);
}

} // namespace corvane
