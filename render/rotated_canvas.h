#pragma once

#include "render/canvas.h"

namespace corvane {

// A canvas that turns everything drawn on it by an angle about the picture's centre before
// passing it on to another canvas, so that a turned picture keeps its vectors. The target is
// as large as the turned picture's bounding box (TurnedSize), the same box the raster turn
// gives, and the picture sits in its middle.
//
// Lines, curves, polygons and paths turn exactly; ellipses of a turn that is not a multiple of a
// quarter become Bezier outlines; text turns by its escapement. A clip rectangle turned by other
// than quarter turns becomes the bounding box of the turned rectangle, and bitmaps are passed
// on only at quarter turns (turned pixel by pixel). Hatch brushes keep their device-aligned
// lines, as a raster turn would turn them.
class RotatedCanvas final : public Canvas {
public:
    // `degrees` counter-clockwise as seen on the picture; `size` is the picture before turning.
    RotatedCanvas(Canvas &target, DeviceSize size, double degrees);

    // The bounding box of a picture of `size` turned by `degrees`.
    static DeviceSize TurnedSize(DeviceSize size, double degrees);

    DevicePoint Map(DevicePoint p) const;

protected:
    void DoPenChanged(const Pen &pen) override { m_target.SetPen(pen); }
    void DoBrushChanged(const Brush &brush) override { m_target.SetBrush(brush); }
    void DoFontChanged(const FontDesc &font) override;
    void DoTextSettingsChanged() override;
    void DoMoveTo(DevicePoint p) override { m_target.MoveTo(Map(p)); }
    void DoLineTo(DevicePoint from, DevicePoint to) override;
    void DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points) override;
    void DoEllipse(const DeviceRect &box) override;
    void DoPolygon(std::span<const DevicePoint> points) override;
    void DoFillPath(const DevicePath &path) override;
    void DoFillBackground(Rgb colour) override { m_target.FillBackground(colour); }
    void DoTextOut(DevicePoint p, std::string_view utf8) override { m_target.TextOut(Map(p), utf8); }
    DeviceSize DoTextExtent(std::string_view utf8) override;
    bool DoIsFontAvailable(std::string_view face) override { return m_target.IsFontAvailable(face); }
    void DoStretchBitmap(const RgbImageView &image, const DeviceRect &target) override;
    void DoSetClipRect(const std::optional<DeviceRect> &clip) override;
    int DoDpi() const override { return m_target.Dpi(); }

private:
    // The number of quarter turns when the angle is a whole number of them, else -1.
    int QuarterTurns() const;

    Canvas &m_target;
    double m_degrees;
    double m_cos, m_sin;
    double m_sourceCentreX, m_sourceCentreY;
    double m_targetCentreX, m_targetCentreY;
};

} // namespace corvane
