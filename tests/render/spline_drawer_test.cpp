/*
 * Checks how SplinePoints turns a spline into points and how DrawSplines draws a block's spline
 * once per insert. Control-point splines are evaluated as rational B-splines, and fit-point
 * splines as Catmull-Rom curves through their points. Each SplinePath holds the points and a stop
 * flag; the flag marks input that falls back to the control polygon. The drawer test loads DXF
 * text, draws through a recording canvas and reads back the MoveTo and LineTo calls.
 */
#include "render/recording_canvas.h"
#include "render/spline_drawer.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// A clamped cubic with eight knots and four control points, where each control point's third value
// is its weight. Evaluated at t = 1/2, the cubic weights 1/8, 3/8, 3/8, 1/8 give x = (3 + 9 + 4) /
// 8 = 2 and y = (6 + 6) / 8 = 1.5.
Spline ClampedCubic(double secondWeight = 1)
{
    Spline s;
    s.degree = 3;
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s.controlPoints = {{0, 0, 1}, {1, 2, secondWeight}, {3, 2, 1}, {4, 0, 1}};
    return s;
}

TEST(SplinePoints, RationalBSplineByDeBoor)
{
    struct Case {
        const char *what;
        Spline spline;
        int segments;
        size_t count;
        size_t probe;
        double x, y;
    };
    // With weight 2 on the second point, the weights become 1/8, 6/8, 3/8, 1/8, which sum to 11/8.
    // That gives x = (6 + 9 + 4) / 11 = 19/11 and y = (12 + 6) / 11 = 18/11. Counts are eight
    // knots times the segments plus one, so index 16 of 33 and index 4 of 9 both sit at t = 1/2.
    const Case cases[] = {
        {"clamped cubic: 4 points a knot, then the last control point", ClampedCubic(), 4, 33, 16, 2, 1.5},
        {"weight 2 pulls the curve toward the second control point", ClampedCubic(2), 4, 33, 16, 19.0 / 11, 18.0 / 11},
        {"one point a knot", ClampedCubic(), 1, 9, 4, 2, 1.5},
        {"starts on the first control point", ClampedCubic(), 4, 33, 0, 0, 0},
        {"ends on the last", ClampedCubic(), 4, 33, 32, 4, 0},
    };
    for (const Case &c : cases) {
        const SplinePath path = SplinePoints(c.spline, c.segments);
        ASSERT_EQ(path.points.size(), c.count) << c.what;
        EXPECT_NEAR(path.points[c.probe].first, c.x, 1e-9) << c.what;
        EXPECT_NEAR(path.points[c.probe].second, c.y, 1e-9) << c.what;
        EXPECT_FALSE(path.stop) << c.what;
    }

    // A knot vector that does not start at 0 gives the same curve as the same vector shifted.
    Spline shifted = ClampedCubic();
    // Every knot is moved down by 5, so the knots span [-5, -4] instead of [0, 1].
    shifted.knots = {-5, -5, -5, -5, -4, -4, -4, -4};
    const SplinePath moved = SplinePoints(shifted, 4);
    ASSERT_EQ(moved.points.size(), 33u);
    EXPECT_NEAR(moved.points[16].first, 2, 1e-9);
    EXPECT_NEAR(moved.points[16].second, 1.5, 1e-9);

    // Knots that reach past the control points give the control polygon and stop.
    Spline short_ = ClampedCubic();
    // Three control points leave the eight knots longer than the three plus degree plus one that a
    // cubic needs.
    short_.controlPoints.pop_back();
    const SplinePath polygon = SplinePoints(short_, 4);
    EXPECT_TRUE(polygon.stop);
    EXPECT_EQ(polygon.points.back(), (std::pair<double, double>{3, 2}));

    // A weight of 0 where the curve is evaluated leaves that point out instead of dividing by 0.
    Spline zero;
    zero.degree = 1;
    zero.knots = {0, 0, 1, 1};
    // Both weights are 0, so a rational division at any point would divide by zero.
    zero.controlPoints = {{0, 0, 0}, {1, 1, 0}};
    for (const auto &[x, y] : SplinePoints(zero, 4).points) {
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_TRUE(std::isfinite(y));
    }
}

TEST(SplinePoints, CatmullRomThroughFitPoints)
{
    Spline s;
    // Four fit points and no control points select the Catmull-Rom path.
    s.fitPoints = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {3, 1, 1}};
    const SplinePath path = SplinePoints(s, 4);
    ASSERT_EQ(path.points.size(), 13u) << "the first, then three spans of four";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(path.points[i * 4].first, s.fitPoints[i].x, 1e-12) << i;
        EXPECT_NEAR(path.points[i * 4].second, s.fitPoints[i].y, 1e-12) << i;
    }
    // With three points the curve has no span with a point on each side, and the result is empty.
    s.fitPoints.pop_back();
    EXPECT_TRUE(SplinePoints(s, 4).points.empty()) << "three fit points draw nothing";
}

TEST(SplineDrawer, InstancesThroughRotatedScaledInserts)
{
    // The block's spline is the same clamped cubic as ClampedCubic, written as DXF groups. Group
    // 71 is the degree, group 72 the knot count and group 73 the control-point count.
    const std::string text = test::DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "S"},
                                            {"0", "SPLINE"}, {"71", "3"}, {"72", "8"},
                                            {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0"},
                                            {"40", "1"}, {"40", "1"}, {"40", "1"}, {"40", "1"}, {"73", "4"},
                                            {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "2"}, {"10", "3"}, {"20", "2"},
                                            {"10", "4"}, {"20", "0"},
                                            {"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                             test::EntitiesSection({{"0", "INSERT"}, {"2", "S"}, {"10", "100"}, {"20", "100"},
                                                    {"41", "2"}, {"50", "90"},
                                                    {"0", "INSERT"}, {"2", "S"}, {"10", "0"}, {"20", "0"}});
    auto loaded = test::Load(text);
    ASSERT_TRUE(loaded.report.Ok());
    RenderOptions settings;
    // One segment per knot gives nine points per instance, so index 2 of the first instance is t =
    // 1/4.
    settings.splineSegment = 1;
    ViewTransform view;
    // Pixel rows count down from y = 200, so the spline point (4, 0), placed at (100, 108), is
    // drawn at row 92.
    view.viewTop = 200;
    RecordingCanvas canvas;
    DrawContext ctx{*loaded.db, settings, view, canvas};
    DrawSplines(ctx);
    std::vector<std::string> moves;
    std::vector<std::string> firstInstance;
    // The calls from the first MoveTo up to, but not including, the second are collected as the
    // first instance.
    for (const std::string &call : canvas.DrawingCalls()) {
        if (call.starts_with("MoveTo"))
            moves.push_back(call);
        if (moves.size() == 1)
            firstInstance.push_back(call);
    }
    // Two separate paths; every point (x, y) of the first lands at (100 - y, 100 + 2x).
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], "MoveTo(100,100)");
    EXPECT_EQ(firstInstance.back(), "LineTo(100,92)") << "the last control point (4, 0) at (100, 108)";
    EXPECT_EQ(firstInstance[2], "LineTo(99,98)") << "the point at t = 1/4, (0.90625, 1.125), at (98.875, 101.8125)";
}

} // namespace
} // namespace corvane
