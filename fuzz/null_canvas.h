#pragma once

// A canvas that keeps nothing of what it is given but counts the calls, so that fuzz targets run
// the Canvas's own path collection and curve flattening at no memory cost, whatever an input
// makes the drawers draw.

#include "render/canvas.h"

#include <cstddef>

namespace corvane::fuzz {

class NullCanvas final : public Canvas {
public:
    size_t calls = 0;

protected:
    void DoLineTo(DevicePoint, DevicePoint) override { ++calls; }
    void DoEllipse(const DeviceRect &) override { ++calls; }
    void DoPolygon(std::span<const DevicePoint>) override { ++calls; }
    void DoFillPath(const DevicePath &) override { ++calls; }
    void DoFillBackground(Rgb) override { ++calls; }
    void DoTextOut(DevicePoint, std::string_view) override { ++calls; }
    DeviceSize DoTextExtent(std::string_view utf8) override { return {static_cast<int>(utf8.size()) * 4, 8}; }
    bool DoIsFontAvailable(std::string_view) override { return false; }
    void DoStretchBitmap(const RgbImageView &, const DeviceRect &) override { ++calls; }
    void DoSetClipRect(const std::optional<DeviceRect> &) override {}
    int DoDpi() const override { return 96; }
};

} // namespace corvane::fuzz
