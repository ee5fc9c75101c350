// The QPainter back end, checked pixel by pixel on small white images: where 1-pixel lines start
// and stop, GDI's dash and hatch patterns, even-odd fills, curves, text placement and size,
// bitmaps, clipping, and that antialiasing is off unless asked for.

#include "render/qt/qpainter_canvas.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Antialiasing = QPainterCanvas::Antialiasing;

constexpr Rgb Black{0, 0, 0};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Green{0, 160, 0};
constexpr QRgb White = 0xFFFFFFFF;

QRgb ToQRgb(Rgb colour)
{
    return qRgb(colour.r, colour.g, colour.b);
}

// Paints on a white RGB image and returns it once the canvas is gone.
QImage Paint(int width, int height, const std::function<void(Canvas &)> &draw,
             Antialiasing antialiasing = Antialiasing::Off, int dpi = 96)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    const int dotsPerMeter = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        QPainterCanvas canvas(&image, antialiasing);
        draw(canvas);
    }
    return image;
}

bool Inked(const QImage &image, int x, int y)
{
    return image.pixel(x, y) != White;
}

// The inked pixels as a set of (x, y).
std::set<std::pair<int, int>> InkedPixels(const QImage &image)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Inked(image, x, y))
                pixels.insert({x, y});
    return pixels;
}

// Every colour in the image other than white.
std::set<QRgb> InkColours(const QImage &image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != White)
                colours.insert(image.pixel(x, y));
    return colours;
}

// The inked pixels within a region, counted.
int InkCount(const QImage &image, const QRect &region)
{
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            count += Inked(image, x, y) ? 1 : 0;
    return count;
}

// The smallest box holding every inked pixel, edges inclusive; Empty() when nothing is inked.
struct InkBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

