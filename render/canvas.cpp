/*
 * Implements the fixed public side of Canvas, which is split between stored state and the back
 * end's protected hooks. Each setter first stores the new pen, brush, font or text setting and
 * only then calls its hook. Drawing calls either go straight to a Do hook or, between BeginPath
 * and EndPath or FillPath, add figures to m_path instead of painting. MoveTo, LineTo and
 * PolyBezierTo update m_position in both modes, so later calls continue from the right point.
 * CanvasStateGuard copies the settings when it is built and, when it is destroyed, puts back only
 * those that differ.
 */
#include "render/canvas.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Four cubic segments approximating the ellipse inscribed in a box, for outlines in paths.
// 0.5523 is the handle length of a quarter circle of radius 1.
void EllipseBeziers(const DeviceRect &box, DevicePoint &start, std::vector<DevicePoint> &points)
{
    // Centre and half-sizes of the box; for example, box {0, 0, 10, 6} gives centre (5, 3), rx 5
    // and ry 3.
    const double cx = (box.left + box.right) / 2.0;
    const double cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0;
    const double ry = (box.bottom - box.top) / 2.0;
    const double k = 0.5522847498;
    // Control points are rounded to the nearest device pixel, so small ellipses come out slightly
    // uneven.
    auto pt = [](double x, double y) { return DevicePoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; };
    // The figure starts at the rightmost point, angle 0, and must end there for the outline to
    // close.
    start = pt(cx + rx, cy);
    // Three points per quarter, going right, top, left, bottom with y growing downwards, so
    // counter-clockwise on screen; in the example box the first handle is (10, lround(3 - 1.657))
    // = (10, 1).
    points = {pt(cx + rx, cy - k * ry), pt(cx + k * rx, cy - ry), pt(cx, cy - ry),
              pt(cx - k * rx, cy - ry), pt(cx - rx, cy - k * ry), pt(cx - rx, cy),
              pt(cx - rx, cy + k * ry), pt(cx - k * rx, cy + ry), pt(cx, cy + ry),
              pt(cx + k * rx, cy + ry), pt(cx + rx, cy + k * ry), pt(cx + rx, cy)};
}

} // namespace

void Canvas::SetPen(const Pen &pen)
{
    m_pen = pen;
    // The hook gets the stored member, so a back end that reads CurrentPen inside it sees the new
    // pen.
    DoPenChanged(m_pen);
}

void Canvas::SetBrush(const Brush &brush)
{
    m_brush = brush;
    DoBrushChanged(m_brush);
}

void Canvas::SetFont(const FontDesc &font)
{
    m_font = font;
    DoFontChanged(m_font);
}

void Canvas::SetTextAlign(uint32_t flags)
{
    m_textAlign = flags;
    // Alignment, text colour and background mode share one hook with no argument; back ends read
    // the Current values.
    DoTextSettingsChanged();
}

void Canvas::SetTextColour(Rgb colour)
{
    m_textColour = colour;
    DoTextSettingsChanged();
}

void Canvas::SetBackgroundMode(BackgroundMode mode)
{
    m_backgroundMode = mode;
    DoTextSettingsChanged();
}

void Canvas::MoveTo(DevicePoint p)
{
    m_position = p;
    // In a path, a move only opens a new, empty figure; nothing reaches the back end.
    if (m_inPath) {
        m_path.figures.push_back({p, {}, {}, false});
        return;
    }
    DoMoveTo(p);
}

void Canvas::LineTo(DevicePoint p)
{
    // The old position is kept before it is overwritten, because both the back end and an implicit
    // figure start need it.
    const DevicePoint from = m_position;
    m_position = p;
    if (m_inPath) {
        // A line with no MoveTo since BeginPath starts a figure at the position held from before
        // the path, rather than losing the segment.
        if (m_path.figures.empty())
            m_path.figures.push_back({from, {}, {}, false});
        m_path.figures.back().segments.push_back(DevicePath::Segment::Line);
        m_path.figures.back().points.push_back(p);
        return;
    }
    DoLineTo(from, p);
}

void Canvas::PolyBezierTo(std::span<const DevicePoint> points)
{
    // Points that do not complete a cubic are dropped: 7 points leave 6, which is two segments.
    // Fewer than 3 points do nothing and leave the position unchanged.
    const size_t usable = points.size() - points.size() % 3;
    if (usable == 0)
        return;
    points = points.first(usable);
    const DevicePoint from = m_position;
    m_position = points.back();
    if (m_inPath) {
        if (m_path.figures.empty())
            m_path.figures.push_back({from, {}, {}, false});
        DevicePath::Figure &figure = m_path.figures.back();
        // One Bezier tag per three points keeps segments and points in step, as DevicePath
        // requires.
        for (size_t i = 0; i < points.size(); i += 3)
            figure.segments.push_back(DevicePath::Segment::Bezier);
        figure.points.insert(figure.points.end(), points.begin(), points.end());
        return;
    }
    DoPolyBezierTo(from, points);
}

