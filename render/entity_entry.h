#pragma once

#include "render/draw_context.h"

#include <span>
#include <utility>

namespace corvane {

// The test every drawer makes before drawing a record: is its layer visible, and does its space
// (model or paper) belong to this pass? Returns the canvas to draw on, or null to draw nothing.
// In a paper-space drawing the main pass draws paper-space entities only and the viewport pass
// model-space entities only, onto the model canvas.
Canvas *SpaceFilter(DrawContext &ctx, const EntityCommon &record);

// True while the viewport pass draws a viewport that freezes this layer.
inline bool FrozenInViewport(const DrawContext &ctx, std::string_view layer)
{
    return ctx.viewport && ctx.viewport->Freezes(layer);
}

} // namespace corvane

namespace corvane {

// Every drawer leaves the canvas as it found it in the two respects later drawers rely on: the
// brush style it started with and a pen width of 1.
class DrawerStateRestore {
public:
    explicit DrawerStateRestore(Canvas &canvas) : m_canvas(canvas), m_brushStyle(canvas.CurrentBrush().style) {}
    ~DrawerStateRestore();
    DrawerStateRestore(const DrawerStateRestore &) = delete;
    DrawerStateRestore &operator=(const DrawerStateRestore &) = delete;

private:
    Canvas &m_canvas;
    BrushStyle m_brushStyle;
};

// Which instances of a block are worth drawing: the block's box placed by each instance and
// compared with the view window.
class InstanceCulling {
public:
    enum Visibility { Hidden, Dot, Drawn };

    // Remembers in ctx where the instances of the inserts at `positions` land, when there is
    // room.
    InstanceCulling(DrawContext &ctx, std::string_view block, const Canvas &canvas, const InsertList &inserts,
                    std::span<const size_t> positions);
    // The verdict on the instance at `slot` in the order ForEachInstance meets them.
    Visibility Classify(const InsertPlacement &placement, size_t slot);
    // What the walk needs of the insert at `index` among those drawing the block, once kept;
    // null before.
    const InsertRun *Run(size_t index) const;
    // Whether every instance of an insert, starting at `firstSlot`, is known to be hidden, or to
    // stay clear of the band the canvas keeps, whatever entity pen it is drawn with.
    bool MissesBandWithAnyPen(const InsertRun &run, size_t firstSlot);
    // One pixel at the middle of the placed block, in the pen's colour (the brush's for fills).
    void DrawDot(Canvas &canvas, const InsertPlacement &placement) const;

private:
    PlacedInstance Place(const InsertPlacement &placement) const;