InkBox BoxOfInk(const QImage &image)
{
    InkBox box{image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Inked(image, x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

std::string Describe(const InkBox &box)
{
    return "ink x " + std::to_string(box.left) + ".." + std::to_string(box.right) + ", y " + std::to_string(box.top) +
           ".." + std::to_string(box.bottom);
}

// A small image as text, '#' for ink, to show in failure messages.
std::string Picture(const QImage &image)
{
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            text += Inked(image, x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

Pen SolidPen(Rgb colour, int width = 1, PenStyle style = PenStyle::Solid)
{
    return Pen{colour, style, width};
}

TEST(QPainterCanvasLines, OnePixelLinesCoverTheStartButNotTheEndPoint)
{
    // Inclusive pixel runs that the polyline must cover, and nothing else.
    struct Run {
        int x0, y0, x1, y1;
    };
    struct Case {
        const char *name;
        std::vector<DevicePoint> points; // MoveTo the first, LineTo the rest
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"rightwards", {{2, 5}, {12, 5}}, {{2, 5, 11, 5}}},
        {"leftwards", {{12, 5}, {2, 5}}, {{3, 5, 12, 5}}},
        {"downwards", {{4, 2}, {4, 9}}, {{4, 2, 4, 8}}},
        {"upwards", {{4, 9}, {4, 2}}, {{4, 3, 4, 9}}},
        {"to its own start", {{6, 6}, {6, 6}}, {}},
        // Each side stops short of the next corner, which the next side starts on.
        {"closed square", {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 2}}, {{2, 2, 10, 2}, {10, 2, 10, 10}, {2, 10, 10, 10}, {2, 2, 2, 10}}},
    };
    for (Antialiasing antialiasing : {Antialiasing::Off, Antialiasing::On}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (antialiasing == Antialiasing::On ? ", smoothed" : ", aliased"));
            const QImage image = Paint(16, 14, [&](Canvas &canvas) {
                canvas.SetPen(SolidPen(Black));
                canvas.MoveTo(c.points.front());
                for (size_t i = 1; i < c.points.size(); ++i)
                    canvas.LineTo(c.points[i]);
            }, antialiasing);
            std::set<std::pair<int, int>> expected;
            for (const Run &run : c.runs)
                for (int y = run.y0; y <= run.y1; ++y)
                    for (int x = run.x0; x <= run.x1; ++x)
                        expected.insert({x, y});
            EXPECT_EQ(InkedPixels(image), expected) << Picture(image);
            // Crisp: pure pen colour, no grey beside the line, in both modes.
            for (QRgb colour : InkColours(image))
                EXPECT_EQ(colour, ToQRgb(Black));
        }
    }
}

TEST(QPainterCanvasLines, PixelLinesOnThirtyTwoBitPicturesAreThoseQtDraws)
{
    // On a 32-bit picture 1-pixel lines are set into the pixels directly; on a 24-bit one Qt
    // draws them. Thousands of lines of every slope and length, solid and in every dash style,
    // each in a colour of its own, from inside the picture, across its edges, wholly beside it
    // and from far away, must come out the same on both, overlaps included (the last line drawn
    // wins), and ahead of and between other drawing; dashes also with the fractional scale of a
    // fine device. On a clipped canvas Qt draws them on both. A band's canvas sets only the
    // pixels of its own rows, those Qt sets there, and leaves the others as they were.
    std::vector<std::pair<DevicePoint, DevicePoint>> lines;
    std::uint32_t seed = 7;
    const auto next = [&](int low, int high) {
        seed = seed * 1664525u + 1013904223u;
        return low + int((seed >> 8) % std::uint32_t(high - low + 1));
    };
    for (int i = 0; i < 4000; ++i) {
        const int reach = i % 4 == 0 ? 3000 : i % 4 == 1 ? 400 : 30;
        const DevicePoint from{next(-60, 260), next(-60, 180)};
        DevicePoint to{from.x + next(-reach, reach), from.y + next(-reach, reach)};
        if (i % 7 == 0)
            to.y = from.y; // level
        if (i % 11 == 0)
            to.x = from.x; // plumb
        if (i % 13 == 0)
            to = {from.x + (to.x - from.x), from.y + (to.x - from.x)}; // diagonal
        lines.push_back({from, to});
    }
    lines.push_back({{-200000, 50}, {200000, 60}});
    lines.push_back({{100, -2000000}, {90, 2000000}});
    constexpr PenStyle Styles[]{PenStyle::Solid, PenStyle::Dash, PenStyle::Solid, PenStyle::Dot, PenStyle::DashDot,
                                PenStyle::Solid, PenStyle::DashDotDot};
    struct Setting {
        bool clipped;
        double patternScale;
        bool banded;
    };
    for (const auto &[clipped, patternScale, banded] :
         {Setting{false, 0.0, false}, Setting{false, 2.7, false}, Setting{true, 0.0, false}, Setting{false, 0.0, true}}) {
        SCOPED_TRACE(std::string(clipped ? "clipped" : "not clipped") + ", dash scale " + std::to_string(patternScale) +
                     (banded ? ", rows 40 to 79" : ""));
        const auto draw = [&](QImage::Format format, bool band) {
            QImage image(200, 120, format);
            image.fill(Qt::white);
            {
                QPainterCanvas canvas(&image);
                canvas.SetPatternScale(patternScale);
                if (clipped)
                    canvas.SetClipRect(DeviceRect{10, 10, 190, 110});
                if (band)
                    canvas.SetDrawnRows(40, 80);
                for (size_t i = 0; i < lines.size(); ++i) {
                    canvas.SetPen(SolidPen(Rgb{std::uint8_t(i * 37), std::uint8_t(i * 11), std::uint8_t(i >> 4)}, 1,
                                           Styles[i % std::size(Styles)]));
                    canvas.MoveTo(lines[i].first);
                    canvas.LineTo(lines[i].second);
                    if (i % 500 == 0 && !banded) { // Qt fills a band's ellipse beyond its rows
                        canvas.SetBrush(Brush{Green, BrushStyle::Solid});
                        canvas.Ellipse(DeviceRect{int(i % 150), 20, int(i % 150) + 40, 70});
                    }
                }
            }
            return image.convertToFormat(QImage::Format_RGB888);
        };
        const QImage direct = draw(QImage::Format_RGB32, banded);
        const QImage byQt = draw(QImage::Format_RGB888, false);
        EXPECT_GT(InkedPixels(byQt).size(), 10000u);
        if (banded) {
            EXPECT_TRUE(direct.copy(0, 40, 200, 40) == byQt.copy(0, 40, 200, 40));
            QImage outside = direct;
            outside.fill(Qt::white);
            EXPECT_TRUE(direct.copy(0, 0, 200, 40) == outside.copy(0, 0, 200, 40));
            EXPECT_TRUE(direct.copy(0, 80, 200, 40) == outside.copy(0, 80, 200, 40));
        } else {
            EXPECT_TRUE(direct == byQt);
        }
    }
}

TEST(QPainterCanvasLines, PixelCurvesOnThirtyTwoBitPicturesAreThoseQtDraws)
{
    // Curves are set into the pixels of a 32-bit picture too, as Qt's stroker halves them and
    // keeps their pieces joined. Thousands of figures of one to four Bezier segments, solid and
    // dashed, of every size from a pixel to far beyond the picture, open and closed (circles
    // among them), with segments that stay on their start, must come out as Qt draws them on a
    // 24-bit picture.
    struct Figure {
        DevicePoint from;
        std::vector<DevicePoint> points;
    };
    std::vector<Figure> figures;
    std::uint32_t seed = 11;
    const auto next = [&](int low, int high) {
        seed = seed * 1664525u + 1013904223u;
        return low + int((seed >> 8) % std::uint32_t(high - low + 1));
    };
    for (int i = 0; i < 3000; ++i) {
        const int reach = i % 5 == 0 ? 3000 : i % 5 == 1 ? 300 : i % 5 == 2 ? 40 : i % 5 == 3 ? 8 : 2;
        Figure figure{{next(-60, 260), next(-60, 180)}, {}};
        const int segments = 1 + i % 4;
        DevicePoint at = figure.from;
        for (int s = 0; s < segments; ++s) {
            for (int k = 0; k < 3; ++k) {
                at = {at.x + next(-reach, reach), at.y + next(-reach, reach)};
                figure.points.push_back(at);
            }
            if (i % 17 == 0 && s == 0) // a segment that stays on its start
                figure.points.insert(figure.points.end(), 3, at);
        }
        if (i % 3 == 0)
            figure.points.back() = figure.from; // closed
        figures.push_back(std::move(figure));
    }
    // Circles of many radii, as the arc drawers make them: four quarters, closed.
    for (int r = 1; r < 200; r += 3) {
        const int c = r * 552 / 1000; // the control distance of a quarter circle
        const DevicePoint o{100 + r % 7, 60 + r % 5};
        figures.push_back({{o.x + r, o.y},
                           {{o.x + r, o.y + c}, {o.x + c, o.y + r}, {o.x, o.y + r},
                            {o.x - c, o.y + r}, {o.x - r, o.y + c}, {o.x - r, o.y},
                            {o.x - r, o.y - c}, {o.x - c, o.y - r}, {o.x, o.y - r},
                            {o.x + c, o.y - r}, {o.x + r, o.y - c}, {o.x + r, o.y}}});
    }
    figures.push_back({{5, 5}, {{5, 5}, {5, 5}, {5, 5}}}); // nothing but its start
    figures.push_back({{-900000, 50}, {{0, -700000}, {400, 900000}, {900000, 70}}});
    // Each figure on a picture of its own, so that no later figure hides a stray pixel.
    const auto draw = [](const Figure &figure, PenStyle style, QImage::Format format) {
        QImage image(200, 120, format);
        image.fill(Qt::white);
        {
            QPainterCanvas canvas(&image);
            canvas.SetPen(SolidPen(Blue, 1, style));
            canvas.MoveTo(figure.from);
            canvas.PolyBezierTo(figure.points);
        }
        return image.convertToFormat(QImage::Format_RGB888);
    };
    size_t inked = 0;
    for (size_t i = 0; i < figures.size(); ++i) {
        const PenStyle style = i % 4 == 3 ? PenStyle::DashDot : i % 4 == 1 ? PenStyle::Dot : PenStyle::Solid;
        const QImage byQt = draw(figures[i], style, QImage::Format_RGB888);
        inked += InkedPixels(byQt).size();
        if (draw(figures[i], style, QImage::Format_RGB32) != byQt) {
            ADD_FAILURE() << "figure " << i << " from (" << figures[i].from.x << ", " << figures[i].from.y << ")";
            break;
        }
    }
    EXPECT_GT(inked, 50000u);
}

TEST(QPainterCanvasLines, DashPatternsAreGdiPixelPatternsAtWidthOneAndSolidWhenWider)
{
    struct Case {
        PenStyle style;
        std::vector<int> onOff; // pixels on, off, on, ... from the start point
    };
    const Case cases[] = {
        {PenStyle::Solid, {}},
        {PenStyle::Dash, {18, 6}},
        {PenStyle::Dot, {3, 3}},
        {PenStyle::DashDot, {9, 6, 3, 6}},
        {PenStyle::DashDotDot, {9, 3, 3, 3, 3, 3}},
    };
    constexpr int Length = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE("style " + std::to_string(static_cast<int>(c.style)));
        // Whether the pixel this many steps from the start point is on.
        auto expectedOn = [&](int step) {
            if (c.onOff.empty())
                return true;
            int period = 0;
            for (int n : c.onOff)
                period += n;
            int position = step % period;
            for (size_t i = 0; i < c.onOff.size(); ++i) {
                if (position < c.onOff[i])
                    return i % 2 == 0;
                position -= c.onOff[i];
            }
            return false;
        };
        const QImage image = Paint(Length + 4, 20, [&](Canvas &canvas) {
            canvas.SetPen(SolidPen(Black, 1, c.style));
            canvas.MoveTo({0, 1});
            canvas.LineTo({Length, 1});
            // The pattern starts at the start point whichever way the line runs.
            canvas.MoveTo({Length, 3});
            canvas.LineTo({0, 3});
            canvas.SetPen(SolidPen(Black, 3, c.style));
            canvas.MoveTo({2, 12});
            canvas.LineTo({Length, 12});
        });
        for (int step = 0; step < Length; ++step) {
            EXPECT_EQ(Inked(image, step, 1), expectedOn(step)) << "rightwards, pixel " << step;
            EXPECT_EQ(Inked(image, Length - step, 3), expectedOn(step)) << "leftwards, pixel " << Length - step;
        }
        for (int x = 2; x < Length; ++x)
            for (int y = 11; y <= 13; ++y)
                EXPECT_TRUE(Inked(image, x, y)) << "width 3 at " << x << ',' << y;
    }
}

