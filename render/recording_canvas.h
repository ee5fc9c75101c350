#pragma once

#include "render/canvas.h"

#include <string>
#include <vector>

namespace corvane {

// A canvas that paints nothing and writes down every call it receives, one line each, such as
// "MoveTo(10,10)" or "Pen(#FF0000,Solid,1)". Drawer tests compare these lines with the calls a
// worked example expects. Text is measured with a fixed metric: every character is half the
// font's height wide, or as wide as the font's width when it has one.
class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(int dpi = 96) : m_dpi(dpi) {}

    const std::vector<std::string> &Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // Only the drawing calls, without pen, brush, font and text settings.
    std::vector<std::string> DrawingCalls() const;

    void SetAvailableFonts(std::vector<std::string> faces) { m_fonts = std::move(faces); }

protected:
    void DoPenChanged(const Pen &pen) override;
    void DoBrushChanged(const Brush &brush) override;
    void DoFontChanged(const FontDesc &font) override;
    void DoTextSettingsChanged() override;
    void DoMoveTo(DevicePoint p) override;
    void DoLineTo(DevicePoint from, DevicePoint to) override;
    void DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points) override;
    void DoEllipse(const DeviceRect &box) override;
    void DoPolygon(std::span<const DevicePoint> points) override;
    void DoBeginPath() override;
    void DoFillPath(const DevicePath &path) override;
    void DoFillBackground(Rgb colour) override;
    void DoTextOut(DevicePoint p, std::string_view utf8) override;
    DeviceSize DoTextExtent(std::string_view utf8) override;
    bool DoIsFontAvailable(std::string_view face) override;
    void DoStretchBitmap(const RgbImageView &image, const DeviceRect &target) override;
    void DoSetClipRect(const std::optional<DeviceRect> &clip) override;
    int DoDpi() const override { return m_dpi; }

private:
    int m_dpi;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_fonts{"Arial"};
};

std::string FormatRgb(Rgb colour);

} // namespace corvane
