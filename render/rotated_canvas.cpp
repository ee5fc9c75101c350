/*
 * Passes every drawing call on to a target canvas after turning its points about the picture's
 * centre. The constructor keeps the angle within 0 to 360 degrees and sets exact cosine and sine
 * at quarter turns. It also fixes the source and target centres that Map uses for every point.
 * Pen, brush and text settings pass straight through, while fonts gain the turn in their
 * escapement. Ellipses, bitmaps and clip rectangles keep upright boxes at quarter turns; at other
 * angles they become Bezier outlines, are dropped, or become bounding boxes.
 */
#include "render/rotated_canvas.h"

#include "render/view_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

namespace {

constexpr double Pi = 3.14159265358979323846;

} // namespace

RotatedCanvas::RotatedCanvas(Canvas &target, DeviceSize size, double degrees)
    : m_target(target), m_degrees(std::fmod(degrees, 360.0))
{
    // std::fmod keeps the sign of its dividend, so -90 stays -90 and becomes 270 here.
    if (m_degrees < 0)
        m_degrees += 360;
    const double radians = m_degrees * Pi / 180;
    m_cos = std::cos(radians);
    m_sin = std::sin(radians);
    // Quarter turns are exact, so that turned pixels land on pixels.
    if (const int q = QuarterTurns(); q >= 0) {
        // Indexed by quarter turns: one turn (90 degrees) gives cosine 0 and sine 1.
        static constexpr int Cos[] = {1, 0, -1, 0};
        static constexpr int Sin[] = {0, 1, 0, -1};
        m_cos = Cos[q];
        m_sin = Sin[q];
    }
    // For a 200 x 100 picture at 90 degrees the target is 100 x 200, with source centre (100, 50)
    // and target centre (50, 100).
    const DeviceSize turned = TurnedSize(size, m_degrees);
    m_sourceCentreX = size.width / 2.0;
    m_sourceCentreY = size.height / 2.0;
    m_targetCentreX = turned.width / 2.0;
    m_targetCentreY = turned.height / 2.0;
    // The base class starts with a pen, brush and font without telling anyone.
    m_target.SetPen(CurrentPen());
    m_target.SetBrush(CurrentBrush());
    // Called directly so the target's first font already carries the turn in its escapement.
    DoFontChanged(CurrentFont());
    DoTextSettingsChanged();
}

DeviceSize RotatedCanvas::TurnedSize(DeviceSize size, double degrees)
{
    const double radians = degrees * Pi / 180;
    double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
    // Rounding noise at quarter turns must not add a pixel.
    if (c < 1e-9)
        c = 0;
    if (s < 1e-9)
        s = 0;
    // A 100 x 50 picture at 30 degrees: c is about 0.866 and s is 0.5, giving 111.6 and 93.3,
    // rounded to 112 x 93.
    return {static_cast<int>(std::lround(size.width * c + size.height * s)),
            static_cast<int>(std::lround(size.width * s + size.height * c))};
}

int RotatedCanvas::QuarterTurns() const
{
    const double quarters = m_degrees / 90;
    const double whole = std::round(quarters);
    // m_degrees lies below 360, so an angle just under it rounds to 4 quarters, and the % 4 maps
    // that to 0.
    if (std::abs(quarters - whole) > 1e-9)
        return -1;
    return static_cast<int>(whole) % 4;
}

DevicePoint RotatedCanvas::Map(DevicePoint p) const
{
    // Pixel centres turn about the picture's centre, counter-clockwise on the screen, where
    // the vertical axis points down.
    const double x = p.x + 0.5 - m_sourceCentreX, y = p.y + 0.5 - m_sourceCentreY;
    // With the 200 x 100 picture at 90 degrees, pixel (0, 0) gives x = -99.5 and y = -49.5 and
    // lands on (0, 199): the top-left corner goes to the bottom-left.
    return {DeviceRound(m_targetCentreX + x * m_cos + y * m_sin - 0.5),
            DeviceRound(m_targetCentreY - x * m_sin + y * m_cos - 0.5)};
}

void RotatedCanvas::DoFontChanged(const FontDesc &font)
{
    FontDesc turned = font;
    // Escapement is counted in tenths of a degree, so a 90 degree turn adds 900; for example, 450
    // becomes 1350.
    turned.escapement = (font.escapement + static_cast<int>(std::lround(m_degrees * 10))) % 3600;
    m_target.SetFont(turned);
}

void RotatedCanvas::DoTextSettingsChanged()
{
    m_target.SetTextAlign(CurrentTextAlign());
    m_target.SetTextColour(CurrentTextColour());
    m_target.SetBackgroundMode(CurrentBackgroundMode());
}

void RotatedCanvas::DoLineTo(DevicePoint from, DevicePoint to)
{
    const DevicePoint start = Map(from);
    // A move is sent only when the target's pen is elsewhere, so connected segments reach the
    // target as one unbroken chain.
    if (!(m_target.CurrentPosition() == start))
        m_target.MoveTo(start);
    m_target.LineTo(Map(to));
}

void RotatedCanvas::DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points)
{
    std::vector<DevicePoint> turned;
    turned.reserve(points.size());
    for (const DevicePoint &p : points)
        turned.push_back(Map(p));
    const DevicePoint start = Map(from);
    if (!(m_target.CurrentPosition() == start))
        m_target.MoveTo(start);
    m_target.PolyBezierTo(turned);
}