TEST(QPainterCanvasLines, DrawsWithThePenAndBrushCurrentAtEachCall)
{
    const QImage image = Paint(20, 20, [](Canvas &canvas) {
        canvas.SetPen(SolidPen(Red));
        canvas.MoveTo({0, 1});
        canvas.LineTo({10, 1});
        canvas.SetPen(SolidPen(Blue));
        canvas.MoveTo({0, 3});
        canvas.LineTo({10, 3});
        canvas.SetPen(Pen{std::nullopt});
        canvas.MoveTo({0, 5});
        canvas.LineTo({10, 5});
        const DevicePoint square[] = {{0, 8}, {4, 8}, {4, 12}, {0, 12}};
        canvas.SetBrush(Brush{Green, BrushStyle::Solid});
        canvas.Polygon(square);
        canvas.SetBrush(Brush{Red, BrushStyle::Solid});
        const DevicePoint moved[] = {{10, 8}, {14, 8}, {14, 12}, {10, 12}};
        canvas.Polygon(moved);
    });
    EXPECT_EQ(image.pixel(5, 1), ToQRgb(Red));
    EXPECT_EQ(image.pixel(5, 3), ToQRgb(Blue));
    EXPECT_EQ(InkCount(image, QRect(0, 5, 20, 1)), 0) << "a pen without colour draws nothing";
    EXPECT_EQ(image.pixel(2, 10), ToQRgb(Green));
    EXPECT_EQ(image.pixel(12, 10), ToQRgb(Red));
}

FontDesc TextFont();

TEST(QPainterCanvasLines, PensAndBrushesTakenAgainDrawAsNewlyMadeOnes)
{
    // Two pens taken in turn, then ten (more than the canvas keeps made) and the first two
    // again, each drawing a line and a curve; twice over, the second round at another pattern
    // scale; between them brushes that differ only in a colour nothing shows, and texts of
    // changing colours. One canvas draws it all; the same steps drawn each by a canvas of its
    // own, which has made nothing before, paint the same.
    const PenStyle styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot};
    const int order[] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
    const size_t roundSteps = std::size(order);
    std::vector<std::function<void(Canvas &)>> steps;
    for (int round = 0; round < 2; ++round) {
        for (const int i : order) {
            const int y = 4 + static_cast<int>(steps.size()) * 5;
            steps.push_back([=](Canvas &canvas) {
                const Rgb colour{static_cast<uint8_t>(20 * i), static_cast<uint8_t>(200 - 15 * i), 90};
                canvas.SetPen(i == 9 ? Pen{std::nullopt} : SolidPen(colour, i % 3 == 2 ? 3 : 1, styles[i % 4]));
                canvas.SetBrush(Brush{colour, BrushStyle::Hollow});
                canvas.MoveTo({2, y});
                canvas.LineTo({150, y + 2});
                const DevicePoint curve[] = {{180, y - 4}, {200, y + 4}, {230, y}};
                canvas.MoveTo({160, y});
                canvas.PolyBezierTo(curve);
                if (i % 4 == 0) {
                    canvas.SetBrush(Brush{Green, BrushStyle::Solid});
                    canvas.Ellipse({240, y - 3, 250, y + 3});
                }
                canvas.SetTextColour(colour);
                canvas.TextOut({260, y - 4}, "H");
            });
        }
    }
    const auto paint = [&](bool canvasPerStep) {
        QImage image(300, 150, QImage::Format_RGB888);
        image.fill(Qt::white);
        std::optional<QPainterCanvas> canvas;
        for (size_t step = 0; step < steps.size(); ++step) {
            if (canvasPerStep || step == 0) {
                canvas.reset();
                canvas.emplace(&image, Antialiasing::Off);
                canvas->SetFont(TextFont());
                if (step >= roundSteps)
                    canvas->SetPatternScale(2);
            } else if (step == roundSteps) {
                canvas->SetPatternScale(2);
            }
            steps[step](*canvas);
        }
        canvas.reset();
        return image;
    };
    const QImage once = paint(false);
    const QImage each = paint(true);
    EXPECT_EQ(InkColours(once).size(), 11u) << "nine pens, the ellipses' green, the text of the pen of no colour";
    EXPECT_TRUE(once == each);
}

