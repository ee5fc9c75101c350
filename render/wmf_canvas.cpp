/*
 * Writes a Windows metafile (WMF) from a canvas's drawing calls. The constructor writes the window
 * and mode records; each Do method cuts its geometry to m_box, chooses GDI objects through UsePen,
 * UseBrush and UseFont, which remember what is selected and reuse table slots, and appends records
 * between BeginRecord and EndRecord, which patches each record's size. Finish closes an open clip,
 * adds the end record and puts the placeable and metafile headers in front, using the slot count
 * and largest record gathered while writing. A picture too large or with a negative side is
 * refused, and Finish then returns nothing.
 */
#include "render/wmf_canvas.h"

#include "dxf/text_encoding.h"
#include "render/metafile_format.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

// How far beyond the picture geometry is kept before it is cut, in pixels: more than the widest
// pen a drawer sets, so that cut edges and line ends stay out of sight.
constexpr double CutMargin = 1024;

// The most points one polyline record carries; its count is a signed 16-bit number.
constexpr size_t MaxRecordPoints = 32767;

uint32_t ColourRef(Rgb c)
{
    return gdi::ColourRef(c.r, c.g, c.b);
}

// Any style not listed draws solid.
uint16_t PenStyleCode(PenStyle style)
{
    switch (style) {
    case PenStyle::Solid: return gdi::PenSolid;
    case PenStyle::Dash: return gdi::PenDash;
    case PenStyle::Dot: return gdi::PenDot;
    case PenStyle::DashDot: return gdi::PenDashDot;
    case PenStyle::DashDotDot: return gdi::PenDashDotDot;
    }
    return gdi::PenSolid;
}

// Solid and hollow brushes have no hatch and get 0; the brush style written next to it tells
// readers not to use it.
uint16_t HatchCode(BrushStyle style)
{
    switch (style) {
    case BrushStyle::Horizontal: return gdi::HatchHorizontal;
    case BrushStyle::Vertical: return gdi::HatchVertical;
    case BrushStyle::ForwardDiagonal: return gdi::HatchForwardDiagonal;
    case BrushStyle::BackwardDiagonal: return gdi::HatchBackwardDiagonal;
    case BrushStyle::DiagonalCross: return gdi::HatchDiagonalCross;
    case BrushStyle::Solid:
    case BrushStyle::Hollow: break;
    }
    return 0;
}

