/*
 * Sets the pixels of an aliased one-pixel stroke, solid or dashed, straight into a 32-bit picture:
 * either a line or a path of cubic segments. Curves halves each cubic into straight pieces through
 * Cubic. SetOut cuts each piece to the picture and lays it out in fixed point along the axis it
 * moves most on. Segment then steps the piece pixel by pixel and joins it to the previous one
 * through m_last, m_lastWay and m_lastAxisAligned, and Put sets only pixels inside the kept rows.
 * Dashes reads and moves m_patternOffset so the pattern runs on from piece to piece; Line and
 * Curves reset all of this state before each figure.
 */
#include "render/qt/pixel_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace corvane {

namespace {

// Which end of a piece is capped, half a pixel beyond it along the way it runs.
enum Caps { NoCaps = 0, CapBegin = 1, CapEnd = 2 };

// The way a piece runs along the axis it moves most on.
enum Way { NoWay = 0, TopToBottom = 1, BottomToTop = 2, LeftToRight = 4, RightToLeft = 8, Vertical = 3, Horizontal = 12 };

// Caps given for a piece's own start and end are made to match its a1 and a2 once it is stepped
// from the lower coordinate: CapBegin (1) becomes CapEnd (2), and back.
int SwapCaps(int caps)
{
    return ((caps & CapBegin) << 1) | ((caps & CapEnd) >> 1);
}

// Truncates toward zero into 26.6 fixed point: 1.5 gives 96 and -0.5 gives -32. Cut first keeps
// every coordinate between -1 and the picture's size plus one, so the int holds it.
int Fixed26(double v)
{
    return static_cast<int>(v * 64.);
}

// Lengthens a capped piece by half a pixel at its capped ends; `minor` (16.16) moves back with
// the start.
void CapEnds(int caps, int &major1, int &major2, int64_t &minor, int64_t minorStep)
{
    if (caps & CapBegin) {
        // 32 is half a pixel in 26.6; b, in 16.16 per pixel along a, moves back by half a step
        // with it.
        major1 -= 32;
        minor -= minorStep >> 1;
    }
    if (caps & CapEnd)
        major2 += 32;
}

} // namespace

std::optional<DashSteps> DashSteps::Of(std::span<const qreal> dashes)
{
    // A pattern with more entries than MaxDashes gives no steps at all.
    if (dashes.size() > MaxDashes)
        return std::nullopt;
    DashSteps steps;
    steps.count = static_cast<int>(dashes.size());
    // Every dash and gap at least 1/64 of a pixel and at most 1024 pixels.
    const auto length = [](qreal dash) { return static_cast<int>(std::clamp(dash * 64, 1., 65536.)); };
    // Running sums, forwards and from the last entry back: {18, 6} gives ends {1152, 1536},
    // reverseEnds {384, 1536} and length 1536.
    for (int i = 0, forwards = 0, backwards = 0; i < steps.count; ++i) {
        steps.ends[i] = forwards += length(dashes[i]);
        steps.reverseEnds[i] = backwards += length(dashes[steps.count - 1 - i]);
    }
    // An empty pattern leaves count and length at 0, which Segment takes for a solid pen.
    steps.length = steps.count > 0 ? steps.ends[steps.count - 1] : 0;
    return steps;
}

// The rows are clamped into the picture and the colour is made opaque, so Put checks only these
// bounds.
PixelStroke::PixelStroke(QRgb *pixels, qsizetype pixelsPerLine, int width, int height, RowSpan rows, QRgb colour,
                         const DashSteps &dashes)
    : m_pixels(pixels), m_pixelsPerLine(pixelsPerLine), m_width(width), m_height(height),
      m_rows{std::clamp(rows.top, 0, height), std::clamp(rows.bottom, 0, height)}, m_colour(colour | 0xFF000000u),
      m_dashes(dashes)
{
}