TEST(QPainterCanvasShapes, EllipseCoversItsBoxExceptTheRightAndBottomEdges)
{
    const DeviceRect boxes[] = {{10, 10, 30, 30}, {30, 30, 10, 10}, {4, 12, 36, 26}};
    for (const DeviceRect &box : boxes) {
        SCOPED_TRACE(std::to_string(box.left) + ',' + std::to_string(box.top) + ',' + std::to_string(box.right) + ',' +
                     std::to_string(box.bottom));
        const QImage image = Paint(40, 40, [&](Canvas &canvas) {
            canvas.SetPen(SolidPen(Black));
            canvas.SetBrush(Brush{Red, BrushStyle::Solid});
            canvas.Ellipse(box);
        });
        const InkBox ink = BoxOfInk(image);
        EXPECT_EQ(ink.left, std::min(box.left, box.right));
        EXPECT_EQ(ink.top, std::min(box.top, box.bottom));
        EXPECT_EQ(ink.right, std::max(box.left, box.right) - 1);
        EXPECT_EQ(ink.bottom, std::max(box.top, box.bottom) - 1);
        EXPECT_EQ(image.pixel((box.left + box.right) / 2, (box.top + box.bottom) / 2), ToQRgb(Red));
        EXPECT_EQ(InkColours(image), (std::set<QRgb>{ToQRgb(Black), ToQRgb(Red)}));
    }
}

TEST(QPainterCanvasShapes, BezierCurvePassesThroughItsEndPointsAndBends)
{
    DevicePoint end;
    const QImage image = Paint(50, 40, [&](Canvas &canvas) {
        canvas.SetPen(SolidPen(Black));
        canvas.MoveTo({5, 35});
        const DevicePoint curve[] = {{5, 5}, {45, 5}, {45, 35}};
        canvas.PolyBezierTo(curve);
        end = canvas.CurrentPosition();
    });
    EXPECT_EQ(end, (DevicePoint{45, 35}));
    auto inkNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Inked(image, x + dx, y + dy))
                    return true;
        return false;
    };
    // Unlike lines, curves draw both end points, so that no gap opens where a line meets one.
    EXPECT_TRUE(Inked(image, 5, 35)) << Picture(image);
    EXPECT_TRUE(Inked(image, 45, 35)) << Picture(image);
    // At t = 1/2 the curve is at (25, 12.5); the chord between the end points stays blank.
    EXPECT_TRUE(inkNear(25, 12)) << Picture(image);
    EXPECT_FALSE(inkNear(25, 34)) << Picture(image);
}

