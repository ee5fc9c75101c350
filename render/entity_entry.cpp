#include "render/entity_entry.h"

#include "render/pens.h"

namespace corvane {

Canvas *SpaceFilter(DrawContext &ctx, const EntityCommon &record)
{
    const DrawingDatabase &db = ctx.db;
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

bool SetBlockEntityPen(DrawContext &ctx, const EntityCommon &record, const Insert &insert, Canvas &canvas)
{
    // A true colour of the record's own still wins over what the insert passes on.
    if (!(insert.layer == "0") && record.layer == "0")
        return SetEntityPen(ctx, insert.colour, insert.layer, insert.lineType, canvas,
                            record.trueColour != NoTrueColour ? record.trueColour : insert.trueColour);
    return SetEntityPen(ctx, record, canvas);
}

DevicePoint InsertedDevicePoint(const ViewTransform &view, const InsertPlacement &placement, double x, double y)
{
    const double sx = x * placement.scaleX;
    const double sy = y * placement.scaleY;
    const float rx = static_cast<float>(RotatePoint(sx, sy, placement.rotation, Axis::X));
    const float ry = static_cast<float>(RotatePoint(sx, sy, placement.rotation, Axis::Y));
    return {DeviceRound((placement.insertX - view.viewLeft + rx) * view.viewScaleX + view.deviceOffsetX),
            DeviceRound((view.viewTop - placement.insertY - ry) * view.viewScaleY + view.deviceOffsetY)};
}

} // namespace corvane