// Dashes is built only for a pattern with entries, so length is at least 1 and the modulo below is
// defined. Segment passes whole pixels times 64, so delta is the piece's length in 26.6.
PixelStroke::Dashes::Dashes(PixelStroke &stroke, bool reverse, int start, int stop) : m_stroke(stroke)
{
    const int delta = stop - start;
    const DashSteps &steps = stroke.m_dashes;
    if (reverse) {
        m_ends = steps.reverseEnds.data();
        // Read from the far end, the place is the pattern's length less where the stroke stands,
        // less the piece's length. Taking off (start & 63) - 32 reads the pattern half a pixel on
        // from a whole-pixel start.
        m_offset = steps.length - stroke.m_patternOffset - delta - ((start & 63) - 32);
        // Forwards, even entries are dashes; backwards, counted from the pattern's last entry, odd
        // ones are.
        m_onFirst = 0;
    } else {
        m_ends = steps.ends.data();
        m_offset = stroke.m_patternOffset - ((start & 63) - 32);
        m_onFirst = 1;
    }
    // Folds the offset into 0..length, since % keeps the sign of a negative offset.
    m_offset %= steps.length;
    if (m_offset < 0)
        m_offset += steps.length;
    // Finds the first entry whose end lies beyond the offset, stopping at the last entry.
    while (m_index < steps.count - 1 && m_offset >= m_ends[m_index])
        ++m_index;
    // The stroke's place moves on by the whole piece, whichever way it is read, so the next piece
    // continues the pattern.
    stroke.m_patternOffset += delta;
    stroke.m_patternOffset %= steps.length;
}

void PixelStroke::Dashes::Advance()
{
    // Moves one pixel further. The index moves on by at most one entry per pixel; from the last
    // entry, passing length wraps both the index and the offset back to the start.
    m_offset += 64;
    if (m_offset >= m_ends[m_index]) {
        ++m_index;
        m_index %= m_stroke.m_dashes.count;
    }
    m_offset %= m_stroke.m_dashes.length;
}

bool PixelStroke::Cut(double &x1, double &y1, double &x2, double &y2)
{
    // A non-finite end draws nothing and leaves the last pixel as it was.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    // A pixel beyond the picture on the left and top and two on the right and bottom, in floating
    // point before anything turns to fixed point. A cut end forgets the last pixel.
    const double low[2]{-1.0, -1.0};
    const double high[2]{m_width + 1.0, m_height + 1.0};
    // Each axis is handled in turn: p is the coordinate along it and q the other, so the same code
    // clips x and then y.
    double *a1[2]{&x1, &y1}, *b1[2]{&y1, &x1}, *a2[2]{&x2, &y2}, *b2[2]{&y2, &x2};
    for (int axis = 0; axis < 2; ++axis) {
        double &p1 = *a1[axis], &q1 = *b1[axis], &p2 = *a2[axis], &q2 = *b2[axis];
        // A start beyond a bound slides to that bound along the line; if the end lies beyond the
        // same bound too, nothing is left.
        if (p1 < low[axis]) {
            if (p2 <= low[axis]) {
                m_last.x = NoPixel;
                return false;
            }
            q1 += (q2 - q1) / (p2 - p1) * (low[axis] - p1);
            p1 = low[axis];
        } else if (p1 > high[axis]) {
            if (p2 >= high[axis]) {
                m_last.x = NoPixel;
                return false;
            }
            q1 += (q2 - q1) / (p2 - p1) * (high[axis] - p1);
            p1 = high[axis];
        }
        // A cut end stops the piece off the picture, so the next piece has no pixel to join. For
        // example, (0, 0) to (10, 10) on a picture 5 wide ends at (6, 6).
        if (p2 < low[axis]) {
            m_last.x = NoPixel;
            q2 += (q2 - q1) / (p2 - p1) * (low[axis] - p2);
            p2 = low[axis];
        } else if (p2 > high[axis]) {
            m_last.x = NoPixel;
            q2 += (q2 - q1) / (p2 - p1) * (high[axis] - p2);
            p2 = high[axis];
        }
    }
    return true;
}

