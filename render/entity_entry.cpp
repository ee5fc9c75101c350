#include "render/entity_entry.h"

#include "render/pens.h"

#include <cmath>

namespace corvane {

Canvas *SpaceFilter(DrawContext &ctx, const EntityCommon &record)
{
    const DrawingDatabase &db = ctx.db;
    if (record.blockName == NoBlock && !ctx.InOrderBand(record.order))
        return nullptr;
    // Frozen layers (bit 1 of the flags, whatever else is set) are hidden, and so are layers
    // switched off, even for entities that carry a colour of their own.
    if (const Layer *layer = db.layers.FindLayer(record.layer); layer && (layer->IsFrozen() || layer->IsOff()))
        return nullptr;
    if (FrozenInViewport(ctx, record.layer))
        return nullptr;

    if (db.tileMode != 0)
        return &ctx.canvas;

    Name handle;
    bool paper = false;
    if (record.blockName == NoBlock) {
        handle = record.ownerHandle;
        paper = record.paperSpace;
    } else {
        // A block record belongs to the space of the first insert that draws it.
        const auto inserts = InsertsDrawing(db.inserts, record.blockName, ctx.options.onDimensionBlock);
        if (!inserts.empty()) {
            handle = db.inserts[inserts.front()].ownerHandle;
            paper = db.inserts[inserts.front()].paperSpace;
        }
    }

    Canvas *target = &ctx.canvas;
    if (handle == db.modelOwnerHandle || !paper) {
        if (!ctx.viewportPass)
            return nullptr;
        target = ctx.modelCanvas ? ctx.modelCanvas : &ctx.canvas;
    }
    if (paper && ctx.viewportPass)
        return nullptr;
    return target;
}

} // namespace corvane