void RotatedCanvas::DoEllipse(const DeviceRect &box)
{
    if (QuarterTurns() >= 0) {
        // The box's corners are pixel edges: its far corner is the last pixel's far edge.
        const DevicePoint a = Map({box.left, box.top});
        // right and bottom are exclusive, so the last pixel is at right - 1 and bottom - 1; the +
        // 1 on the next line makes the turned box exclusive again.
        const DevicePoint b = Map({box.right - 1, box.bottom - 1});
        m_target.Ellipse({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
        return;
    }
    // Turned by another angle the ellipse is no longer upright: four Bezier quarters, filled as
    // a path and then outlined.
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // The usual control-point distance for a quarter circle drawn as one cubic Bezier, 4(sqrt 2 -
    // 1) / 3.
    const double k = 0.5522847498;
    auto pt = [&](double x, double y) { return Map({DeviceRound(x), DeviceRound(y)}); };
    const DevicePoint start = pt(cx + rx, cy);
    const DevicePoint curve[] = {pt(cx + rx, cy - k * ry), pt(cx + k * rx, cy - ry), pt(cx, cy - ry),
                                 pt(cx - k * rx, cy - ry), pt(cx - rx, cy - k * ry), pt(cx - rx, cy),
                                 pt(cx - rx, cy + k * ry), pt(cx - k * rx, cy + ry), pt(cx, cy + ry),
                                 pt(cx + k * rx, cy + ry), pt(cx + rx, cy + k * ry), start};
    // Filling comes first and the outline is drawn afterwards, so the pen lies on top of the fill.
    if (CurrentBrush().style != BrushStyle::Hollow) {
        m_target.BeginPath();
        m_target.MoveTo(start);
        m_target.PolyBezierTo(curve);
        m_target.EndPath();
        m_target.FillPath();
    }
    m_target.MoveTo(start);
    m_target.PolyBezierTo(curve);
}

void RotatedCanvas::DoPolygon(std::span<const DevicePoint> points)
{
    std::vector<DevicePoint> turned;
    turned.reserve(points.size());
    for (const DevicePoint &p : points)
        turned.push_back(Map(p));
    m_target.Polygon(turned);
}

void RotatedCanvas::DoFillPath(const DevicePath &path)
{
    m_target.BeginPath();
    for (const DevicePath::Figure &figure : path.figures) {
        m_target.MoveTo(Map(figure.start));
        size_t next = 0;
        for (const DevicePath::Segment segment : figure.segments) {
            // Each Line segment uses one point and each Bezier uses three; a segment whose points
            // run short is skipped.
            if (segment == DevicePath::Segment::Line && next < figure.points.size()) {
                m_target.LineTo(Map(figure.points[next]));
                next += 1;
            } else if (segment == DevicePath::Segment::Bezier && next + 3 <= figure.points.size()) {
                const DevicePoint curve[] = {Map(figure.points[next]), Map(figure.points[next + 1]),
                                             Map(figure.points[next + 2])};
                m_target.PolyBezierTo(curve);
                next += 3;
            }
        }
    }
    m_target.EndPath();
    m_target.FillPath();
}

DeviceSize RotatedCanvas::DoTextExtent(std::string_view utf8)
{
    return m_target.TextExtent(utf8);
}

void RotatedCanvas::DoStretchBitmap(const RgbImageView &image, const DeviceRect &target)
{
    const int q = QuarterTurns();
    // Other angles cannot turn pixels onto pixels; rows holding fewer than three bytes per pixel
    // are refused.
    if (q < 0 || image.stride < image.width * 3)
        return;
    const DevicePoint a = Map({target.left, target.top});
    const DevicePoint b = Map({target.right - 1, target.bottom - 1});
    const DeviceRect turnedTarget{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
    if (q == 0) {
        m_target.StretchBitmap(image, turnedTarget);
        return;
    }
    // The pixels turned by whole quarters, then stretched as the turned target asks.
    const int w = q % 2 == 0 ? image.width : image.height;
    const int h = q % 2 == 0 ? image.height : image.width;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *row = image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
        for (int x = 0; x < image.width; ++x) {
            int tx = x, ty = y;
            switch (q) {
            // In a 3 x 2 image at one quarter turn, pixel (0, 0) goes to (0, 2) of the 2 x 3
            // result: top-left to bottom-left, as in Map.
            case 1: tx = y, ty = image.width - 1 - x; break;
            case 2: tx = image.width - 1 - x, ty = image.height - 1 - y; break;
            case 3: tx = image.height - 1 - y, ty = x; break;
            default: break;
            }
            std::copy_n(row + x * 3, 3, pixels.data() + (static_cast<size_t>(ty) * w + tx) * 3);
        }
    }
    // The turned pixels are packed tightly, so the stride is exactly three bytes per pixel.
    m_target.StretchBitmap({w, h, w * 3, pixels.data()}, turnedTarget);
}

void RotatedCanvas::DoSetClipRect(const std::optional<DeviceRect> &clip)
{
    if (!clip) {
        m_target.SetClipRect(std::nullopt);
        return;
    }
    // The turned corners' bounding box, exact at quarter turns.
    const DevicePoint corners[] = {Map({clip->left, clip->top}), Map({clip->right - 1, clip->top}),
                                   Map({clip->right - 1, clip->bottom - 1}), Map({clip->left, clip->bottom - 1})};
    // The box starts at the first corner and grows over all four; its right and bottom are
    // inclusive until the + 1 below.
    DeviceRect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const DevicePoint &p : corners)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    m_target.SetClipRect(DeviceRect{box.left, box.top, box.right + 1, box.bottom + 1});
}

} // namespace corvane