TEST(QPainterCanvasShapes, FillPathUsesTheEvenOddRuleAndNoOutline)
{
    struct Case {
        const char *name;
        std::function<void(Canvas &)> inner; // the second figure, inside the 10..50 square
        std::vector<QPoint> filled;
        std::vector<QPoint> blank;
    };
    auto outerSquare = [](Canvas &canvas) {
        canvas.MoveTo({10, 10});
        canvas.LineTo({50, 10});
        canvas.LineTo({50, 50});
        canvas.LineTo({10, 50});
    };
    const Case cases[] = {
        {"square hole, same winding",
         [](Canvas &canvas) {
             canvas.MoveTo({20, 20});
             canvas.LineTo({40, 20});
             canvas.LineTo({40, 40});
             canvas.LineTo({20, 40});
         },
         {{10, 10}, {49, 49}, {19, 30}, {40, 30}, {30, 40}},
         {{9, 10}, {50, 30}, {30, 50}, {20, 20}, {39, 39}, {30, 30}}},
        {"round hole of Bezier segments",
         [](Canvas &canvas) { canvas.Ellipse({20, 20, 40, 40}); },
         {{15, 15}, {21, 21}, {38, 21}},
         {{30, 30}, {25, 30}, {30, 35}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Paint(60, 60, [&](Canvas &canvas) {
            canvas.SetPen(SolidPen(Red));
            canvas.SetBrush(Brush{Blue, BrushStyle::Solid});
            canvas.BeginPath();
            outerSquare(canvas);
            c.inner(canvas);
            canvas.EndPath();
            canvas.FillPath();
        });
        for (const QPoint &p : c.filled)
            EXPECT_EQ(image.pixel(p), ToQRgb(Blue)) << p.x() << ',' << p.y();
        for (const QPoint &p : c.blank)
            EXPECT_EQ(image.pixel(p), White) << p.x() << ',' << p.y();
        EXPECT_EQ(InkColours(image), std::set<QRgb>{ToQRgb(Blue)}) << "no outline in the pen colour";
    }
}

TEST(QPainterCanvasBrushes, FillsCrossingEveryRowThousandsOfTimesAreThoseQtFillsWhole)
{
    // A boundary that zigzags across every row thousands of times is filled in strips of
    // columns (Qt's scan converter takes the square of a row's crossings): the pixels must be
    // those of Qt's own fill of the whole path, with a solid brush and a hatch brush anchored to
    // the device, on a clipped canvas too, on a band's canvas, and for a fill of two loops of
    // which the second makes a hole. A zigzag of fewer crossings goes to Qt whole.
    struct Case {
        const char *what;
        int teeth;
        BrushStyle style;
        std::optional<DeviceRect> clip;
        bool band;
        bool hole;
    };
    const Case cases[] = {
        {"solid", 1500, BrushStyle::Solid, std::nullopt, false, false},
        {"hatched", 1500, BrushStyle::DiagonalCross, std::nullopt, false, false},
        {"clipped", 1500, BrushStyle::Solid, DeviceRect{37, 51, 233, 480}, false, false},
        {"a band's rows", 1500, BrushStyle::Solid, std::nullopt, true, false},
        {"with a hole", 1500, BrushStyle::Solid, std::nullopt, false, true},
        {"few crossings", 200, BrushStyle::Solid, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Teeth between x = 3 and x = 297, running from row 5 to row 595 and back.
        const std::vector<DevicePoint> zigzag = [&] {
            std::vector<DevicePoint> points;
            for (int i = 0; i <= c.teeth; ++i)
                points.push_back({3 + i * 294 / c.teeth, i % 2 == 0 ? 5 : 595});
            return points;
        }();
        const std::vector<DevicePoint> hole{{60, 100}, {240, 100}, {240, 400}, {60, 400}};
        const auto draw = [&](QImage::Format format, bool viaCanvas) {
            QImage image(300, 600, format);
            image.fill(Qt::white);
            if (viaCanvas) {
                QPainterCanvas canvas(&image);
                canvas.SetBrush(Brush{Blue, c.style});
                if (c.clip)
                    canvas.SetClipRect(c.clip);
                if (c.band)
                    canvas.SetDrawnRows(40, 580);
                canvas.BeginPath();
                for (const std::vector<DevicePoint> *loop : {&zigzag, &hole}) {
                    if (loop == &hole && !c.hole)
                        continue;
                    canvas.MoveTo(loop->front());
                    for (size_t i = 1; i < loop->size(); ++i)
                        canvas.LineTo((*loop)[i]);
                    canvas.LineTo(loop->front());
                }
                canvas.EndPath();
                canvas.FillPath();
            } else {
                QPainterPath path;
                path.setFillRule(Qt::OddEvenFill);
                for (const std::vector<DevicePoint> *loop : {&zigzag, &hole}) {
                    if (loop == &hole && !c.hole)
                        continue;
                    QPolygonF polygon;
                    for (const DevicePoint &p : *loop)
                        polygon << QPointF(p.x, p.y);
                    path.addPolygon(polygon);
                    path.closeSubpath();
                }
                QPainter painter(&image);
                if (c.clip)
                    painter.setClipRect(QRect(c.clip->left, c.clip->top, c.clip->right - c.clip->left,
                                              c.clip->bottom - c.clip->top));
                QBrush brush(QColor(ToQRgb(Blue)), c.style == BrushStyle::Solid ? Qt::SolidPattern : Qt::DiagCrossPattern);
                painter.fillPath(path, brush);
            }
            return image.convertToFormat(QImage::Format_RGB888);
        };
        const QImage byCanvas = draw(QImage::Format_RGB32, true);
        const QImage byQt = draw(QImage::Format_RGB32, false);
        EXPECT_GT(InkedPixels(byQt).size(), 5000u);
        if (c.band)
            EXPECT_TRUE(byCanvas.copy(0, 40, 300, 540) == byQt.copy(0, 40, 300, 540));
        else
            EXPECT_TRUE(byCanvas == byQt);
    }
}

TEST(QPainterCanvasBrushes, HatchesAreEightPixelLinesInTheBrushColourAnchoredToTheDevice)
{
    // GDI's 8x8 hatch bitmaps repeat from the device origin: the horizontal line on row 3,
    // the vertical one on column 4, the forward diagonal through (0, 0) and the backward one
    // through (7, 0). The two shapes sit at offsets that differ modulo 8, so a pattern anchored
    // to each shape, or to any other origin, leaves its lines elsewhere.
    struct Case {
        BrushStyle style;
        std::function<bool(int x, int y)> onLine;
    };
    auto mod8 = [](int v) { return ((v % 8) + 8) % 8; };
    auto forward = [&](int x, int y) { return mod8(x - y) == 0; };  // "\", upper left to lower right
    auto backward = [&](int x, int y) { return mod8(x + y) == 7; }; // "/", lower left to upper right
    const Case cases[] = {
        {BrushStyle::Solid, [](int, int) { return true; }},
        {BrushStyle::Hollow, [](int, int) { return false; }},
        {BrushStyle::Horizontal, [&](int, int y) { return mod8(y) == 3; }},
        {BrushStyle::Vertical, [&](int x, int) { return mod8(x) == 4; }},
        {BrushStyle::ForwardDiagonal, forward},
        {BrushStyle::BackwardDiagonal, backward},
        {BrushStyle::DiagonalCross, [&](int x, int y) { return forward(x, y) || backward(x, y); }},
    };
    const QRect shapes[] = {QRect(QPoint(1, 3), QPoint(29, 28)), QRect(QPoint(34, 37), QPoint(61, 62))};
    for (const Case &c : cases) {
        SCOPED_TRACE("brush style " + std::to_string(static_cast<int>(c.style)));
        const QImage image = Paint(64, 64, [&](Canvas &canvas) {
            canvas.SetPen(Pen{std::nullopt});
            canvas.SetBrush(Brush{Blue, c.style});
            for (const QRect &r : shapes) {
                const DevicePoint corners[] = {{r.left(), r.top()}, {r.right() + 1, r.top()},
                                               {r.right() + 1, r.bottom() + 1}, {r.left(), r.bottom() + 1}};
                canvas.Polygon(corners);
            }
        });
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = shapes[0].contains(x, y) || shapes[1].contains(x, y);
                ASSERT_EQ(Inked(image, x, y), inside && c.onLine(x, y)) << "at " << x << ',' << y << '\n' << Picture(image);
            }
        for (QRgb colour : InkColours(image))
            EXPECT_EQ(colour, ToQRgb(Blue));
    }
}

TEST(QPainterCanvasBrushes, HatchKeepsItsSizeOnFinerDevices)
{
    const QImage image = Paint(64, 64, [](Canvas &canvas) {
        EXPECT_EQ(canvas.Dpi(), 192);
        canvas.SetPen(Pen{std::nullopt});
        canvas.SetBrush(Brush{Black, BrushStyle::Horizontal});
        const DevicePoint all[] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
        canvas.Polygon(all);
    }, Antialiasing::Off, 192);
    std::vector<int> inkedRows;
    for (int y = 0; y < image.height(); ++y)
        if (InkCount(image, QRect(0, y, image.width(), 1)) == image.width())
            inkedRows.push_back(y);
        else
            EXPECT_EQ(InkCount(image, QRect(0, y, image.width(), 1)), 0) << "row " << y;
    // At twice 96 dpi: lines two pixels thick, sixteen pixels apart.
    ASSERT_EQ(inkedRows.size(), 8u);
    for (size_t i = 2; i < inkedRows.size(); i += 2) {
        EXPECT_EQ(inkedRows[i] - inkedRows[i - 2], 16);
        EXPECT_EQ(inkedRows[i + 1] - inkedRows[i], 1);
    }
}

TEST(QPainterCanvasBrushes, PatternScaleStretchesDashesAndHatchesAlike)
{
    // Three times the picture's patterns, as a print at three times the picture's scale draws
    // them: dashes 54 on, 18 off; hatch lines 3 pixels thick, 24 apart.
    const QImage image = Paint(120, 80, [](Canvas &canvas) {
        static_cast<QPainterCanvas &>(canvas).SetPatternScale(3);
        canvas.SetPen(SolidPen(Black, 1, PenStyle::Dash));
        canvas.MoveTo({0, 1});
        canvas.LineTo({110, 1});
        canvas.SetPen(Pen{std::nullopt});
        canvas.SetBrush(Brush{Black, BrushStyle::Horizontal});
        const DevicePoint area[] = {{0, 8}, {120, 8}, {120, 80}, {0, 80}};
        canvas.Polygon(area);
    });
    for (int x = 0; x < 110; ++x)
        EXPECT_EQ(Inked(image, x, 1), x % 72 < 54) << "pixel " << x;
    std::vector<int> inkedRows;
    for (int y = 8; y < image.height(); ++y)
        if (InkCount(image, QRect(0, y, image.width(), 1)) == image.width())
            inkedRows.push_back(y);
    ASSERT_EQ(inkedRows.size(), 9u);
    for (size_t i = 3; i < inkedRows.size(); i += 3)
        EXPECT_EQ(inkedRows[i] - inkedRows[i - 3], 24);

    // Back to 0: the device's own patterns.
    const QImage plain = Paint(40, 4, [](Canvas &canvas) {
        auto &painter = static_cast<QPainterCanvas &>(canvas);
        painter.SetPatternScale(3);
        painter.SetPatternScale(0);
        canvas.SetPen(SolidPen(Black, 1, PenStyle::Dash));
        canvas.MoveTo({0, 1});
        canvas.LineTo({40, 1});
    });
    EXPECT_TRUE(Inked(plain, 17, 1));
    EXPECT_FALSE(Inked(plain, 18, 1));
}

// Text: a 24-pixel em, "HIH" having neither descenders nor side bearings worth speaking of.
FontDesc TextFont()
{
    FontDesc font;
    font.height = -24;
    font.face = "Liberation Sans";
    return font;
}

constexpr DevicePoint TextAt{100, 100};

QImage PaintText(const FontDesc &font, uint32_t align, std::string_view text = "HIH")
{
    return Paint(200, 200, [&](Canvas &canvas) {
        canvas.SetFont(font);
        canvas.SetTextAlign(align);
        canvas.SetTextColour(Blue);
        canvas.SetBackgroundMode(BackgroundMode::Transparent);
        canvas.TextOut(TextAt, text);
    });
}

TEST(QPainterCanvasText, AlignmentAndEscapementPlaceTheInkAroundTheReferencePoint)
{
    const int x = TextAt.x, y = TextAt.y;
    struct Case {
        const char *name;
        uint32_t align;
        int escapement;
        std::function<bool(const InkBox &)> placed;
    };
    const Case cases[] = {
        {"left baseline: above and right", TextAlignLeft | TextAlignBaseline, 0,
         [&](const InkBox &b) { return b.left >= x && b.bottom < y && b.top < y - 10 && b.Width() > b.Height(); }},
        {"right baseline: above and left", TextAlignRight | TextAlignBaseline, 0,
         [&](const InkBox &b) { return b.right < x && b.bottom < y && b.top < y - 10; }},
        {"centre baseline: either side", TextAlignCenter | TextAlignBaseline, 0,
         [&](const InkBox &b) { return std::abs(b.left + b.right - 2 * x) <= 3 && b.bottom < y; }},
        // Below the top by the gap between the ascent and the capitals.
        {"left top: below", TextAlignLeft | TextAlignTop, 0, [&](const InkBox &b) { return b.left >= x && b.top > y; }},
        // Above the bottom by the descent.
        {"left bottom: above the baseline", TextAlignLeft | TextAlignBottom, 0,
         [&](const InkBox &b) { return b.left >= x && b.bottom < y - 3; }},
        {"900: going up, left of x", TextAlignLeft | TextAlignBaseline, 900,
         [&](const InkBox &b) { return b.right < x && b.bottom <= y && b.top < y - 30 && b.Height() > b.Width(); }},
        {"900 right: ends at the point, below it", TextAlignRight | TextAlignBaseline, 900,
         [&](const InkBox &b) { return b.right < x && b.top >= y && b.Height() > b.Width(); }},
        {"2700: going down, right of x", TextAlignLeft | TextAlignBaseline, 2700,
         [&](const InkBox &b) { return b.left >= x && b.top >= y && b.Height() > b.Width(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FontDesc font = TextFont();
        font.escapement = c.escapement;
        const QImage image = PaintText(font, c.align);
        const InkBox box = BoxOfInk(image);
        ASSERT_FALSE(box.Empty());
        EXPECT_TRUE(c.placed(box)) << Describe(box);
        // Without antialiasing, glyphs have no grey edges, also when turned.
        EXPECT_EQ(InkColours(image), std::set<QRgb>{ToQRgb(Blue)});
    }
}

TEST(QPainterCanvasText, HeightsWidthsAndStylesFollowTheFontDescription)
{
    QImage scratch(4, 4, QImage::Format_RGB888);
    QPainterCanvas canvas(&scratch);
    auto extent = [&](int height, int width, std::string_view text) {
        FontDesc font = TextFont();
        font.height = height;
        font.width = width;
        canvas.SetFont(font);
        return canvas.TextExtent(text);
    };
    // A positive height is the cell, ascent and descent together.
    for (int cell : {12, 20, 33, 50}) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        EXPECT_NEAR(extent(cell, 0, "Hg").height, cell, 1);
    }
    // A negative one is the em, which the cell exceeds by the face's line gap (about 12%).
    EXPECT_GT(extent(-40, 0, "Hg").height, 42);
    EXPECT_LT(extent(-40, 0, "Hg").height, 50);
    EXPECT_EQ(extent(0, 0, "Hg"), extent(-12, 0, "Hg")) << "height 0 is a 12-pixel em";

    // A width is the average character width: doubling it doubles the advance of any text,
    // both when measured and when drawn.
    const DeviceSize narrow = extent(-24, 8, "Stretched text");
    const DeviceSize wide = extent(-24, 16, "Stretched text");
    EXPECT_NEAR(static_cast<double>(wide.width) / narrow.width, 2.0, 0.05);
    EXPECT_EQ(wide.height, narrow.height);
    FontDesc narrowFont = TextFont(), wideFont = TextFont();
    narrowFont.width = 8;
    wideFont.width = 16;
    const InkBox narrowInk = BoxOfInk(PaintText(narrowFont, TextAlignLeft | TextAlignBaseline));
    const InkBox wideInk = BoxOfInk(PaintText(wideFont, TextAlignLeft | TextAlignBaseline));
    EXPECT_NEAR(static_cast<double>(wideInk.Width()) / narrowInk.Width(), 2.0, 0.2);
    EXPECT_EQ(wideInk.Height(), narrowInk.Height());

    // Styles, against the plain text drawn on the baseline at y = 100.
    const QImage plain = PaintText(TextFont(), TextAlignLeft | TextAlignBaseline);
    const int plainInk = InkCount(plain, plain.rect());
    const InkBox plainBox = BoxOfInk(plain);
    struct Case {
        const char *name;
        std::function<void(FontDesc &)> change;
        std::function<bool(const QImage &)> shows;
    };
    const Case cases[] = {
        {"bold has heavier strokes", [](FontDesc &f) { f.weight = 700; },
         [&](const QImage &image) { return InkCount(image, image.rect()) > plainInk * 5 / 4; }},
        {"italic leans right", [](FontDesc &f) { f.italic = true; },
         [&](const QImage &image) { return BoxOfInk(image).right > plainBox.right; }},
        {"underline goes below the baseline", [](FontDesc &f) { f.underline = true; },
         [&](const QImage &image) { return BoxOfInk(image).bottom >= TextAt.y && plainBox.bottom < TextAt.y; }},
        {"strike-out crosses the capitals", [](FontDesc &f) { f.strikeOut = true; },
         [&](const QImage &image) {
             return InkCount(image, image.rect()) > plainInk && BoxOfInk(image).bottom == plainBox.bottom;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FontDesc font = TextFont();
        c.change(font);
        const QImage image = PaintText(font, TextAlignLeft | TextAlignBaseline);
        EXPECT_TRUE(c.shows(image)) << Describe(BoxOfInk(image)) << " against plain " << Describe(plainBox);
    }
}

TEST(QPainterCanvasText, SimpleTextsDrawGlyphByGlyphWhereQtWouldPutThem)
{
    // A text of Latin and common characters that the face holds is drawn one glyph for each
    // character, as GDI does; any other text is shaped by Qt. A zero-width space at the end
    // sends a text the second way without moving or adding ink, so each text is drawn both ways
    // and must come out the same, pixel for pixel: with the start cut to Qt's fixed point on
    // both sides of the device origin, with subpixel glyph variants, turned, stretched,
    // mirrored, and in large sizes that Qt fills as outlines. Ligatures are the difference
    // (GDI draws none), so no text here has one.
    const QStringList families = QFontDatabase::families();
    std::vector<std::string> faces;
    for (const char *face : {"Liberation Sans", "DejaVu Sans", "DejaVu Serif"})
        if (families.contains(QString::fromLatin1(face)))
            faces.push_back(face);
    if (faces.empty())
        GTEST_SKIP() << "none of Liberation Sans, DejaVu Sans and DejaVu Serif is installed";
    struct Case {
        int height;
        int width;
        int escapement;
        bool mirrored;
        uint32_t align;
    };
    const Case cases[] = {
        {-24, 0, 0, false, TextAlignLeft | TextAlignBaseline},
        {-11, 0, 0, false, TextAlignCenter | TextAlignTop},
        {-5, 0, 0, false, TextAlignRight | TextAlignBottom},
        {-17, 0, 0, false, TextAlignRight | TextAlignBaseline}, // starts left of the device
        {30, 0, 300, false, TextAlignCenter | TextAlignBaseline},
        {-13, 9, 0, false, TextAlignCenter | TextAlignBaseline},
        {-20, 0, 900, false, TextAlignLeft | TextAlignTop},
        {-14, 0, 0, true, TextAlignCenter | TextAlignBaseline},
        // Beyond Qt's glyph cache.
        {-90, 0, 0, false, TextAlignCenter | TextAlignBaseline},
        {-70, 0, 300, false, TextAlignCenter | TextAlignBaseline},
        {120, 40, 0, false, TextAlignLeft | TextAlignBaseline},
    };
    const char *texts[] = {"Hello World 123", "WAVE Ty 3.14159 mm", "\xC3\x98" "25 \xC2\xB1" "0.1 45\xC2\xB0",
                           "x\xC2\xB2+y\xC2\xB3 \xC2\xBD \xE2\x82\xAC"};
    const std::string zeroWidthSpace = "\xE2\x80\x8B";
    for (const std::string &face : faces)
        for (const Case &c : cases)
            for (const char *text : texts)
                for (Antialiasing antialiasing : {Antialiasing::Off, Antialiasing::On}) {
                    SCOPED_TRACE(face + " height " + std::to_string(c.height) + " width " + std::to_string(c.width) +
                                 " escapement " + std::to_string(c.escapement) + (c.mirrored ? " mirrored " : " ") +
                                 text + (antialiasing == Antialiasing::On ? " smooth" : ""));
                    FontDesc font;
                    font.face = face;
                    font.height = c.height;
                    font.width = c.width;
                    font.escapement = c.escapement;
                    font.mirrored = c.mirrored;
                    std::optional<DeviceSize> extents[2];
                    const auto paint = [&](const std::string &shown, std::optional<DeviceSize> &extent) {
                        return Paint(
                            200, 200,
                            [&](Canvas &canvas) {
                                canvas.SetFont(font);
                                canvas.SetTextAlign(c.align);
                                canvas.SetTextColour(Blue);
                                canvas.TextOut(TextAt, shown);
                                extent = canvas.TextExtent(shown);
                            },
                            antialiasing);
                    };
                    const QImage plain = paint(text, extents[0]);
                    const QImage shaped = paint(text + zeroWidthSpace, extents[1]);
                    ASSERT_FALSE(BoxOfInk(plain).Empty());
                    EXPECT_TRUE(plain == shaped) << InkCount(plain, plain.rect()) << " inked pixels against "
                                                 << InkCount(shaped, shaped.rect());
                    EXPECT_EQ(extents[0], extents[1]);
                }
    // Where the face has the ligature (and shaping would draw "fi" one glyph, narrower than its
    // letters), each letter keeps its glyph and its advance.
    if (std::find(faces.begin(), faces.end(), "DejaVu Sans") != faces.end()) {
        QImage scratch(4, 4, QImage::Format_RGB888);
        QPainterCanvas canvas(&scratch);
        FontDesc font;
        font.face = "DejaVu Sans";
        font.height = -40;
        canvas.SetFont(font);
        const auto width = [&](std::string_view unit) {
            std::string text;
            for (int i = 0; i < 10; ++i)
                text += unit;
            return canvas.TextExtent(text).width;
        };
        EXPECT_NEAR(width("fi"), width("f") + width("i"), 1);
    }
}

TEST(QPainterCanvasText, OnlyFamiliesInstalledUnderThatNameAreAvailable)
{
    QImage scratch(4, 4, QImage::Format_RGB888);
    QPainterCanvas canvas(&scratch);
    const QStringList families = QFontDatabase::families();
    const bool liberation = families.contains(QStringLiteral("Liberation Sans"));
    const bool arial = std::any_of(families.begin(), families.end(), [](const QString &family) {
        return family.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0;
    });
    struct Case {
        const char *face;
        bool available;
        bool applies;
    };
    const Case cases[] = {
        {"Liberation Sans", true, liberation},
        {"liberation SANS", true, liberation},
        {"Liberation", false, liberation}, // a prefix of a family is not the family
        {"romans", false, true},
        {"txt", false, true},
        {"", false, true},
        {"Arial", false, !arial}, // drawn with a substitute, but not installed
    };
    for (const Case &c : cases) {
        if (!c.applies)
            continue;
        EXPECT_EQ(canvas.IsFontAvailable(c.face), c.available) << '"' << c.face << '"';
    }
}

TEST(QPainterCanvasBitmaps, StretchBitmapScalesWithHardEdgesAndMirrorsOnNegativeExtents)
{
    // Rows of 2 pixels padded to 8 bytes, so that the stride counts.
    const std::array<uint8_t, 16> pixels = {255, 0, 0, 0, 160, 0, 0xAA, 0xAA,
                                            0, 0, 255, 0, 0, 0, 0xAA, 0xAA};
    const RgbImageView view{2, 2, 8, pixels.data()};
    struct Case {
        const char *name;
        DeviceRect target;
        std::array<Rgb, 4> quadrants; // top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {"upright", {5, 5, 25, 25}, {Red, Green, Blue, Black}},
        {"mirrored left to right", {25, 5, 5, 25}, {Green, Red, Black, Blue}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Paint(30, 30, [&](Canvas &canvas) { canvas.StretchBitmap(view, c.target); });
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QRgb expected = White;
                if (x >= 5 && x < 25 && y >= 5 && y < 25)
                    expected = ToQRgb(c.quadrants[(y >= 15 ? 2 : 0) + (x >= 15 ? 1 : 0)]);
                ASSERT_EQ(image.pixel(x, y), expected) << "at " << x << ',' << y;
            }
    }
}

TEST(QPainterCanvasClip, ClipRectLimitsDrawingUntilClearedButNotTheBackground)
{
    const QImage image = Paint(30, 30, [](Canvas &canvas) {
        canvas.SetClipRect(DeviceRect{10, 10, 20, 20});
        canvas.FillBackground(Rgb{200, 200, 200});
        canvas.SetPen(Pen{std::nullopt});
        canvas.SetBrush(Brush{Blue, BrushStyle::Solid});
        const DevicePoint all[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
        canvas.Polygon(all);
        canvas.SetClipRect(std::nullopt);
        canvas.SetBrush(Brush{Red, BrushStyle::Solid});
        const DevicePoint corner[] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
        canvas.Polygon(corner);
    });
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            QRgb expected = qRgb(200, 200, 200);
            if (x >= 10 && x < 20 && y >= 10 && y < 20)
                expected = ToQRgb(Blue);
            else if (x < 5 && y < 5)
                expected = ToQRgb(Red);
            ASSERT_EQ(image.pixel(x, y), expected) << "at " << x << ',' << y;
        }
}

TEST(QPainterCanvasSmoothing, GreyEdgesAppearOnlyWhenAntialiasingIsOn)
{
    for (Antialiasing antialiasing : {Antialiasing::Off, Antialiasing::On}) {
        const bool on = antialiasing == Antialiasing::On;
        SCOPED_TRACE(on ? "on" : "off");
        const QImage image = Paint(100, 100, [](Canvas &canvas) {
            canvas.SetPen(SolidPen(Black));
            canvas.MoveTo({5, 5});
            canvas.LineTo({95, 40});
            canvas.SetFont(TextFont());
            canvas.SetTextAlign(TextAlignLeft | TextAlignBaseline);
            canvas.SetTextColour(Black);
            canvas.TextOut({10, 85}, "Smooth");
        }, antialiasing);
        auto greys = [&](const QRect &region) {
            int count = 0;
            for (int y = region.top(); y <= region.bottom(); ++y)
                for (int x = region.left(); x <= region.right(); ++x)
                    count += image.pixel(x, y) != White && image.pixel(x, y) != ToQRgb(Black) ? 1 : 0;
            return count;
        };
        EXPECT_EQ(greys(QRect(0, 0, 100, 50)) > 0, on) << "line";
        EXPECT_EQ(greys(QRect(0, 50, 100, 50)) > 0, on) << "text";
    }
}

} // namespace
} // namespace corvane