namespace corvane {

DrawerStateRestore::~DrawerStateRestore()
{
    if (m_canvas.CurrentBrush().style != m_brushStyle)
        m_canvas.SetBrush({m_canvas.CurrentBrush().colour, m_brushStyle});
    if (m_canvas.CurrentPen().width != 1) {
        Pen pen = m_canvas.CurrentPen();
        pen.width = 1;
        m_canvas.SetPen(pen);
    }
}

namespace {

// Pens and glyph overhangs reach this far past the boxes the reader gives.
constexpr double CullingMarginPixels = 16;
// Records and block instances are passed over by a band only this far beyond it, besides the
// reach of their pens, so that a band never leaves out what the whole picture shows in its rows.
constexpr double BandMarginPixels = 64;

// Whether what spans device rows [top, bottom] with pens at most `widestPen` wide stays clear of
// the band's rows.
bool RowsMissBand(const RowSpan &rows, double top, double bottom, int widestPen)
{
    const double reach = BandMarginPixels + 2.0 * widestPen;
    return bottom + reach < rows.top || top - reach >= rows.bottom;
}

} // namespace

InstanceCulling::InstanceCulling(DrawContext &ctx, std::string_view block, const Canvas &canvas,
                                 const InsertList &inserts, std::span<const size_t> positions)
    : m_ctx(ctx), m_canvas(canvas)
{
    // A block without a box of its own, or a view without a window (a bare transform), draws
    // every instance.
    const Block *found = ctx.db.blocks.Lookup(block);
    const bool window = ctx.view.viewRight > ctx.view.viewLeft && ctx.view.viewTop > ctx.view.viewBottom;
    if (!found || !found->box.IsComplete() || !window)
        return;
    m_box = &found->box;
    // Point symbols, dimensions and leaders are sized apart from the box: such blocks are drawn
    // in every band.
    if (!found->paintsBeyondBox) {
        m_rows = canvas.DrawnRows();
        m_widestPolyline = found->widestPolyline;
    }
    m_marginX = ctx.view.viewScaleX > 0 ? CullingMarginPixels / ctx.view.viewScaleX : 0;
    m_marginY = ctx.view.viewScaleY > 0 ? CullingMarginPixels / ctx.view.viewScaleY : 0;

    if (const auto known = ctx.placedInstances.find(found); known != ctx.placedInstances.end()) {
        m_placed = &known->second;
        return;
    }
    std::vector<InsertRun> runs;
    runs.reserve(positions.size());
    size_t count = 0;
    for (const size_t position : positions) {
        const Insert &insert = inserts[position];
        const int cells = ArrayOf(insert).Cells();
        runs.push_back({insert.order, static_cast<uint32_t>(cells), std::abs(insert.placement.scaleX)});
        count += static_cast<size_t>(cells);
    }
    if (count > DrawContext::MaxPlacedInstances - std::min(ctx.placedInstanceCount, DrawContext::MaxPlacedInstances))
        return;
    ctx.placedInstanceCount += count;
    m_placed = &ctx.placedInstances.emplace(found, PlacedBlock{std::vector<PlacedInstance>(count), std::move(runs)})
                    .first->second;
}

const InsertRun *InstanceCulling::Run(size_t index) const
{
    return m_placed && index < m_placed->inserts.size() ? &m_placed->inserts[index] : nullptr;
}

bool InstanceCulling::MissesBandWithAnyPen(const InsertRun &run, size_t firstSlot)
{
    if (!m_box || !m_rows || !m_placed || firstSlot + run.cells > m_placed->cells.size())
        return false;
    // Any entity pen, and the block's widest polyline under this insert's scale.
    const int widest = std::max(WidestEntityPen(m_ctx), WidthPen(m_ctx, m_widestPolyline, run.scaleX));
    for (size_t slot = firstSlot; slot < firstSlot + run.cells; ++slot) {
        const PlacedInstance &placed = m_placed->cells[slot];
        if (placed.visibility == PlacedInstance::Unknown)
            return false;
        if (placed.visibility != Hidden && !RowsMissBand(*m_rows, placed.top, placed.bottom, widest))
            return false;
    }
    return true;
}

PlacedInstance InstanceCulling::Place(const InsertPlacement &placement) const
{
    Box placed;
    for (const double x : {m_box->minX, m_box->maxX}) {
        for (const double y : {m_box->minY, m_box->maxY}) {
            double px = 0, py = 0;
            InsertTransform(placement, x, y, px, py, m_ctx.turns);
            placed.Grow(px, py);
        }
    }
    PlacedInstance result;
    result.top = static_cast<float>(m_ctx.view.RowOf(placed.maxY));
    result.bottom = static_cast<float>(m_ctx.view.RowOf(placed.minY));
    if (!(placed.maxX >= m_ctx.view.viewLeft - m_marginX && placed.minX <= m_ctx.view.viewRight + m_marginX &&
          placed.maxY >= m_ctx.view.viewBottom - m_marginY && placed.minY <= m_ctx.view.viewTop + m_marginY)) {
        result.visibility = Hidden;
        return result;
    }
    // A block of one point keeps its symbol, which has a size of its own in pixels.
    const bool point = m_box->maxX == m_box->minX && m_box->maxY == m_box->minY;
    result.visibility = !point && (placed.maxX - placed.minX) * m_ctx.view.viewScaleX < 1 &&
                                (placed.maxY - placed.minY) * m_ctx.view.viewScaleY < 1
                            ? Dot
                            : Drawn;
    return result;
}

InstanceCulling::Visibility InstanceCulling::Classify(const InsertPlacement &placement, size_t slot)
{
    if (!m_box)
        return Drawn;
    PlacedInstance placed;
    if (m_placed && slot < m_placed->cells.size()) {
        PlacedInstance &kept = m_placed->cells[slot];
        if (kept.visibility == PlacedInstance::Unknown)
            kept = Place(placement);
        placed = kept;
    } else {
        placed = Place(placement);
    }
    const auto visibility = static_cast<Visibility>(placed.visibility);
    if (visibility == Hidden || !m_rows)
        return visibility;
    // The pen the instance starts with, and the widest polyline of the block, which is drawn as a
    // pen that wide.
    const int widest = std::max(m_canvas.CurrentPen().width, WidthPen(m_ctx, m_widestPolyline, std::abs(placement.scaleX)));
    return RowsMissBand(*m_rows, placed.top, placed.bottom, widest) ? Hidden : visibility;
}

void InstanceCulling::DrawDot(Canvas &canvas, const InsertPlacement &placement) const
{
    double x = 0, y = 0;
    InsertTransform(placement, (m_box->minX + m_box->maxX) / 2, (m_box->minY + m_box->maxY) / 2, x, y, m_ctx.turns);
    const DevicePoint p = m_ctx.view.ToDevice(x, y);
    CanvasStateGuard guard(canvas);
    const Rgb colour = canvas.CurrentPen().colour.value_or(canvas.CurrentBrush().colour);
    canvas.SetPen({colour, PenStyle::Solid, 1});
    canvas.MoveTo(p);
    canvas.LineTo({p.x + 1, p.y});
}

void LearnLayerPens(DrawContext &ctx)
{
    if (ctx.widestLayerPen >= 0)
        return;
    ctx.widestLayerPen = 0;
    ctx.anyLayerOff = 0;
    for (const Layer &layer : ctx.db.layers) {
        if (layer.lineWeight >= 0)
            ctx.widestLayerPen = std::max(ctx.widestLayerPen, LineWeightToPenWidth(ctx, layer.lineWeight));
        if (layer.IsOff())
            ctx.anyLayerOff = 1;
    }
}

int WidestEntityPen(DrawContext &ctx)
{
    LearnLayerPens(ctx);
    return std::max(ctx.options.lineWeight, ctx.widestLayerPen);
}

bool SpanMissesBand(DrawContext &ctx, const RowSpan &rows, const BandSpan &span)
{
    if (!(span.low <= span.high))
        return false;
    const int widest = std::max(WidestEntityPen(ctx), span.ownPen);
    return RowsMissBand(rows, ctx.view.RowOf(span.high), ctx.view.RowOf(span.low), widest);
}

std::pair<double, double> ChainSpanY(std::span<const MyPoint> vertices)
{
    double low = Box::Huge, high = -Box::Huge;
    for (size_t i = 0; i < vertices.size(); ++i) {
        double bulge = 0;
        if (vertices[i].bulge != 0 && i + 1 < vertices.size())
            bulge = std::abs(vertices[i].bulge) *
                    std::hypot(vertices[i + 1].x - vertices[i].x, vertices[i + 1].y - vertices[i].y);
        low = std::min(low, vertices[i].y - bulge);
        high = std::max(high, vertices[i].y + bulge);
    }
    return {low, high};
}

bool SpendInstances(DrawContext &ctx, const Insert &insert, size_t count)
{
    InstanceBudget *budget = ctx.instanceBudget;
    return !budget || budget->Spend(count, [&] {
        return "the drawing has more block instances than one picture draws (" +
               std::to_string(InstanceBudget::DefaultInstances) + "); from the INSERT of block '" +
               insert.insertedBlock.Str() + "' on, the rest is left out";
    });
}

bool SetBlockEntityPen(DrawContext &ctx, const EntityCommon &record, const Insert &insert, Canvas &canvas)
{
    // A true colour of the record's own still wins over what the insert passes on.
    if (!(insert.layer == "0") && record.layer == "0")
        return SetEntityPen(ctx, insert.colour, insert.layer, insert.lineType, canvas,
                            record.trueColour != NoTrueColour ? record.trueColour : insert.trueColour);
    return SetEntityPen(ctx, record, canvas);
}

PlacedOffset TurnedOffset(const InsertPlacement &placement, double x, double y, TurnMemo &turns)
{
    double turnedX = 0, turnedY = 0;
    turns.Turn(x * placement.scaleX, y * placement.scaleY, placement.rotation, turnedX, turnedY);
    return {static_cast<float>(turnedX), static_cast<float>(turnedY)};
}

DevicePoint OffsetDevicePoint(const ViewTransform &view, const InsertPlacement &placement, PlacedOffset offset)
{
    return {DeviceRound((placement.insertX - view.viewLeft + offset.x) * view.viewScaleX + view.deviceOffsetX),
            DeviceRound((view.viewTop - placement.insertY - offset.y) * view.viewScaleY + view.deviceOffsetY)};
}

DevicePoint InsertedDevicePoint(const ViewTransform &view, const InsertPlacement &placement, double x, double y,
                                TurnMemo &turns)
{
    return OffsetDevicePoint(view, placement, TurnedOffset(placement, x, y, turns));
}

} // namespace corvane
