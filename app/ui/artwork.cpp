/*
 * Draws the program's command icons and view cursors with QPainter instead of loading image files.
 * Each picture is a run of painter calls in 32-unit coordinates inside Draw; Render scales that
 * grid to a requested pixel size and device pixel ratio, and CommandIcon gathers renders at six
 * sizes and two ratios into one QIcon, letting the desktop theme's icon take precedence when a
 * name is given. MakeViewCursor paints the hand and the magnifier directly into a pixmap of twice
 * 32 pixels. The shared colours and small helpers keep the stroke style alike across all pictures.
 */
#include "app/ui/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace corvane {

namespace {

// Our pictures are drawn on a 32 x 32 grid and rendered at whatever size the icon is asked
// for, so they stay sharp on every screen.
const QColor kInk(0x33, 0x3b, 0x45);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kAccent(0x2a, 0x6f, 0xb0);
const QColor kWarm(0xe0, 0xa8, 0x3a);
const QColor kAlarm(0xc8, 0x32, 0x2d);

// Round caps and joins keep thin strokes soft at small sizes; the default width is 2 grid units.
QPen InkPen(double width = 2.0) { return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The handle starts just past the lens rim at 45 degrees down and right: d is radius times cos
// 45°, so with centre (13, 13) and radius 9, d is about 6.36 and the handle runs from about (20.4,
// 20.4) to (27.4, 27.4).
void DrawMagnifier(QPainter &p, QPointF centre, double radius)
{
    p.setPen(InkPen(2.4));
    p.setBrush(QColor(0xe8, 0xf1, 0xfa));
    p.drawEllipse(centre, radius, radius);
    const double d = radius * std::sqrt(0.5);
    p.setPen(QPen(kInk, 4.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(d + 1, d + 1), centre + QPointF(d + 8, d + 8));
}

// A page outline whose top-right corner is cut off by a 6-unit fold; the two extra lines draw the
// fold's inner edges so the corner reads as turned down.
void DrawSheet(QPainter &p, QRectF rect)
{
    p.setPen(InkPen(1.6));
    p.setBrush(kPaper);
    QPainterPath sheet;
    const double fold = 6;
    sheet.moveTo(rect.topLeft());
    sheet.lineTo(rect.right() - fold, rect.top());
    sheet.lineTo(rect.right(), rect.top() + fold);
    sheet.lineTo(rect.bottomRight());
    sheet.lineTo(rect.bottomLeft());
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.drawLine(QPointF(rect.right() - fold, rect.top()), QPointF(rect.right() - fold, rect.top() + fold));
    p.drawLine(QPointF(rect.right() - fold, rect.top() + fold), QPointF(rect.right(), rect.top() + fold));
}

// Uses black and white rather than the icon colours, since the same 32-unit layout serves both the
// toolbar icon and the pan cursor, which must show on any picture.
void DrawHand(QPainter &p)
{
    // An open hand seen from the palm side: four fingers, a thumb and the palm.
    p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(8, 13, 15, 14), 5, 5);
    const double fingerTops[] = {5, 3, 4, 7};
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRect(QRectF(8.5 + i * 3.6, fingerTops[i], 3.4, 14 - fingerTops[i] + 4), 1.7, 1.7);
    QPainterPath thumb;
    thumb.moveTo(9, 22);
    thumb.lineTo(4, 15.5);
    thumb.cubicTo(3, 14, 5, 12.5, 6.3, 13.8);
    thumb.lineTo(10, 18);
    hand.addPath(thumb);
    // simplified() merges the overlapping palm, fingers and thumb into a single outline, so the
    // edges where the shapes overlap are not stroked inside the hand.
    p.drawPath(hand.simplified());
}

// Expects a painter already scaled so one unit is a 32nd of the picture; each case sets its own
// pen and brush, because painter state carries over from one primitive to the next.
void Draw(QPainter &p, CommandPicture kind)
{
    switch (kind) {
    case CommandPicture::Open: {
        p.setPen(InkPen(1.6));
        p.setBrush(kWarm.lighter(115));
        p.drawRoundedRect(QRectF(3, 8, 24, 18), 2, 2);
        p.setBrush(kWarm);
        QPainterPath front;
        front.moveTo(3, 26);
        front.lineTo(8, 14);
        front.lineTo(30, 14);
        front.lineTo(26, 26);
        front.closeSubpath();
        p.drawPath(front);
        p.drawLine(QPointF(3, 8), QPointF(11, 8));
        break;
    }
    case CommandPicture::Save: {
        p.setPen(InkPen(1.6));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(kInk);
        p.drawRect(QRectF(18, 6, 3, 5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 17, 16, 11));
        break;
    }
    case CommandPicture::Print: {
        p.setPen(InkPen(1.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(0xc9, 0xcf, 0xd6));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.setPen(InkPen(1.2));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(20, 26));
        p.setBrush(Qt::green);
        p.drawEllipse(QPointF(25, 16), 1.2, 1.2);
        break;
    }
    case CommandPicture::Acquire: {
        p.setPen(InkPen(1.6));
        p.setBrush(QColor(0xc9, 0xcf, 0xd6));
        p.drawRoundedRect(QRectF(3, 14, 26, 12), 2, 2);
        p.setBrush(kInk);
        p.drawRect(QRectF(3, 9, 26, 4));
        p.setPen(QPen(kAccent, 2));
        p.drawLine(QPointF(6, 19), QPointF(26, 19));
        break;
    }
    case CommandPicture::Batch: {
        // Sheets are painted back to front, each 4 units further left and 3 down than the last, so
        // the front sheet covers the others' lower-left parts.
        DrawSheet(p, QRectF(12, 3, 15, 19));
        DrawSheet(p, QRectF(8, 6, 15, 19));
        DrawSheet(p, QRectF(4, 9, 15, 19));
        p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(16, 25), QPointF(28, 25));
        p.drawLine(QPointF(24, 21), QPointF(28, 25));
        p.drawLine(QPointF(24, 29), QPointF(28, 25));
        break;
    }
    case CommandPicture::Undo: {
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        // The curve bends right and back down, and the filled triangle at its start forms the
        // arrow head pointing up-left.
        arc.moveTo(8, 12);
        arc.cubicTo(16, 5, 29, 10, 26, 20);
        arc.cubicTo(24, 26, 18, 27, 14, 26);
        p.drawPath(arc);
        p.setBrush(kAccent);
        QPainterPath head;
        head.moveTo(4, 7);
        head.lineTo(13, 6);
        head.lineTo(8, 15);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    case CommandPicture::Copy:
        DrawSheet(p, QRectF(4, 3, 16, 20));
        DrawSheet(p, QRectF(12, 9, 16, 20));
        break;
    case CommandPicture::Crop: {
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        // Two interlocking L shapes, one opening up-right and one down-left, give the crop marks;
        // square caps and miter joins keep their corners sharp.
        p.drawPolyline(QPolygonF({QPointF(9, 3), QPointF(9, 23), QPointF(29, 23)}));
        p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(23, 9), QPointF(23, 29)}));
        break;
    }
    case CommandPicture::ScrollMode:
        DrawHand(p);
        break;
    case CommandPicture::ZoomMode:
        DrawMagnifier(p, QPointF(13, 13), 9);
        break;
    case CommandPicture::SelectMode: {
        QPen dashed(kInk, 1.8, Qt::DashLine);
        p.setPen(dashed);
        // An alpha of 40 tints the selection rectangle while the dashed border stays clear.
        p.setBrush(QColor(0x2a, 0x6f, 0xb0, 40));
        p.drawRect(QRectF(4, 4, 20, 16));
        p.setPen(InkPen(1.4));
        p.setBrush(Qt::white);
        QPainterPath arrow;
        // The pointer's tip at (17, 14) rests on the selection rectangle, with its tail pointing
        // down-right.
        arrow.moveTo(17, 14);
        arrow.lineTo(17, 30);
        arrow.lineTo(21, 26);
        arrow.lineTo(24, 31);
        arrow.lineTo(26.5, 29.8);
        arrow.lineTo(23.6, 24.8);
        arrow.lineTo(29, 24.5);
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    case CommandPicture::ZoomIn:
    case CommandPicture::ZoomOut: {
        DrawMagnifier(p, QPointF(13, 13), 9);
        p.setPen(QPen(kAccent, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
        // Both zoom pictures share the minus bar; only ZoomIn adds the vertical stroke that turns
        // it into a plus.
        if (kind == CommandPicture::ZoomIn)
            p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
        break;
    }
    case CommandPicture::ZoomFit: {
        p.setPen(InkPen(1.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 9, 14, 14));
        p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Corner 0 takes signs (1, 1) and has its tip at (3, 3), 1 takes (-1, 1) at (29, 3), 2
        // takes (1, -1) at (3, 29) and 3 takes (-1, -1) at (29, 29); each bracket's two 6-unit
        // arms point back toward the centre.
        for (int corner = 0; corner < 4; ++corner) {
            const double sx = corner % 2 == 0 ? 1 : -1;
            const double sy = corner < 2 ? 1 : -1;
            const QPointF tip(16 - sx * 13, 16 - sy * 13);
            p.drawPolyline(QPolygonF({tip + QPointF(sx * 6, 0), tip, tip + QPointF(0, sy * 6)}));
        }
        break;
    }
    case CommandPicture::ZoomFilter:
    case CommandPicture::ZoomFilterMarked: {
        // Steps beside a smooth curve: what a filter does to a magnified edge.
        p.setPen(InkPen(1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 26), QPointF(9, 26), QPointF(9, 20), QPointF(15, 20), QPointF(15, 14),
                                  QPointF(21, 14), QPointF(21, 8), QPointF(27, 8)}));
        if (kind == CommandPicture::ZoomFilterMarked) {
            p.setPen(QPen(kAccent, 2.8, Qt::SolidLine, Qt::RoundCap));
            QPainterPath smooth;
            smooth.moveTo(3, 29);
            smooth.cubicTo(14, 28, 18, 10, 29, 5);
            p.drawPath(smooth);
        }
        break;
    }
    case CommandPicture::Options: {
        p.setPen(InkPen(1.6));
        p.setBrush(QColor(0xc9, 0xcf, 0xd6));
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps alternate between the outer radius 13.5 for teeth and the inner 10.5 for
        // gaps, each covering π/8 of arc centred on its angle, so step 0 spans -π/16 to π/16; the
        // lineTo from one step's end to the next step's start draws the tooth flanks.
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = i * M_PI / teeth;
            const double r = i % 2 == 0 ? 13.5 : 10.5;
            const double a1 = angle - M_PI / teeth / 2, a2 = angle + M_PI / teeth / 2;
            const QPointF p1(16 + r * std::cos(a1), 16 + r * std::sin(a1));
            const QPointF p2(16 + r * std::cos(a2), 16 + r * std::sin(a2));
            if (i == 0)
                gear.moveTo(p1);
            else
                gear.lineTo(p1);
            gear.lineTo(p2);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(QPointF(16, 16), 4.5, 4.5);
        // Subtracting the hole leaves the centre transparent rather than painting it over with the
        // brush.
        p.drawPath(gear.subtracted(hole));
        break;
    }
    case CommandPicture::Cancel: {
        p.setPen(Qt::NoPen);
        p.setBrush(kAlarm);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    }
    case CommandPicture::Program: {
        // A sheet with a drawn arc and its centre lines: a drawing viewer.
        p.setPen(QPen(kAccent.darker(130), 1.4));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
        p.setBrush(kPaper);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(6, 6, 20, 20));
        p.setPen(QPen(kAlarm, 1.0, Qt::DashDotLine));
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc takes angles in sixteenths of a degree: the arc starts at 30 degrees and sweeps
        // 240.
        p.drawArc(QRectF(9, 9, 14, 14), 30 * 16, 240 * 16);
        p.drawLine(QPointF(8, 24), QPointF(24, 24));
        break;
    }
    }
}