bool PixelStroke::SetOut(double rx1, double ry1, double rx2, double ry2, Course &course)
{
    if (!Cut(rx1, ry1, rx2, ry2))
        return false;
    const int x1 = Fixed26(rx1), y1 = Fixed26(ry1), x2 = Fixed26(rx2), y2 = Fixed26(ry2);
    // Ties go horizontal: a piece that runs equally far both ways steps along x.
    course.vertical = std::abs(x2 - x1) < std::abs(y2 - y1);
    int a1 = course.vertical ? y1 : x1, a2 = course.vertical ? y2 : x2;
    int b1 = course.vertical ? x1 : y1, b2 = course.vertical ? x2 : y2;
    // With no length along the major axis, and a run across that is never longer, the piece is a
    // point and there is nothing to step.
    if (a1 == a2)
        return false;
    course.swapped = a1 > a2;
    if (course.swapped) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    course.a1 = a1;
    course.a2 = a2;
    // The step is the run across per pixel along, in 16.16: (0, 0) to (10, 4) gives 256 * 65536 /
    // 640 = 26214, or 0.4 of a pixel. Multiplying by 1024 turns b from 26.6 into 16.16.
    course.step = int64_t{b2 - b1} * 65536 / (a2 - a1);
    course.b = int64_t{b1} * 1024;
    return true;
}

void PixelStroke::Segment(double rx1, double ry1, double rx2, double ry2, int caps)
{
    Course course;
    if (!SetOut(rx1, ry1, rx2, ry2, course))
        return;
    const bool vertical = course.vertical, swapped = course.swapped;
    int a1 = course.a1, a2 = course.a2;
    int64_t b = course.b;
    const int64_t step = course.step;
    const auto pixel = [vertical](int a, int b) { return vertical ? Pixel{b, a} : Pixel{a, b}; };
    const auto major = [vertical](const Pixel &p) { return vertical ? p.y : p.x; };

    Pixel last = m_last;
    // The way is the direction the piece really runs, so after a swap it points from a2 back to
    // a1.
    int way = vertical ? TopToBottom : LeftToRight;
    if (swapped) {
        // Caps follow the ends they were given for, and after the swap a1 is the piece's end.
        caps = SwapCaps(caps);
        way = vertical ? BottomToTop : RightToLeft;
    }
    // A turn back the way the stroke came caps the turning end.
    if ((m_lastWay ^ (vertical ? Vertical : Horizontal)) == way)
        caps |= swapped ? CapEnd : CapBegin;
    // XOR with Vertical or Horizontal flips the last way along its axis: TopToBottom (1) ^ 3 is
    // BottomToTop (2). With no last way (0) the test never holds, so a figure's first piece takes
    // no turn cap.
    CapEnds(caps, a1, a2, b, step);

    // Rounds to nearest with halves up, so 1.5 (96) gives 2. Pixels a to end - 1 are set and the
    // end pixel is left out: 0.0 to 10.0 sets pixels 0 to 9.
    int a = (a1 + 32) >> 6;
    int end = (a2 + 32) >> 6;
    // A cap that rounds the start a pixel back from the last piece's end rounds forward again.
    if ((caps & CapBegin) && major(m_last) == a + 1)
        ++a;
    // A piece that rounds to no pixels sets nothing and keeps the last pixel for the next piece.
    if (a != end) {
        // Moves b from a1 to the first pixel's a, half a pixel further when b rises; a 26.6
        // distance times a 16.16 step shifts back by 6. In the 0.4 example, 32 * 26214 >> 6 =
        // 13107, so b starts at 0.2.
        b += (int64_t{a} * 64 + (step > 0 ? 32 : 0) - a1) * step >> 6;
        Pixel first = pixel(a, int(b >> 16));
        last = pixel(end - 1, int((b + (end - a - 1) * step) >> 16));
        // After the swap, first and last follow the order the piece runs in, for the joins with
        // its neighbours.
        if (swapped)
            std::swap(first, last);
        // Axis-aligned means under a quarter of a pixel across per pixel along, which is 16384 in
        // 16.16.
        const bool axisAligned = std::abs(step) < (1 << 14);
        // Joins are made only to a piece that left a pixel; a reset or a cut end leaves NoPixel.
        if (m_last.x > NoPixel) {
            if (first == m_last) {
                // The pixel the stroke stands on already.
                if (swapped) {
                    --end;
                } else {
                    ++a;
                    b += step;
                }
            } else if (m_lastWay != way &&
                       ((axisAligned && m_lastAxisAligned && m_last.x != first.x && m_last.y != first.y) ||
                        std::abs(m_last.x - first.x) > 1 || std::abs(m_last.y - first.y) > 1)) {
                // A corner the turn would leave open.
                if (swapped) {
                    ++end;
                } else {
                    --a;
                    b -= step;
                }
            } else if (m_lastWay == way && std::abs(m_last.x - first.x) <= 1 && std::abs(m_last.y - first.y) > 1) {
                // Half a step across, and the last pixel with it.
                b += step >> 1;
                // With the start moved across, the run's end pixel moves with it; when the piece
                // is swapped, that pixel is the one at a.
                const int lastB = int((swapped ? b : b + (end - a - 1) * step) >> 16);
                (vertical ? last.x : last.y) = lastB;
            }
        }
        // Stored after the join tests, which compare against the last piece's way.
        m_lastWay = way;
        m_lastAxisAligned = axisAligned;
        if (m_dashes.count == 0) {
            do {
                const Pixel p = pixel(a, int(b >> 16));
                Put(p.x, p.y);
                b += step;
            } while (++a < end);
        } else {
            // The pattern is read at each pixel before stepping on, while Dashes has already moved
            // the stroke's place by the whole piece.
            Dashes dashes(*this, swapped, a * 64, end * 64);
            do {
                if (dashes.On()) {
                    const Pixel p = pixel(a, int(b >> 16));
                    Put(p.x, p.y);
                }
                dashes.Advance();
                b += step;
            } while (++a < end);
        }
    }
    // Stays unchanged when the piece set no pixel, since last starts as m_last.
    m_last = last;
}