PrecisePoint Precise(DevicePoint p)
{
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// The box's edges count as inside.
bool Inside(const PrecisePoint &p, double left, double top, double right, double bottom)
{
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

// Liang and Barsky's clip of the segment a-b to the box: false when nothing of it is inside.
bool ClipSegment(PrecisePoint &a, PrecisePoint &b, double left, double top, double right, double bottom)
{
    // t0 and t1 bound the kept part of a-b as fractions along it; each side of the box can only
    // narrow them. With a at (-10, 0), b at (10, 0) and the box from 0 to 100, the left side gives
    // t = -10 / -20 = 0.5, so a becomes (0, 0). A zero p means the segment runs parallel to that
    // side and is wholly outside it when q is negative.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both ends are worked out from the unchanged a before either is written back.
    const PrecisePoint start{a.x + t0 * dx, a.y + t0 * dy};
    const PrecisePoint end{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    b = end;
    return true;
}

// Sutherland and Hodgman's clip of a closed polygon to one edge of the box, for each edge.
std::vector<PrecisePoint> ClipPolygon(std::vector<PrecisePoint> points, double left, double top, double right,
                                      double bottom)
{
    struct Edge {
        int axis;     // 0: x, 1: y
        double limit;
        bool keepBelow;
    };
    // keepBelow keeps values up to the limit, for the right and bottom edges; the others keep
    // values from the limit up.
    const Edge edges[] = {{0, left, false}, {0, right, true}, {1, top, false}, {1, bottom, true}};
    for (const Edge &edge : edges) {
        // An earlier edge has cut the whole polygon away.
        if (points.empty())
            break;
        auto value = [&](const PrecisePoint &p) { return edge.axis == 0 ? p.x : p.y; };
        auto inside = [&](const PrecisePoint &p) { return edge.keepBelow ? value(p) <= edge.limit : value(p) >= edge.limit; };
        auto cross = [&](const PrecisePoint &a, const PrecisePoint &b) {
            // Only called with one point inside and one outside, so the two values differ and the
            // division is by a nonzero number.
            const double t = (edge.limit - value(a)) / (value(b) - value(a));
            return PrecisePoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        std::vector<PrecisePoint> kept;
        kept.reserve(points.size() + 4);
        for (size_t i = 0; i < points.size(); ++i) {
            const PrecisePoint &current = points[i];
            // For the first point the previous one wraps round to the last, closing the polygon.
            const PrecisePoint &previous = points[(i + points.size() - 1) % points.size()];
            if (inside(current)) {
                if (!inside(previous))
                    kept.push_back(cross(previous, current));
                kept.push_back(current);
            } else if (inside(previous)) {
                kept.push_back(cross(previous, current));
            }
        }
        points = std::move(kept);
    }
    return points;
}

void FlattenOne(PrecisePoint p0, PrecisePoint p1, PrecisePoint p2, PrecisePoint p3, double tolerance, int depth,
                std::vector<PrecisePoint> &out)
{
    // The curve lies inside the hull of its control points, so when both inner points are
    // within the tolerance of the chord, so is the curve.
    auto distance = [&](const PrecisePoint &p) {
        const double dx = p3.x - p0.x, dy = p3.y - p0.y;
        const double length2 = dx * dx + dy * dy;
        // A zero-length chord leaves the distance to its end point.
        if (length2 == 0)
            return std::hypot(p.x - p0.x, p.y - p0.y);
        const double t = std::clamp(((p.x - p0.x) * dx + (p.y - p0.y) * dy) / length2, 0.0, 1.0);
        return std::hypot(p.x - (p0.x + t * dx), p.y - (p0.y + t * dy));
    };
    // Depth 16 caps a curve at 65536 pieces; otherwise it is split at its middle by de Casteljau's
    // halving. Only end points are appended, never p0.
    if (depth >= 16 || (distance(p1) <= tolerance && distance(p2) <= tolerance)) {
        out.push_back(p3);
        return;
    }
    auto mid = [](const PrecisePoint &a, const PrecisePoint &b) { return PrecisePoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    const PrecisePoint p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
    const PrecisePoint p012 = mid(p01, p12), p123 = mid(p12, p23);
    const PrecisePoint centre = mid(p012, p123);
    FlattenOne(p0, p01, p012, centre, tolerance, depth + 1, out);
    FlattenOne(centre, p123, p23, p3, tolerance, depth + 1, out);
}

// The outline of the ellipse in a box as four Bezier quarters.
void EllipseOutline(const DeviceRect &box, std::vector<PrecisePoint> &out)
{
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // Handles this long make each quarter's middle fall on the true circle.
    const double k = 0.5522847498; // the handle length of a quarter circle of radius 1
    const PrecisePoint start{cx + rx, cy};
    const PrecisePoint quarters[4][3] = {
        {{cx + rx, cy - k * ry}, {cx + k * rx, cy - ry}, {cx, cy - ry}},
        {{cx - k * rx, cy - ry}, {cx - rx, cy - k * ry}, {cx - rx, cy}},
        {{cx - rx, cy + k * ry}, {cx - k * rx, cy + ry}, {cx, cy + ry}},
        {{cx + k * rx, cy + ry}, {cx + rx, cy + k * ry}, {cx + rx, cy}},
    };
    // The start is written once; each quarter appends only its later points, so the last point
    // repeats the start.
    out.push_back(start);
    PrecisePoint from = start;
    for (const auto &q : quarters) {
        // A tolerance of a quarter pixel.
        FlattenOne(from, q[0], q[1], q[2], 0.25, 0, out);
        from = q[2];
    }
}

} // namespace

void FlattenBeziers(PrecisePoint from, std::span<const DevicePoint> points, double tolerance,
                    std::vector<PrecisePoint> &out)
{
    // Points come in threes, two handles and an end; a leftover group of fewer than three is
    // ignored. The caller supplies from, which is not appended.
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const PrecisePoint p3 = Precise(points[i + 2]);
        FlattenOne(from, Precise(points[i]), Precise(points[i + 1]), p3, tolerance, 0, out);
        from = p3;
    }
}

std::optional<std::string> WmfCanvas::CheckSize(int width, int height)
{
    if (width <= MaxSide && height <= MaxSide)
        return std::nullopt;
    return "The picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a Windows metafile (WMF) holds at most " + std::to_string(MaxSide) +
           " pixels a side. Choose a smaller width or height, or save as EMF.";
}

WmfCanvas::WmfCanvas(MetafileOptions options) : MetafileCanvas(std::move(options))
{
    const int width = Options().width, height = Options().height;
    // Either fault leaves the canvas with nothing written and Finish returning an empty result.
    m_refused = CheckSize(width, height).has_value() || width < 0 || height < 0;
    // The margin shrinks so that the far edge stays within MaxSide: a width of MaxSide - 100 gives
    // a margin of 100, and the box then reaches from -100 to MaxSide. Coordinates cut to the box
    // thus fit the format's 16-bit numbers.
    const double marginX = std::min(CutMargin, static_cast<double>(MaxSide - std::max(width, 0)));
    const double marginY = std::min(CutMargin, static_cast<double>(MaxSide - std::max(height, 0)));
    m_box = {-marginX, -marginY, width + marginX, height + marginY};
    if (m_refused)
        return;

    // One logical unit per pixel: the window is the picture.
    BeginRecord(wmf::SetWindowOrg);
    m_out.I16(0);
    m_out.I16(0);
    EndRecord();
    BeginRecord(wmf::SetWindowExt);
    // Record parameters come in reverse order, height before width, as in the moves, lines and
    // shapes below.
    m_out.I16(static_cast<int16_t>(height));
    m_out.I16(static_cast<int16_t>(width));
    EndRecord();
    BeginRecord(wmf::SetBkMode);
    // The mode is followed by a zero word.
    m_out.U16(gdi::Transparent);
    m_out.U16(0);
    EndRecord();
    BeginRecord(wmf::SetPolyFillMode);
    m_out.U16(gdi::Alternate);
    m_out.U16(0);
    EndRecord();
}

void WmfCanvas::BeginRecord(uint16_t function)
{
    // Each record begins with its size in 16-bit words, a 32-bit place held at zero until
    // EndRecord, then its function number.
    m_recordStart = m_out.Size();
    m_out.U32(0);
    m_out.U16(function);
}

void WmfCanvas::EndRecord()
{
    // Padding to an even length makes the size a whole count of words; the largest record is kept
    // for the file header.
    m_out.Align(2);
    const uint32_t words = static_cast<uint32_t>((m_out.Size() - m_recordStart) / 2);
    m_out.PatchU32(m_recordStart, words);
    m_largestRecord = std::max(m_largestRecord, words);
}

// With slots {in use, free, in use} the new object gets slot 1; m_slotCount keeps the highest
// count ever used, which the header reports as the number of objects.
uint16_t WmfCanvas::AllocateSlot()
{
    // Readers put each new object into the lowest free slot of their table; the writer keeps
    // the same table to know the index it will get.
    const auto free = std::find(m_slots.begin(), m_slots.end(), false);
    const size_t slot = static_cast<size_t>(free - m_slots.begin());
    if (free == m_slots.end())
        m_slots.push_back(true);
    else
        *free = true;
    m_slotCount = std::max(m_slotCount, slot + 1);
    return static_cast<uint16_t>(slot);
}

void WmfCanvas::DeleteSlot(uint16_t slot)
{
    // A slot out of range or already free writes nothing, so a second delete is harmless to the
    // file.
    if (slot >= m_slots.size() || !m_slots[slot])
        return;
    BeginRecord(wmf::DeleteObject);
    m_out.U16(slot);
    EndRecord();
    m_slots[slot] = false;
}

void WmfCanvas::Select(uint16_t slot)
{
    BeginRecord(wmf::SelectObject);
    m_out.U16(slot);
    EndRecord();
}

void WmfCanvas::UsePen(const Pen &pen)
{
    // The same pen as before is only selected again when a restored state dropped the selection.
    if (m_pen.value && *m_pen.value == pen) {
        if (!m_pen.selected) {
            Select(m_pen.slot);
            m_pen.selected = true;
        }
        return;
    }
    // The new pen is created and selected before the old one is deleted, so no selected object is
    // ever deleted; the old slot, still taken during allocation, frees up for the next object.
    const int old = m_pen.value ? m_pen.slot : -1; // the object this one replaces
    const uint16_t slot = AllocateSlot();
    BeginRecord(wmf::CreatePenIndirect);
    // Wider pens draw solid whatever their style, with round ends and joins (style bits 0).
    m_out.U16(!pen.colour ? gdi::PenNull : pen.width <= 1 ? PenStyleCode(pen.style) : gdi::PenSolid);
    // The pen width clamps to 1 through 32767; the zero after it is the unused second part of the
    // width.
    m_out.I16(static_cast<int16_t>(std::clamp(pen.width, 1, 32767)));
    m_out.I16(0);
    m_out.U32(ColourRef(pen.colour.value_or(Rgb{})));
    EndRecord();
    Select(slot);
    if (old >= 0)
        DeleteSlot(static_cast<uint16_t>(old));
    m_pen = {pen, slot, true};
}

void WmfCanvas::UseBrush(const Brush &brush)
{
    if (m_brush.value && *m_brush.value == brush) {
        if (!m_brush.selected) {
            Select(m_brush.slot);
            m_brush.selected = true;
        }
        return;
    }
    const int old = m_brush.value ? m_brush.slot : -1; // the object this one replaces
    const uint16_t slot = AllocateSlot();
    BeginRecord(wmf::CreateBrushIndirect);
    m_out.U16(brush.style == BrushStyle::Hollow  ? gdi::BrushNull
              : brush.style == BrushStyle::Solid ? gdi::BrushSolid
                                                 : gdi::BrushHatched);
    m_out.U32(ColourRef(brush.colour));
    m_out.U16(HatchCode(brush.style));
    EndRecord();
    Select(slot);
    if (old >= 0)
        DeleteSlot(static_cast<uint16_t>(old));
    m_brush = {brush, slot, true};
}

void WmfCanvas::UseFont(const FontDesc &font, uint8_t charset)
{
    // Keyed on the charset as well, so the same font in another charset makes a new object.
    const std::pair<FontDesc, uint8_t> wanted{font, charset};
    if (m_font.value && *m_font.value == wanted) {
        if (!m_font.selected) {
            Select(m_font.slot);
            m_font.selected = true;
        }
        return;
    }
    const int old = m_font.value ? m_font.slot : -1; // the object this one replaces
    const uint16_t slot = AllocateSlot();
    BeginRecord(wmf::CreateFontIndirect);
    auto short16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    m_out.I16(short16(font.height));
    m_out.I16(short16(font.width));
    // Escapement and orientation both take the text's turn.
    m_out.I16(short16(font.escapement));
    m_out.I16(short16(font.escapement));
    m_out.I16(short16(font.weight));
    m_out.U8(font.italic ? 1 : 0);
    m_out.U8(font.underline ? 1 : 0);
    m_out.U8(font.strikeOut ? 1 : 0);
    m_out.U8(charset);
    // Output and clip precision, quality and pitch and family stay at their defaults.
    m_out.U8(0);
    m_out.U8(0);
    m_out.U8(0);
    m_out.U8(0);
    // The face name in Western bytes, at most 31 of them and a terminating zero.
    std::string face = m_encoder.Encode(font.face, 0).value_or("Arial");
    face.resize(std::min<size_t>(face.size(), 31));
    for (size_t i = 0; i < 32; ++i)
        m_out.U8(i < face.size() ? static_cast<uint8_t>(face[i]) : 0);
    EndRecord();
    Select(slot);
    if (old >= 0)
        DeleteSlot(static_cast<uint16_t>(old));
    m_font = {wanted, slot, true};
}

void WmfCanvas::UseTextAlign(uint32_t align)
{
    // ForgetDcState clears the remembered value, forcing the next call to write again.
    if (m_writtenAlign == align)
        return;
    BeginRecord(wmf::SetTextAlign);
    m_out.U16(static_cast<uint16_t>(align));
    m_out.U16(0);
    EndRecord();
    m_writtenAlign = align;
}

void WmfCanvas::UseTextColour(Rgb colour)
{
    if (m_writtenTextColour == colour)
        return;
    BeginRecord(wmf::SetTextColor);
    m_out.U32(ColourRef(colour));
    EndRecord();
    m_writtenTextColour = colour;
}

// After a restore the reader's state reverts to the save, so what was selected or set since is no
// longer known; the objects themselves stay in their slots.
void WmfCanvas::ForgetDcState()
{
    m_pen.selected = m_brush.selected = m_font.selected = false;
    m_writtenAlign.reset();
    m_writtenTextColour.reset();
    m_writtenPosition.reset();
}

// Clamped to the box before rounding, so the value fits a signed 16-bit number.
int16_t WmfCanvas::X(double x) const
{
    return static_cast<int16_t>(std::lround(std::clamp(x, m_box.left, m_box.right)));
}

int16_t WmfCanvas::Y(double y) const
{
    return static_cast<int16_t>(std::lround(std::clamp(y, m_box.top, m_box.bottom)));
}

void WmfCanvas::WritePolyline(const std::vector<PrecisePoint> &points)
{
    // Pieces of the line inside the box, each a list of whole-pixel points without repeats.
    std::vector<std::vector<DevicePoint>> pieces;
    // Consecutive points that round to the same pixel are written once.
    auto add = [&](std::vector<DevicePoint> &piece, const PrecisePoint &p) {
        const DevicePoint d{X(p.x), Y(p.y)};
        if (piece.empty() || !(piece.back() == d))
            piece.push_back(d);
    };
    bool open = false; // the last piece ends where the previous segment left the box, or not
    for (size_t i = 1; i < points.size(); ++i) {
        PrecisePoint a = points[i - 1], b = points[i];
        const bool startInside = Inside(a, m_box.left, m_box.top, m_box.right, m_box.bottom);
        if (!ClipSegment(a, b, m_box.left, m_box.top, m_box.right, m_box.bottom)) {
            open = false;
            continue;
        }
        // A new piece starts when the previous point was outside or this segment begins outside.
        // For points inside, outside, inside, the first segment ends at the box edge and the
        // second starts a new piece at its entry point.
        if (!open || !startInside) {
            pieces.emplace_back();
            add(pieces.back(), a);
        }
        add(pieces.back(), b);
        // Measured on the unclipped point, so a segment ending on or beyond the edge closes the
        // piece.
        open = Inside(points[i], m_box.left, m_box.top, m_box.right, m_box.bottom);
    }
    for (std::vector<DevicePoint> &piece : pieces) {
        if (piece.size() == 1)
            piece.push_back(piece.front()); // a dot: the pen's end draws it, as on the raster canvas
        // Long pieces go out in records of at most 32767 points, each sharing its last point with
        // the next: 40000 points give records from 0 to 32766 and from 32766 with 7234 points.
        for (size_t start = 0; start + 1 < piece.size(); start += MaxRecordPoints - 1) {
            const size_t count = std::min(MaxRecordPoints, piece.size() - start);
            BeginRecord(wmf::Polyline);
            m_out.I16(static_cast<int16_t>(count));
            for (size_t k = start; k < start + count; ++k) {
                m_out.I16(static_cast<int16_t>(piece[k].x));
                m_out.I16(static_cast<int16_t>(piece[k].y));
            }
            EndRecord();
        }
    }
}

void WmfCanvas::WritePolyPolygon(const std::vector<std::vector<PrecisePoint>> &polygons)
{
    std::vector<std::vector<DevicePoint>> kept;
    for (const std::vector<PrecisePoint> &polygon : polygons) {
        const bool inside = std::all_of(polygon.begin(), polygon.end(), [&](const PrecisePoint &p) {
            return Inside(p, m_box.left, m_box.top, m_box.right, m_box.bottom);
        });
        const std::vector<PrecisePoint> cut =
            inside ? polygon : ClipPolygon(polygon, m_box.left, m_box.top, m_box.right, m_box.bottom);
        std::vector<DevicePoint> points;
        for (const PrecisePoint &p : cut) {
            const DevicePoint d{X(p.x), Y(p.y)};
            if (points.empty() || !(points.back() == d))
                points.push_back(d);
        }
        // Closing points equal to the first are dropped, since the format closes a polygon itself.
        while (points.size() > 1 && points.back() == points.front())
            points.pop_back();
        if (points.size() > MaxRecordPoints) {
            // Thinned evenly to what a count of the format can hold; only flattened outlines
            // of far more than a pixel per point come near this.
            std::vector<DevicePoint> thinned;
            // 40000 points give a step of about 1.22, keeping the points at the whole parts of k
            // times that.
            const double step = static_cast<double>(points.size()) / MaxRecordPoints;
            for (size_t k = 0; k < MaxRecordPoints; ++k)
                thinned.push_back(points[static_cast<size_t>(k * step)]);
            points = std::move(thinned);
        }
        // Polygons of fewer than two points are left out.
        if (points.size() >= 2)
            kept.push_back(std::move(points));
    }
    if (kept.empty())
        return;
    // One polygon takes a Polygon record; several take a PolyPolygon with all counts first, then
    // all points.
    if (kept.size() == 1) {
        BeginRecord(wmf::Polygon);
        m_out.I16(static_cast<int16_t>(kept[0].size()));
    } else {
        BeginRecord(wmf::PolyPolygon);
        // The polygon count is capped at 65535 and the list cut to match.
        m_out.U16(static_cast<uint16_t>(std::min<size_t>(kept.size(), 65535)));
        kept.resize(std::min<size_t>(kept.size(), 65535));
        for (const std::vector<DevicePoint> &points : kept)
            m_out.U16(static_cast<uint16_t>(points.size()));
    }
    for (const std::vector<DevicePoint> &points : kept) {
        for (const DevicePoint &p : points) {
            m_out.I16(static_cast<int16_t>(p.x));
            m_out.I16(static_cast<int16_t>(p.y));
        }
    }
    EndRecord();
}

void WmfCanvas::DoMoveTo(DevicePoint)
{
    // Written with the next line that starts there.
}

void WmfCanvas::DoLineTo(DevicePoint from, DevicePoint to)
{
    if (!Writable() || !CurrentPen().colour)
        return;
    // Only a zero-length line at the written position is skipped; one elsewhere still moves and
    // draws a dot.
    if (from == to && m_writtenPosition == to)
        return;
    PrecisePoint a = Precise(from), b = Precise(to);
    const bool whole = Inside(a, m_box.left, m_box.top, m_box.right, m_box.bottom) &&
                       Inside(b, m_box.left, m_box.top, m_box.right, m_box.bottom);
    if (!whole && !ClipSegment(a, b, m_box.left, m_box.top, m_box.right, m_box.bottom))
        return;
    UsePen(CurrentPen());
    const DevicePoint start{X(a.x), Y(a.y)}, end{X(b.x), Y(b.y)};
    // m_writtenPosition follows the reader's current position, so a line continuing from the last
    // end needs no move.
    if (m_writtenPosition != start) {
        BeginRecord(wmf::MoveTo);
        m_out.I16(static_cast<int16_t>(start.y));
        m_out.I16(static_cast<int16_t>(start.x));
        EndRecord();
    }
    BeginRecord(wmf::LineTo);
    m_out.I16(static_cast<int16_t>(end.y));
    m_out.I16(static_cast<int16_t>(end.x));
    EndRecord();
    m_writtenPosition = end;
}

void WmfCanvas::DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points)
{
    if (!Writable() || !CurrentPen().colour || points.empty())
        return;
    UsePen(CurrentPen());
    std::vector<PrecisePoint> line{Precise(from)};
    // The line starts at from; the flattening appends only the later points.
    FlattenBeziers(Precise(from), points, 0.25, line);
    WritePolyline(line);
    // A polyline leaves the current position where it was.
}

void WmfCanvas::DoEllipse(const DeviceRect &box)
{
    if (!Writable())
        return;
    // Both corners inside means every coordinate fits the format's numbers.
    const bool fits = Inside(Precise({box.left, box.top}), m_box.left, m_box.top, m_box.right, m_box.bottom) &&
                      Inside(Precise({box.right, box.bottom}), m_box.left, m_box.top, m_box.right, m_box.bottom);
    UsePen(CurrentPen());
    UseBrush(CurrentBrush());
    if (fits) {
        BeginRecord(wmf::Ellipse);
        // The ellipse's box goes in reverse order: bottom, right, top, left.
        m_out.I16(static_cast<int16_t>(box.bottom));
        m_out.I16(static_cast<int16_t>(box.right));
        m_out.I16(static_cast<int16_t>(box.top));
        m_out.I16(static_cast<int16_t>(box.left));
        EndRecord();
        return;
    }
    // Too large for the format's coordinates: the outline flattened and cut to the box.
    std::vector<PrecisePoint> outline;
    EllipseOutline(box, outline);
    WritePolyPolygon({outline});
}

void WmfCanvas::DoPolygon(std::span<const DevicePoint> points)
{
    if (!Writable())
        return;
    UsePen(CurrentPen());
    UseBrush(CurrentBrush());
    std::vector<PrecisePoint> polygon;
    polygon.reserve(points.size());
    for (const DevicePoint &p : points)
        polygon.push_back(Precise(p));
    WritePolyPolygon({polygon});
}

void WmfCanvas::DoFillPath(const DevicePath &path)
{
    // A hollow brush fills nothing, so nothing is written.
    if (!Writable() || CurrentBrush().style == BrushStyle::Hollow)
        return;
    std::vector<std::vector<PrecisePoint>> polygons;
    for (const DevicePath::Figure &figure : path.figures) {
        std::vector<PrecisePoint> polygon{Precise(figure.start)};
        size_t point = 0;
        for (const DevicePath::Segment segment : figure.segments) {
            if (segment == DevicePath::Segment::Line) {
                // A segment without enough points left ends the figure.
                if (point >= figure.points.size())
                    break;
                polygon.push_back(Precise(figure.points[point]));
                point += 1;
            } else {
                if (point + 3 > figure.points.size())
                    break;
                // Each curve starts where the polygon so far ends.
                FlattenBeziers(polygon.back(), std::span(figure.points).subspan(point, 3), 0.25, polygon);
                point += 3;
            }
        }
        polygons.push_back(std::move(polygon));
    }
    // A path is filled without an outline.
    UsePen(Pen{std::nullopt, PenStyle::Solid, 1});
    UseBrush(CurrentBrush());
    WritePolyPolygon(polygons);
}

void WmfCanvas::DoFillBackground(Rgb colour)
{
    if (!Writable())
        return;
    UsePen(Pen{std::nullopt, PenStyle::Solid, 1});
    UseBrush(Brush{colour, BrushStyle::Solid});
    // A rectangle without an outline leaves out its right and bottom edges.
    BeginRecord(wmf::Rectangle);
    // One pixel more each way makes up for the left-out edges, but not past MaxSide: width 800
    // gives 801.
    m_out.I16(static_cast<int16_t>(std::min(Options().height + 1, MaxSide)));
    m_out.I16(static_cast<int16_t>(std::min(Options().width + 1, MaxSide)));
    m_out.I16(0);
    m_out.I16(0);
    EndRecord();
}

void WmfCanvas::WriteTextRun(double x, double y, const CharsetRun &run, const FontDesc &font, uint32_t align)
{
    UseFont(font, run.charset);
    UseTextAlign(align);
    UseTextColour(CurrentTextColour());
    BeginRecord(wmf::ExtTextOut);
    // The anchor is clamped to the box, y before x.
    m_out.I16(Y(y));
    m_out.I16(X(x));
    m_out.I16(static_cast<int16_t>(run.bytes.size()));
    m_out.U16(0); // no options, so no rectangle
    for (const char c : run.bytes)
        m_out.U8(static_cast<uint8_t>(c));
    // The string is padded to a whole word before the widths.
    m_out.Align(2);
    // Character widths are given for single-byte sets, one per byte; double-byte text is left
    // to the font's own widths.
    if (run.bytes.size() == CharacterCount(run.utf8)) {
        const std::vector<int> advances = Advances(Utf8ToUtf16(run.utf8));
        for (size_t i = 0; i < run.bytes.size(); ++i)
            m_out.I16(static_cast<int16_t>(i < advances.size() ? std::clamp(advances[i], -32768, 32767) : 0));
    }
    EndRecord();
}

void WmfCanvas::DoTextOut(DevicePoint p, std::string_view utf8)
{
    if (!Writable() || utf8.empty())
        return;
    // A text whose anchor lies beyond the coordinates the format can hold is off the picture.
    if (!Inside(Precise(p), m_box.left, m_box.top, m_box.right, m_box.bottom))
        return;
    const std::vector<CharsetRun> runs = m_encoder.Split(utf8);
    // Characters the runs could not encode are counted in m_unwritable.
    for (const CharsetRun &run : runs)
        m_unwritable += run.unwritable;
    const FontDesc font = CurrentFont();
    // The picture keeps a mirrored text readable, in its place.
    const uint32_t align = font.mirrored ? AlignInPlaceOfMirrored(CurrentTextAlign()) : CurrentTextAlign();
    if (runs.size() == 1) {
        WriteTextRun(p.x, p.y, runs.front(), font, align);
        return;
    }
    // Runs in several sets follow one another from the left end of the whole text, along its
    // baseline as the escapement turns it.
    const double angle = font.escapement / 10.0 * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(angle), dy = -std::sin(angle);
    const double width = TextExtent(utf8).width;
    double shift = 0;
    // With centre alignment and a width of 120, the first run begins 60 back along the baseline
    // from the anchor.
    if ((align & TextAlignHorizontalMask) == TextAlignCenter)
        shift = -width / 2;
    else if ((align & TextAlignHorizontalMask) == TextAlignRight)
        shift = -width;
    // Each run keeps the vertical alignment but is set from its left end.
    const uint32_t runAlign = (align & TextAlignVerticalMask) | TextAlignLeft;
    std::string before;
    for (const CharsetRun &run : runs) {
        // A run's offset is the width of all the earlier text measured as one string.
        const double advance = shift + (before.empty() ? 0 : TextExtent(before).width);
        WriteTextRun(p.x + dx * advance, p.y + dy * advance, run, font, runAlign);
        before += run.utf8;
    }
}

void WmfCanvas::DoStretchBitmap(const RgbImageView &image, const DeviceRect &target)
{
    // The stride must cover three bytes per pixel.
    if (!Writable() || image.stride < image.width * 3)
        return;
    // Only the part of the bitmap that falls inside the box is written, with the source
    // rectangle cut in proportion.
    DeviceRect dest = target;
    int srcX = 0, srcY = 0, srcW = image.width, srcH = image.height;
    // Only a target of positive width and height is cut; a reversed one is written whole or not at
    // all.
    if (dest.right > dest.left && dest.bottom > dest.top) {
        // Source pixels per target pixel. A 1000-pixel-wide image on a target from -2000 to 0,
        // with the box starting at -1024, gives sx 0.5, srcX 488 and srcW 512.
        const double sx = static_cast<double>(srcW) / (dest.right - dest.left);
        const double sy = static_cast<double>(srcH) / (dest.bottom - dest.top);
        const int left = static_cast<int>(std::max<double>(dest.left, m_box.left));
        const int top = static_cast<int>(std::max<double>(dest.top, m_box.top));
        const int right = static_cast<int>(std::min<double>(dest.right, m_box.right));
        const int bottom = static_cast<int>(std::min<double>(dest.bottom, m_box.bottom));
        if (right <= left || bottom <= top)
            return;
        srcX = static_cast<int>((left - dest.left) * sx);
        srcY = static_cast<int>((top - dest.top) * sy);
        // At least one pixel, and never past the image's right or bottom edge.
        srcW = std::max(1, std::min(image.width - srcX, static_cast<int>(std::lround((right - left) * sx))));
        srcH = std::max(1, std::min(image.height - srcY, static_cast<int>(std::lround((bottom - top) * sy))));
        dest = {left, top, right, bottom};
    } else if (!Inside(Precise({dest.left, dest.top}), m_box.left, m_box.top, m_box.right, m_box.bottom) ||
               !Inside(Precise({dest.right, dest.bottom}), m_box.left, m_box.top, m_box.right, m_box.bottom)) {
        return; // a mirrored copy that does not fit is left out
    }
    // Rows are padded to four bytes: 5 pixels take 15 bytes, written as 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(srcW) * 3 + 3) & ~3u;
    const uint64_t bitsSize = static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(srcH);
    // Keeps the record's size in words within 32 bits.
    if (bitsSize > UINT32_MAX / 2 - 1024)
        return;
    BeginRecord(wmf::StretchDib);
    m_out.U32(gdi::RopSourceCopy);
    m_out.U16(gdi::DibRgbColours);
    // Reverse order again: source height, width, y, x, then the target's height, width, top and
    // left.
    m_out.I16(static_cast<int16_t>(srcH));
    m_out.I16(static_cast<int16_t>(srcW));
    m_out.I16(0); // the source rectangle is the whole of the bitmap written
    m_out.I16(0);
    m_out.I16(static_cast<int16_t>(dest.bottom - dest.top));
    m_out.I16(static_cast<int16_t>(dest.right - dest.left));
    m_out.I16(static_cast<int16_t>(dest.top));
    m_out.I16(static_cast<int16_t>(dest.left));
    // A 40-byte bitmap header: width, a positive height for rows stored bottom-up, one plane, 24
    // bits, no compression, the pixel data's size, pixels per metre from the dpi, and no palette
    // counts.
    m_out.U32(40);
    m_out.I32(srcW);
    m_out.I32(srcH);
    m_out.U16(1);
    m_out.U16(24);
    m_out.U32(0);
    m_out.U32(static_cast<uint32_t>(bitsSize));
    m_out.I32(static_cast<int32_t>(std::lround(Options().dpiX / 0.0254)));
    m_out.I32(static_cast<int32_t>(std::lround(Options().dpiY / 0.0254)));
    m_out.U32(0);
    m_out.U32(0);
    std::vector<uint8_t> row(rowBytes, 0);
    // Rows go out from the bottom up, each pixel reordered from red, green, blue to blue, green,
    // red.
    for (int y = srcY + srcH - 1; y >= srcY; --y) {
        const uint8_t *source = image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
        for (int x = 0; x < srcW; ++x) {
            row[x * 3] = source[(srcX + x) * 3 + 2];
            row[x * 3 + 1] = source[(srcX + x) * 3 + 1];
            row[x * 3 + 2] = source[(srcX + x) * 3];
        }
        m_out.Bytes(row);
    }
    EndRecord();
}

void WmfCanvas::DoSetClipRect(const std::optional<DeviceRect> &clip)
{
    if (!Writable())
        return;
    // As in the enhanced metafile: the clip lives in a saved state that a restore removes.
    if (m_clipActive) {
        BeginRecord(wmf::RestoreDc);
        // -1 restores the most recent saved state, removing the clip it held.
        m_out.I16(-1);
        EndRecord();
        ForgetDcState();
        m_clipActive = false;
    }
    if (!clip)
        return;
    BeginRecord(wmf::SaveDc);
    EndRecord();
    BeginRecord(wmf::IntersectClipRect);
    // Reverse order, bottom, right, top, left; min and max put a reversed rectangle right way
    // round.
    m_out.I16(Y(std::max(clip->top, clip->bottom)));
    m_out.I16(X(std::max(clip->left, clip->right)));
    m_out.I16(Y(std::min(clip->top, clip->bottom)));
    m_out.I16(X(std::min(clip->left, clip->right)));
    EndRecord();
    m_clipActive = true;
}

std::vector<uint8_t> WmfCanvas::Finish()
{
    if (m_refused)
        return {};
    if (m_finished)
        return m_out.Data();
    // An open clip is closed so the saved state is restored before the end record.
    if (m_clipActive)
        DoSetClipRect(std::nullopt);
    BeginRecord(wmf::Eof);
    EndRecord();
    m_finished = true;

    ByteWriter file;
    // The placeable header: the frame in logical units, the units per inch, and a checksum of
    // its first ten words.
    file.U32(wmf::PlaceableKey);
    file.U16(0);
    file.I16(0);
    file.I16(0);
    file.I16(static_cast<int16_t>(Options().width));
    file.I16(static_cast<int16_t>(Options().height));
    file.U16(static_cast<uint16_t>(std::clamp<long>(std::lround(Options().dpiX), 1, 65535)));
    file.U32(0);
    uint16_t checksum = 0;
    // XOR of the first ten little-endian 16-bit words.
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<uint16_t>(file.Data()[i] | file.Data()[i + 1] << 8);
    file.U16(checksum);
    // The metafile header: a memory metafile of version 3, its size in words with the header.
    file.U16(1);
    file.U16(9);
    file.U16(0x0300);
    file.U32(static_cast<uint32_t>((18 + m_out.Size()) / 2));
    file.U16(static_cast<uint16_t>(std::min<size_t>(m_slotCount, 65535)));
    file.U32(m_largestRecord);
    file.U16(0);
    file.Bytes(m_out.Data());
    // The records are released once copied into the file.
    m_out = ByteWriter();
    return file.Take();
}

} // namespace corvane
