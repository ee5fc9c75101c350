#pragma once

#include "render/canvas.h"

#include <QPointF>
#include <QRgb>

#include <climits>
#include <span>

namespace corvane {

// The pixels Qt's raster engine sets for a solid, aliased, 1-pixel (cosmetic) stroke on a 32-bit
// picture with no clip, worked out by the 26.6 fixed-point steps of its cosmetic stroker and set
// straight into the picture, without the engine's set-up for each call. An opaque colour covers
// what lies below it, so setting a pixel twice is setting it once.
//
// One object strokes one line or one figure: what it remembers between the pieces of a figure
// (the last pixel set and the way the stroke went) is what keeps the figure free of gaps.
class SolidPixelStroke {
public:
    // `pixels` holds `height` rows of `width` pixels, `pixelsPerLine` apart.
    SolidPixelStroke(QRgb *pixels, qsizetype pixelsPerLine, int width, int height, QRgb colour);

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
    void Put(int x, int y)
    {
        if (x >= 0 && x < m_width && y >= 0 && y < m_height)
            m_pixels[x + m_pixelsPerLine * y] = m_colour;
    }

    QRgb *m_pixels;
    qsizetype m_pixelsPerLine;
    int m_width;
    int m_height;
    QRgb m_colour;
    Pixel m_last;
    int m_lastWay = 0;
    bool m_lastAxisAligned = false;
};

} // namespace corvane