void PixelStroke::LearnLastPiece(double rx1, double ry1, double rx2, double ry2)
{
    // Works out the same first and end pixels as Segment, without caps or joins, and keeps the
    // pixel the piece ends on, which is at a when it runs backwards. A piece with no pixel leaves
    // none, so the first piece then joins nothing.
    m_last = Pixel{NoPixel, NoPixel};
    Course course;
    if (!SetOut(rx1, ry1, rx2, ry2, course))
        return;
    const int a = (course.a1 + 32) >> 6;
    const int end = (course.a2 + 32) >> 6;
    if (a == end)
        return;
    const int64_t b = course.b + ((int64_t{a} * 64 + (course.step > 0 ? 32 : 0) - course.a1) * course.step >> 6);
    const auto pixel = [&](int pa, int64_t pb) {
        return course.vertical ? Pixel{int(pb >> 16), pa} : Pixel{pa, int(pb >> 16)};
    };
    if (course.swapped) {
        m_last = pixel(a, b);
        m_lastWay = course.vertical ? BottomToTop : RightToLeft;
    } else {
        m_last = pixel(end - 1, b + (end - a - 1) * course.step);
        m_lastWay = course.vertical ? TopToBottom : LeftToRight;
    }
    m_lastAxisAligned = std::abs(course.step) < (1 << 14);
}

void PixelStroke::Line(QPointF p1, QPointF p2)
{
    // A line is a figure of its own: no join, no turn, and the pattern starts from its beginning.
    m_last = Pixel{NoPixel, NoPixel};
    m_lastWay = NoWay;
    m_patternOffset = 0;
    Segment(p1.x(), p1.y(), p2.x(), p2.y(), NoCaps);
}

