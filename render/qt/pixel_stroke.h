#pragma once

#include "render/canvas.h"

#include <QPointF>
#include <QRgb>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>

namespace corvane {

// A pen's dash pattern as Qt's cosmetic stroker steps through it: the running ends of its dashes
// and gaps in 26.6 fixed point, forwards and backwards. Made once for a pen; no entries for a
// solid one.
struct DashSteps {
    // The longest pattern taken (Qt takes up to 1024 entries; GDI's styles have six at most).
    static constexpr size_t MaxDashes = 16;

    // The steps of `dashes` (pixels, on and off in turn); none when it is longer than MaxDashes.
    static std::optional<DashSteps> Of(std::span<const qreal> dashes);

    std::array<int, MaxDashes> ends{};
    std::array<int, MaxDashes> reverseEnds{};
    int count = 0;
    int length = 0;
};

// The pixels Qt's raster engine sets for an aliased, 1-pixel (cosmetic) stroke, solid or dashed,
// on a 32-bit picture with no clip, worked out by the 26.6 fixed-point steps of its cosmetic
// stroker and set straight into the picture, without the engine's set-up for each call. An
// opaque colour covers what lies below it, so setting a pixel twice is setting it once.
//
// One object strokes one line or one figure: what it remembers between the pieces of a figure
// (the last pixel set and the way the stroke went) is what keeps the figure free of gaps.
class PixelStroke {
public:
    // `pixels` holds `height` rows of `width` pixels, `pixelsPerLine` apart. Only the pixels of
    // the rows `rows` are set: the stroke is worked out as on the whole picture, so those rows come
    // out as they would, and a band's picture is not written (nor its memory touched) outside its
    // own rows. `dashes`, the pen's pattern, starts again with each line or figure and must
    // outlive the stroke.
    PixelStroke(QRgb *pixels, qsizetype pixelsPerLine, int width, int height, RowSpan rows, QRgb colour,
                const DashSteps &dashes);

    // QPainter::drawLine from `p1` to `p2` with a flat-capped pen.
    void Line(QPointF p1, QPointF p2);

    // QPainter::strokePath of the path that starts at `from` and runs through the cubic Bezier
    // segments of `points` (three each), with a pen of square caps or of flat ones.
    void Curves(DevicePoint from, std::span<const DevicePoint> points, bool squareCaps);

private:
    static constexpr int NoPixel = INT_MIN; // no last pixel to join
    struct Pixel {
        int x = NoPixel;
        int y = NoPixel;
        friend bool operator==(const Pixel &, const Pixel &) = default;
    };

    // A piece cut to the picture and set out along the axis it moves most on, a: its ends a1 <=
    // a2 (26.6) and, across it, b (16.16) at a1 and its step per pixel along a.
    struct Course {
        bool vertical = false; // a is y
        bool swapped = false;  // the piece runs from a2 to a1
        int a1 = 0;
        int a2 = 0;
        int64_t b = 0;
        int64_t step = 0;
    };
    // False when nothing of the piece is left to step along.
    bool SetOut(double x1, double y1, double x2, double y2, Course &course);
    void Segment(double x1, double y1, double x2, double y2, int caps);
    // The stroke's last pixel and way before a closed figure's first piece: those of its last.
    void LearnLastPiece(double x1, double y1, double x2, double y2);
    struct Place {
        double x = 0;
        double y = 0;
    };
    // A cubic segment as points[3] (start) to points[0] (end), split in halves while it bends
    // too far from its chord, at most `level` times; points[4..6] give room for the halves.
    void Cubic(Place *points, int level, int caps);
    bool Cut(double &x1, double &y1, double &x2, double &y2);
    // Whether the dash pattern is on at each pixel of a piece along its major axis, from
    // `start` to `stop` (26.6); a piece drawn the other way runs through the pattern backwards.
    class Dashes {
    public:
        Dashes(PixelStroke &stroke, bool reverse, int start, int stop);
        bool On() const { return (m_index + m_onFirst) & 1; }
        void Advance();

    private:
        const PixelStroke &m_stroke;
        const int *m_ends;
        int m_offset;
        int m_index = 0;
        int m_onFirst;
    };
    void Put(int x, int y)
    {
        if (x >= 0 && x < m_width && y >= m_rows.top && y < m_rows.bottom)
            m_pixels[x + m_pixelsPerLine * y] = m_colour;
    }

    QRgb *m_pixels;
    qsizetype m_pixelsPerLine;
    int m_width;
    int m_height;
    RowSpan m_rows; // within 0..m_height
    QRgb m_colour;
    // The dash pattern, and where the stroke stands in it (26.6).
    const DashSteps &m_dashes;
    int m_patternOffset = 0;
    Pixel m_last;
    int m_lastWay = 0;
    bool m_lastAxisAligned = false;
};

} // namespace corvane
