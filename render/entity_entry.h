#pragma once

#include "render/draw_context.h"

namespace corvane {

// The test every drawer makes before drawing a record: is its layer visible, and does its space
// (model or paper) belong to this pass? Returns the canvas to draw on, or null to draw nothing.
// In a paper-space drawing the main pass draws paper-space entities only and the viewport pass
// model-space entities only, onto the model canvas.
Canvas *SpaceFilter(DrawContext &ctx, const EntityCommon &record);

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

// Points of a block record placed by an insert, in device pixels. The rotated offsets are kept
// in single precision, as the block drawers have always placed them.
DevicePoint InsertedDevicePoint(const ViewTransform &view, const InsertPlacement &placement, double x, double y);

} // namespace corvane