void Canvas::DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points)
{
    DevicePoint p0 = from;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const DevicePoint p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
        // Enough steps that no chord is much longer than four pixels.
        const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                              std::hypot(p3.x - p2.x, p3.y - p2.y);
        // The control polygon is never shorter than the curve. A polygon 100 pixels long gives 25
        // chords; tiny curves get one straight chord, and very long ones are capped at 256.
        const int steps = std::clamp(static_cast<int>(length / 4.0), 1, 256);
        DevicePoint previous = p0;
        for (int s = 1; s <= steps; ++s) {
            // t runs from 1/steps to 1, so the last chord ends on p3 and each chord starts where
            // the previous one ended.
            const double t = static_cast<double>(s) / steps;
            const double u = 1 - t;
            const double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
            const double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
            const DevicePoint next{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
            DoLineTo(previous, next);
            previous = next;
        }
        // The next cubic continues from this one's end point.
        p0 = p3;
    }
}

void Canvas::Ellipse(const DeviceRect &box)
{
    if (m_inPath) {
        DevicePath::Figure figure;
        std::vector<DevicePoint> points;
        // EllipseBeziers fills in figure.start. The current position is left as it was.
        EllipseBeziers(box, figure.start, points);
        figure.segments.assign(4, DevicePath::Segment::Bezier);
        figure.points = std::move(points);
        figure.closed = true;
        m_path.figures.push_back(std::move(figure));
        return;
    }
    DoEllipse(box);
}

void Canvas::Polygon(std::span<const DevicePoint> points)
{
    if (points.empty())
        return;
    if (m_inPath) {
        DevicePath::Figure figure;
        figure.start = points.front();
        // Each vertex after the first becomes a line; closing the figure supplies the edge back to
        // the start. A single point gives a figure with no segments.
        for (size_t i = 1; i < points.size(); ++i) {
            figure.segments.push_back(DevicePath::Segment::Line);
            figure.points.push_back(points[i]);
        }
        figure.closed = true;
        m_path.figures.push_back(std::move(figure));
        return;
    }
    DoPolygon(points);
}

void Canvas::BeginPath()
{
    // Figures left from an earlier path that was never filled are discarded here.
    m_path.figures.clear();
    m_inPath = true;
    DoBeginPath();
}

void Canvas::EndPath()
{
    // Only leaves path mode; the figures stay for a later FillPath.
    m_inPath = false;
}

void Canvas::FillPath()
{
    // FillPath also ends path mode, so it works without a prior EndPath.
    m_inPath = false;
    // Every figure is closed for filling, as GDI does.
    for (DevicePath::Figure &figure : m_path.figures)
        figure.closed = true;
    DoFillPath(m_path);
    // The path is emptied after filling, so a second FillPath hands the back end an empty path.
    m_path.figures.clear();
}

void Canvas::FillBackground(Rgb colour)
{
    DoFillBackground(colour);
}

void Canvas::TextOut(DevicePoint p, std::string_view utf8)
{
    DoTextOut(p, utf8);
}

DeviceSize Canvas::TextExtent(std::string_view utf8)
{
    return DoTextExtent(utf8);
}

bool Canvas::IsFontAvailable(std::string_view face)
{
    return DoIsFontAvailable(face);
}

void Canvas::StretchBitmap(const RgbImageView &image, const DeviceRect &target)
{
    // Images with no pixels or no area never reach the back end.
    if (image.pixels && image.width > 0 && image.height > 0)
        DoStretchBitmap(image, target);
}

void Canvas::SetClipRect(std::optional<DeviceRect> clip)
{
    DoSetClipRect(clip);
}

CanvasStateGuard::CanvasStateGuard(Canvas &canvas)
    : m_canvas(canvas), m_pen(canvas.CurrentPen()), m_brush(canvas.CurrentBrush()), m_font(canvas.CurrentFont()),
      m_textAlign(canvas.CurrentTextAlign()), m_textColour(canvas.CurrentTextColour()),
      m_backgroundMode(canvas.CurrentBackgroundMode())
{
}

CanvasStateGuard::~CanvasStateGuard()
{
    // Each setter is called only for a setting that changed within the scope, so back-end hooks do
    // not fire needlessly. Settings are restored in the order pen, brush, font, then text
    // settings.
    if (!(m_canvas.CurrentPen() == m_pen))
        m_canvas.SetPen(m_pen);
    if (!(m_canvas.CurrentBrush() == m_brush))
        m_canvas.SetBrush(m_brush);
    if (!(m_canvas.CurrentFont() == m_font))
        m_canvas.SetFont(m_font);
    if (m_canvas.CurrentTextAlign() != m_textAlign)
        m_canvas.SetTextAlign(m_textAlign);
    if (!(m_canvas.CurrentTextColour() == m_textColour))
        m_canvas.SetTextColour(m_textColour);
    if (m_canvas.CurrentBackgroundMode() != m_backgroundMode)
        m_canvas.SetBackgroundMode(m_backgroundMode);
}

} // namespace corvane
