#pragma once

#include "render/canvas.h"

#include <algorithm>
#include <cmath>

namespace corvane {

// Device coordinates and sizes stay within a billion pixels, far beyond any target, so that the
// sum or difference of two of them is still an int.
inline constexpr double DeviceLimit = 1e9;

// Rounds a device coordinate: halves go away from zero. Values beyond DeviceLimit are
// clamped, so a far point stays far instead of wrapping around. Every point drawn passes
// through here, so it is inline.
inline int DeviceRound(double w)
{
    if (std::isnan(w))
        return 0;
    const double rounded = std::trunc(w + (w > 0 ? 0.5 : w < 0 ? -0.5 : 0.0));
    return static_cast<int>(std::clamp(rounded, -DeviceLimit, DeviceLimit));
}

// The mapping from the drawing plane to device pixels: the view window (margins included) fills
// the target, scaled by viewScaleX and viewScaleY; device Y grows downwards.
struct ViewTransform {
    double viewLeft = 0;   // L
    double viewBottom = 0; // B
    double viewRight = 0;  // R
    double viewTop = 0;    // T
    double viewScaleX = 1; // Sx, pixels per drawing unit
    double viewScaleY = 1; // Sy
    double deviceOffsetX = 0; // Ox, set while printing to place the drawing on the page
    double deviceOffsetY = 0; // Oy
    float aspectRatio = 1;    // (R - L) / (T - B)

    DevicePoint ToDevice(double x, double y) const
    {
        return {DeviceRound((x - viewLeft) * viewScaleX + deviceOffsetX), DeviceRound(RowOf(y))};
    }
    // The device row of a drawing Y, before rounding: rows grow downwards as Y grows upwards.
    double RowOf(double y) const { return (viewTop - y) * viewScaleY + deviceOffsetY; }
    // The size of the bitmap that shows the whole view window.
    int PixelWidth() const { return DeviceRound((viewRight - viewLeft) * viewScaleX); }
    int PixelHeight() const { return DeviceRound((viewTop - viewBottom) * viewScaleY); }
};

} // namespace corvane