void PixelStroke::Cubic(Place *points, int level, int caps)
{
    if (level) {
        // The chord's cross product with each control point is its length times that point's
        // distance from it. Compared with a quarter of |dx| + |dy|, this splits when a control
        // point lies about a quarter pixel off: chord (0, 0) to (8, 0) with a control point at y
        // 0.3 gives 2.4 against 2.
        const double dx = points[3].x - points[0].x;
        const double dy = points[3].y - points[0].y;
        const double len = 0.25 * (std::abs(dx) + std::abs(dy));
        if (std::abs(dx * (points[0].y - points[2].y) - dy * (points[0].x - points[2].x)) >= len ||
            std::abs(dx * (points[0].y - points[1].y) - dy * (points[0].x - points[1].x)) >= len) {
            // de Casteljau at t = 1/2, each coordinate in the order of Qt's own split.
            for (double Place::*c : {&Place::x, &Place::y}) {
                // The halves land in points[0..6]: points[3..6] run from the start to the middle
                // and points[0..3] from the middle to the end, each with its start at index 3.
                points[6].*c = points[3].*c;
                const double p1 = points[1].*c, p2 = points[2].*c;
                const double s = (points[0].*c + p1) * 0.5;
                const double t = (points[3].*c + p2) * 0.5;
                const double m = (p1 + p2) * 0.5;
                points[1].*c = s;
                points[5].*c = t;
                const double u = (s + m) * 0.5;
                const double v = (t + m) * 0.5;
                points[2].*c = u;
                points[4].*c = v;
                points[3].*c = (u + v) * 0.5;
            }
            --level;
            // The start half goes first, so pieces arrive in stroke order and each joins the last
            // one; each half keeps only the cap of its own end.
            Cubic(points + 3, level, caps & CapBegin);
            Cubic(points, level, caps & CapEnd);
            return;
        }
    }
    Segment(points[3].x, points[3].y, points[0].x, points[0].y, caps);
}

void PixelStroke::Curves(DevicePoint from, std::span<const DevicePoint> points, bool squareCaps)
{
    // A segment whose points all lie on its start adds nothing to a path.
    const auto adds = [&](size_t i, DevicePoint at) {
        return !(points[i] == at && points[i + 1] == at && points[i + 2] == at);
    };
    // One or two trailing points short of a whole segment are left out.
    const size_t count = points.size() / 3 * 3;
    size_t lastAdded = count;
    for (size_t i = 0; i < count; i += 3) {
        if (adds(i, i == 0 ? from : points[i - 1]))
            lastAdded = i;
    }
    // When no segment moves from its start, nothing is drawn and the state is left untouched.
    if (lastAdded == count)
        return;

    m_lastWay = NoWay;
    m_last = Pixel{NoPixel, NoPixel};
    m_patternOffset = 0;
    // The figure counts as closed when the last segment that draws ends at the start; a closed
    // figure takes no square caps.
    const bool closed = points[lastAdded + 2] == from;
    if (closed) {
        const DevicePoint control = points[lastAdded + 1], end = points[lastAdded + 2];
        // The segment's final control point to its end stands in for the last piece, so the first
        // piece joins it; when the two are equal, nothing is learned.
        LearnLastPiece(control.x, control.y, end.x, end.y);
    }
    int caps = !closed && squareCaps ? CapBegin : NoCaps;
    for (size_t i = 0; i <= lastAdded; i += 3) {
        const DevicePoint start = i == 0 ? from : points[i - 1];
        if (!adds(i, start))
            continue;
        // The end cap goes on the last segment that draws, which may also be the first.
        if (!closed && squareCaps && i == lastAdded)
            caps |= CapEnd;
        // Room for the six levels of halves the stroker goes down to.
        Place cubic[3 * 6 + 4];
        // Points go in backwards, as Cubic reads them. 3 * 6 + 4 gives the six levels of splitting
        // 22 places, and the deepest split writes up to index 21.
        cubic[3] = {double(start.x), double(start.y)};
        cubic[2] = {double(points[i].x), double(points[i].y)};
        cubic[1] = {double(points[i + 1].x), double(points[i + 1].y)};
        cubic[0] = {double(points[i + 2].x), double(points[i + 2].y)};
        Cubic(cubic, 6, caps);
        // Only the first segment that draws keeps the begin cap.
        caps = NoCaps;
    }
}

} // namespace corvane
