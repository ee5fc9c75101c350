#include "render/curve_drawers.h"

#include "render/entity_entry.h"
#include "render/pens.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Directions of the symbols' strokes, counter-clockwise from the right, to ten decimals as the
// format's angles are written (the half turns come with the ARC record).
constexpr double QuarterPi = 0.7853981634;
constexpr double ThreeQuarterPi = 2.3561944902;
constexpr double FiveQuarterPi = 3.926990817;
constexpr double SevenQuarterPi = 5.4977871438;

// $PDMODE: the value modulo 32 picks the centre symbol, 32 adds a circle and 64 a square.
enum CentreSymbol { Dot = 0, Nothing = 1, Plus = 2, Cross = 3, Tick = 4 };
constexpr int CircleFlag = 32;
constexpr int SquareFlag = 64;

struct SymbolPainter {
    Canvas &canvas;
    double pu;
    double pv;

    DevicePoint Centre() const { return {DeviceRound(pu), DeviceRound(pv)}; }
    // The point `length` away from the centre in the direction `angle`; v grows downwards.
    DevicePoint Towards(double angle, double length) const
    {
        return {DeviceRound(pu + length * std::cos(angle)), DeviceRound(pv - length * std::sin(angle))};
    }
    void Spokes(const double (&angles)[4], double rotation, double length) const
    {
        for (double angle : angles) {
            canvas.MoveTo(Centre());
            canvas.LineTo(Towards(rotation + angle, length));
        }
    }
};

void DrawPoint(DrawContext &ctx, const Point1 &point, double size)
{
    Canvas *canvas = SpaceFilter(ctx, point);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, point, *canvas))
        return;
    // The circle of modes 32 to 100 is an outline only.
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const ViewTransform &view = ctx.view;
    const int mode = ctx.db.pointMode;
    if (point.blockName == NoBlock) {
        DrawPointSymbols(*canvas, mode, (point.pointX - view.viewLeft) * view.viewScaleX + view.deviceOffsetX,
                         (view.viewTop - point.pointY) * view.viewScaleY + view.deviceOffsetY, size, 0);
        return;
    }

    DrawBlockInstances(ctx, point, *canvas, [&](const InsertPlacement &placement) {
        double ru = 0, rv = 0;
        InsertTransform({0, 0, placement.scaleX, placement.scaleY, placement.rotation}, point.pointX, point.pointY,
                        ru, rv, ctx.turns);
        const float u = static_cast<float>(ru);
        const float v = static_cast<float>(rv);
        // The symbol grows with the smaller scale and turns with the insert. A mirroring insert
        // (a negative scale) mirrors the position, not the symbol: a negative size would turn
        // the tick upside down.
        const double scale = std::min(std::abs(placement.scaleX), std::abs(placement.scaleY));
        DrawPointSymbols(*canvas, mode, (placement.insertX - view.viewLeft + u) * view.viewScaleX + view.deviceOffsetX,
                         (view.viewTop - placement.insertY - v) * view.viewScaleY + view.deviceOffsetY,
                         size * scale, placement.rotation);
    });
}

} // namespace

double PointSymbolSize(const ViewTransform &view, double pointSize)
{
    const double height = (view.viewTop - view.viewBottom) * view.viewScaleY;
    const double width = (view.viewRight - view.viewLeft) * view.viewScaleX;
    const double side = std::min(height, width);
    if (pointSize == 0)
        return 5 * side * 0.005;
    if (pointSize > 0)
        return pointSize * std::min(view.viewScaleX, view.viewScaleY);
    return -pointSize * side * 0.005;
}

void DrawPointSymbols(Canvas &canvas, int pointMode, double pu, double pv, double size, double rotation)
{
    const bool defined = pointMode >= 0 && pointMode <= Tick + CircleFlag + SquareFlag && pointMode % 32 <= Tick;
    const int centre = defined ? pointMode % 32 : Dot;
    const SymbolPainter painter{canvas, pu, pv};

    switch (centre) {
    case Dot:
        // A single pixel: a line one pixel long, whose end pixel is not drawn.
        canvas.MoveTo(painter.Centre());
        canvas.LineTo({DeviceRound(pu + 1), DeviceRound(pv)});
        break;
    case Plus:
        painter.Spokes({0, HalfPi, Pi, ThreeHalfPi}, rotation, size);
        break;
    case Cross:
        painter.Spokes({QuarterPi, ThreeQuarterPi, FiveQuarterPi, SevenQuarterPi}, rotation, size);
        break;
    case Tick:
        canvas.MoveTo(painter.Centre());
        canvas.LineTo(painter.Towards(rotation + HalfPi, size / 2));
        break;
    default:
        break;
    }

    if (defined && (pointMode & CircleFlag)) {
        const double half = size / 2;
        canvas.Ellipse({DeviceRound(pu - half), DeviceRound(pv - half), DeviceRound(pu + half), DeviceRound(pv + half)});
    }
    if (defined && (pointMode & SquareFlag)) {
        // Corners on the diagonals, so that the sides are `size` long.
        const double corner = size / std::sqrt(2.0);
        const DevicePoint first = painter.Towards(rotation + QuarterPi, corner);
        canvas.MoveTo(first);
        canvas.LineTo(painter.Towards(rotation + ThreeQuarterPi, corner));
        canvas.LineTo(painter.Towards(rotation + FiveQuarterPi, corner));
        canvas.LineTo(painter.Towards(rotation + SevenQuarterPi, corner));
        canvas.LineTo(first);
    }
}

void DrawPoints(DrawContext &ctx)
{
    const double size = PointSymbolSize(ctx.view, ctx.db.pointSize);
    DrawEachRecord(ctx, ctx.db.points, [size](DrawContext &c, const Point1 &point) { DrawPoint(c, point, size); });
}

} // namespace corvane