QPixmap Render(CommandPicture kind, int size, qreal ratio)
{
    // The pixmap holds size times ratio physical pixels but reports size logical ones, so scaling
    // the 32-unit grid by size/32 fills it; size 24 at ratio 2 makes a 48-pixel pixmap with scale
    // 0.75.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A transparent start lets every part the picture does not paint show the background behind
    // it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    Draw(p, kind);
    return pixmap;
}

} // namespace

QCursor MakeViewCursor(ViewCursor cursor)
{
    const qreal ratio = 2.0; // drawn at twice the size: sharp on HiDPI screens, scaled down elsewhere
    QPixmap pixmap(QSize(32, 32) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (cursor == ViewCursor::Pan) {
        DrawHand(p);
        // The hot spot (15, 15) lies inside the palm, so the grab point follows the middle of the
        // hand.
        return QCursor(pixmap, 15, 15);
    }
    // A magnifier whose glass is the hot spot, with a white halo so it shows on dark pictures.
    const QPointF centre(11, 11);
    // Each part is drawn twice, a wider white stroke first and a narrower black one on top; in the
    // other order the white would cover the black.
    p.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(6, 6), centre + QPointF(14, 14));
    p.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(6, 6), centre + QPointF(14, 14));
    p.setPen(QPen(Qt::white, 4.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 8, 8);
    p.setPen(QPen(Qt::black, 1.8));
    // An alpha of 160 lets the picture show faintly through the glass.
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(centre, 8, 8);
    p.setPen(QPen(Qt::black, 2.0));
    p.drawLine(centre + QPointF(-4, 0), centre + QPointF(4, 0));
    if (cursor == ViewCursor::ZoomIn)
        p.drawLine(centre + QPointF(0, -4), centre + QPointF(0, 4));
    // The hot spot is the lens centre, so a zoom click lands where the glass points.
    return QCursor(pixmap, 11, 11);
}

QIcon CommandIcon(CommandPicture kind, const QString &themeName)
{
    QIcon own;
    // Six sizes at ratios 1 and 2 give twelve pixmaps, from which QIcon picks the closest for each
    // request.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        own.addPixmap(Render(kind, size, 1.0));
        own.addPixmap(Render(kind, size, 2.0));
    }
    // An empty name skips the theme lookup and always returns the drawn icon.
    if (themeName.isEmpty())
        return own;
    // fromTheme returns own whenever the current theme has no icon under that name.
    return QIcon::fromTheme(themeName, own);
}

} // namespace corvane
