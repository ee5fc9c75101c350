#pragma once

namespace corvane {

// Rotates the point (x, y) about the origin by `angle` radians and returns the coordinate on the
// requested axis. Coordinates beyond 1e30 are clamped first so that the squares stay finite.
enum class Axis { X, Y };
double RotatePoint(double x, double y, double angle, Axis axis);

// Where a block point lands under an insert: scale, then rotate about the block's base point
// (already subtracted from block coordinates), then move to the insertion point.
struct InsertPlacement {
    double insertX = 0;
    double insertY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0; // radians
};
void InsertTransform(const InsertPlacement &placement, double x, double y, double &outX, double &outY);

} // namespace corvane