    DrawContext &m_ctx;
    const Box *m_box = nullptr; // the block's, in block coordinates; null: always drawn
    double m_marginX = 0;       // the view window grown by a few pixels, for pens and glyphs
    double m_marginY = 0;
    // The band of the picture the canvas keeps, when it draws one: instances wholly above or
    // below it, by more than any pen of theirs reaches, are passed over as those outside the
    // view are.
    const Canvas &m_canvas;
    std::optional<RowSpan> m_rows;
    PlacedBlock *m_placed = nullptr; // or null
    float m_widestPolyline = 0;
};

// How far a record's ink reaches in drawing Y, and the pen of its own weight or width in pixels
// (beyond those of the layers and the user). Low above high, or not a number: not known.
struct BandSpan {
    double low = 0;
    double high = -1;
    int ownPen = 0;
};

// Whether what spans `span` stays clear of the band `rows` by more than the widest pen it can be
// drawn with: its own, any layer's weight, the user's.
bool SpanMissesBand(DrawContext &ctx, const RowSpan &rows, const BandSpan &span);

// Learns the widest pen of any layer's weight and whether any layer is off, once per pass.
void LearnLayerPens(DrawContext &ctx);
// The widest pen an entity pen can be in this pass: the user's weight or any layer's.
int WidestEntityPen(DrawContext &ctx);

// Whether a record outside blocks paints nothing in the band of the picture the canvas keeps;
// `spanOf()` gives its BandSpan and is asked only when the canvas keeps a band. Never for
// records in blocks (their instances are passed over whole) or a record of unknown span. Drawers
// ask before they set pens.
template <typename SpanOf>
bool PassedOverByBand(DrawContext &ctx, const Canvas &canvas, const EntityCommon &record, SpanOf &&spanOf)
{
    if (!(record.blockName == NoBlock))
        return false;
    const std::optional<RowSpan> rows = canvas.DrawnRows();
    return rows && SpanMissesBand(ctx, *rows, spanOf());
}

// The lowest and highest drawing Y a chain of vertices reaches: its vertices, and its arc
// pieces, which bulge at most their bulge times their chord beyond their ends. Low lies above
// high when no vertex is a number.
std::pair<double, double> ChainSpanY(std::span<const MyPoint> vertices);

// Takes `count` instances of `insert` from the render's budget; false, with the note set, once
// it is spent.
bool SpendInstances(DrawContext &ctx, const Insert &insert, size_t count);

// Sets the pen of one instance of a block record: entities on layer "0" take the colour, layer
// and line type of an insert on another layer; all others keep their own. False when the pen
// resolves to no colour.
bool SetBlockEntityPen(DrawContext &ctx, const EntityCommon &record, const Insert &insert, Canvas &canvas);

// What the prepare of ForEachInstance does: set the pen of an entity under the insert
// (SetBlockEntityPen) and nothing else, or more.
enum class InstancePrepare { EntityPen, Other };

// The draw-time expansion of a record inside a block: for every insert of its block
// prepare(insert) sets the pen (and brush), then place(placement) draws each cell of the insert.
// A prepare that returns false (nothing to draw with) ends the whole record, later inserts
// included.
//
// Instances whose block lies wholly outside the view are passed over; an instance whose whole
// block covers less than a pixel is one dot in the colour prepared for it; and the render's
// instance budget, once spent, ends every expansion with a note of what was left out. A record of
// many points spends `weight` instances of the budget an instance (InstanceWeight), so that a
// block of one huge polyline arrayed many times stays within what a picture can draw.
//
// A band of the picture passes over the inserts it never shows, once the first record of the
// block has placed them, without reading them again or preparing their pens, when that changes
// nothing: the prepare only sets an entity pen, no layer is off (so no pen ends the record) and
// pens do not also set the brush (colour mode 0).
template <typename Prepare, typename Place>
void ForEachInstance(DrawContext &ctx, Canvas &canvas, const EntityCommon &record, Prepare &&prepare, Place &&place,
                     InstancePrepare kind = InstancePrepare::Other, size_t weight = 1)
{
    const InsertList &inserts = ctx.db.inserts;
    const std::span<const size_t> positions = InsertsDrawing(inserts, record.blockName, ctx.options.onDimensionBlock);
    if (positions.empty())
        return;
    InstanceCulling culling(ctx, record.blockName, canvas, inserts, positions);
    bool passOverUnprepared = false;
    if (kind == InstancePrepare::EntityPen && ctx.options.colorMode != 0) {
        LearnLayerPens(ctx);
        passOverUnprepared = ctx.anyLayerOff == 0;
    }
    size_t slot = 0; // the instance's place among all those of the block
    for (size_t index = 0; index < positions.size(); ++index) {
        // A block inserted many times is a long loop of its own: a cancelled render stops here too.
        if (((index + 1) & 255) == 0)
            ctx.CheckCancel();
        const Insert &insert = inserts[positions[index]];
        const size_t firstSlot = slot;
        // What the walk needs of the insert, from what the block's first record kept when the
        // insert need not be read.
        const InsertRun *run = passOverUnprepared ? culling.Run(index) : nullptr;
        const size_t cells = run ? run->cells : static_cast<size_t>(ArrayOf(insert).Cells());
        slot += cells;
        if (!ctx.InOrderBand(run ? run->order : insert.order) || FrozenInViewport(ctx, insert.layer))
            continue;
        if (run && culling.MissesBandWithAnyPen(*run, firstSlot)) {
            if (!SpendInstances(ctx, insert, cells * weight))
                return;
            continue;
        }
        if (!prepare(insert))
            return;
        const InsertArray array = ArrayOf(insert);
        for (int cell = 0; cell < array.Cells(); ++cell) {
            if (!SpendInstances(ctx, insert, weight))
                return;
            const InsertPlacement placement = array.Cell(insert.placement, cell);
            switch (culling.Classify(placement, firstSlot + static_cast<size_t>(cell))) {
            case InstanceCulling::Hidden:
                break;
            case InstanceCulling::Dot:
                culling.DrawDot(canvas, placement);
                break;
            case InstanceCulling::Drawn:
                place(placement);
                break;
            }
        }
    }
}

// What one instance of a record of `points` points spends of the instance budget: each point
// is turned and drawn, about what a LINE of two costs, so one for every two points.
inline size_t InstanceWeight(size_t points)
{
    return 1 + points / 2;
}

// ForEachInstance with the pen of each insert: a pen of no colour ends the expansion.
template <typename Draw>
void DrawBlockInstances(DrawContext &ctx, const EntityCommon &record, Canvas &canvas, Draw &&draw, size_t weight = 1)
{
    ForEachInstance(
        ctx, canvas, record, [&](const Insert &insert) { return SetBlockEntityPen(ctx, record, insert, canvas); },
        draw, InstancePrepare::EntityPen, weight);
}

// A block point scaled and turned by an insert, relative to the insertion point, kept in single
// precision, as the block drawers have always placed them.
struct PlacedOffset {
    float x = 0;
    float y = 0;
};
PlacedOffset TurnedOffset(const InsertPlacement &placement, double x, double y, TurnMemo &turns);
// The device pixel of such an offset from the insertion point.
DevicePoint OffsetDevicePoint(const ViewTransform &view, const InsertPlacement &placement, PlacedOffset offset);
// Points of a block record placed by an insert, in device pixels: the two above in one.
DevicePoint InsertedDevicePoint(const ViewTransform &view, const InsertPlacement &placement, double x, double y,
                                TurnMemo &turns);

// Calls drawOne(record) for every record of a list in file order, giving a cancelled render a
// chance to stop every 1024 records.
template <typename List, typename DrawOne>
void DrawEachRecord(DrawContext &ctx, const List &list, DrawOne &&drawOne)
{
    for (size_t i = 0; i < list.Size(); ++i) {
        if ((i & 1023) == 0)
            ctx.CheckCancel();
        drawOne(ctx, list[i]);
    }
}

} // namespace corvane
