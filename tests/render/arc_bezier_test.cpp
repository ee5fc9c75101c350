#include "render/arc_bezier.h"

#include "render/drawer_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

// The quarter handle as stored: 0.5522847498303 held in single precision.
constexpr double QuarterHandle = 0.5522847771644592;

std::vector<ArcPoint> PointsOf(const BezierPointList &list)
{
    return {list.points.begin(), list.points.begin() + list.Count()};
}

// The point at `degrees` on the circle (uc, vc, r) of the arc frame (v downwards).
ArcPoint OnCircle(double degrees, double r = 1, double uc = 0, double vc = 0)
{
    const double a = degrees * std::numbers::pi / 180;
    return {uc + r * std::cos(a), vc - r * std::sin(a)};
}

void ExpectNear(const std::vector<ArcPoint> &actual, const std::vector<ArcPoint> &expected, double tolerance,
                const std::string &what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].u, expected[i].u, tolerance) << what << ", point " << i;
        EXPECT_NEAR(actual[i].v, expected[i].v, tolerance) << what << ", point " << i;
    }
}

TEST(ArcBezier, QuarterOfTheUnitCircleHasTheExactHandleInSinglePrecision)
{
    const BezierPointList list = BuildArcBezier(ArcForm::Radius, 0, 0, 1, 0, 90);
    ASSERT_EQ(list.lastIndex, 2);
    // The curve starts at the current position (1, 0); the list holds P1, P2 and P3 only.
    EXPECT_EQ(list.points[0].u, 1.0);
    EXPECT_EQ(list.points[0].v, -QuarterHandle);
    EXPECT_EQ(list.points[1].u, QuarterHandle);
    EXPECT_EQ(list.points[1].v, -1.0);
    EXPECT_EQ(list.points[2].v, -1.0);
    // cos 90 degrees with pi to ten decimals is about -5.1e-12, not 0: the ten-decimal pi is used.
    EXPECT_LT(list.points[2].u, -4e-12);
    EXPECT_GT(list.points[2].u, -6e-12);
}

TEST(ArcBezier, HandleLengthsOfShorterPieces)
{
    struct Case {
        double degrees;
        double handle; // h / r
    };
    for (const Case c : {Case{90, 0.5522847498303}, Case{60, 0.35726588533}, Case{45, 0.26518369},
                         Case{30, 0.17553680867}}) {
        const BezierPointList list = BuildArcBezier(ArcForm::Radius, 0, 0, 1, 0, c.degrees);
        ASSERT_EQ(list.lastIndex, 2) << c.degrees;
        const ArcPoint p1 = list.points[0], p2 = list.points[1], p3 = list.points[2];
        // The first handle leaves (1, 0) straight up the screen, the second reaches P3 along the
        // tangent there; both have the same length.
        EXPECT_NEAR(p1.u, 1, 1e-7) << c.degrees;
        EXPECT_NEAR(-p1.v, c.handle, 1e-7) << c.degrees;
        EXPECT_NEAR(std::hypot(p2.u - p3.u, p2.v - p3.v), c.handle, 1e-7) << c.degrees;
        EXPECT_NEAR(p3.u, OnCircle(c.degrees).u, 1e-7) << c.degrees;
        EXPECT_NEAR(p3.v, OnCircle(c.degrees).v, 1e-7) << c.degrees;
    }
}

TEST(ArcBezier, RadiusFormPiecesAndTheirEnds)
{
    struct Case {
        const char *what;
        double start, end;
        std::vector<double> pieceEnds; // degrees at which the pieces end, in order
    };
    const double fileQuarter = RadiansToDegrees(1.5707963268); // 90 as an ARC stores it
    const Case cases[] = {
        {"a quarter", 0, 90, {90}},
        {"a quarter read from a file, a hair over 90", 0, fileQuarter, {fileQuarter}},
        {"a half", 0, 180, {90, 180}},
        {"equal angles: a full circle", 30, 30, {120, 210, 300, 390}},
        {"350 to 10: the end becomes 370", 350, 10, {370}},
        {"just short of a full turn", 0, 359, {90, 180, 270, 359}},
        {"more than a turn: the full turn once", 0, 450, {90, 180, 270, 360}},
        {"negative angles", -90, 0, {0}},
    };
    for (const Case &c : cases) {
        const BezierPointList list = BuildArcBezier(ArcForm::Radius, 10, 20, 5, c.start, c.end);
        ASSERT_EQ(list.Count(), static_cast<int>(3 * c.pieceEnds.size())) << c.what;
        for (size_t i = 0; i < c.pieceEnds.size(); ++i) {
            const ArcPoint end = OnCircle(c.pieceEnds[i], 5, 10, 20);
            EXPECT_NEAR(list.points[3 * i + 2].u, end.u, 1e-5) << c.what << ", piece " << i;
            EXPECT_NEAR(list.points[3 * i + 2].v, end.v, 1e-5) << c.what << ", piece " << i;
        }
    }
}

TEST(ArcBezier, BulgesOfBothSignsOnTheSameChord)
{
    // The chord from (0, 0) to (2, 0): centre (1, 0), radius 1. A positive bulge runs
    // counter-clockwise, below the chord on the screen (larger v); a negative one clockwise, above
    // it. Either way the control points run from the first point to the second.
    const double h = QuarterHandle;
    const std::vector<ArcPoint> below = {{0, h}, {1 - h, 1}, {1, 1}, {1 + h, 1}, {2, h}, {2, 0}};
    const std::vector<ArcPoint> above = {{0, -h}, {1 - h, -1}, {1, -1}, {1 + h, -1}, {2, -h}, {2, 0}};
    ExpectNear(PointsOf(BuildArcBezier(ArcForm::Bulge, 0, 0, 2, 0, 1)), below, 1e-6, "bulge 1");
    ExpectNear(PointsOf(BuildArcBezier(ArcForm::Bulge, 0, 0, 2, 0, -1)), above, 1e-6, "bulge -1");

    // Bulge 0.5 on the same chord: the centre lies 0.75 above it, at (1, -0.75), radius 1.25;
    // the arc of 4 atan 0.5 = 106.26 degrees runs from 216.87 to 323.13 degrees, a quarter piece
    // ending at 306.87 degrees, (1.75, 0.25), and a short one ending at the second point.
    const BezierPointList small = BuildArcBezier(ArcForm::Bulge, 0, 0, 2, 0, 0.5);
    ExpectNear({small.points[2], small.points[5]}, {{1.75, 0.25}, {2, 0}}, 1e-6, "bulge 0.5");
    EXPECT_EQ(small.Count(), 6);
}

TEST(ArcBezier, CoincidentEndsMakeACircleOfOneDevicePoint)
{
    const BezierPointList list = BuildArcBezier(ArcForm::Bulge, 3, 4, 3, 4, 0.5);
    ASSERT_EQ(list.lastIndex, 11);
    for (const ArcPoint &p : PointsOf(list)) {
        EXPECT_NEAR(p.u, 3, 2e-5);
        EXPECT_NEAR(p.v, 4, 2e-5);
    }
    DevicePointBuffer buffer;
    const ViewTransform view = test::ScaledView(0, 0, 10);
    for (const DevicePoint &p : MapBezierPoints(view, list, 0, 0, 1, 1, buffer))
        EXPECT_EQ(p, (DevicePoint{30, 40}));
}

TEST(ArcBezier, MappingThroughTheViewAndThroughAnInsert)
{
    // A quarter of the circle about (10, 20) of radius 5 in the view-relative frame.
    const BezierPointList list = BuildArcBezier(ArcForm::Radius, 10, 20, 5, 0, 90);
    ViewTransform view = test::ScaledView(0, 0, 2);
    view.viewScaleY = 3;
    view.deviceOffsetX = 100;
    view.deviceOffsetY = 50;
    DevicePointBuffer buffer;
    using Points = std::vector<DevicePoint>;
    auto mapped = [](std::span<const DevicePoint> points) { return Points(points.begin(), points.end()); };
    // (15, 17.24), (12.76, 15), (10, 15) times (2, 3) plus (100, 50).
    EXPECT_EQ(mapped(MapBezierPoints(view, list, 0, 0, 1, 1, buffer)), (Points{{130, 102}, {126, 95}, {120, 95}}));
    // Factors first, then offsets: P3 goes to ((10 * 2 + 1) * 2 + 100, (15 * 0.5 - 1) * 3 + 50 = 69.5).
    EXPECT_EQ(mapped(MapBezierPoints(view, list, 1, -1, 2, 0.5, buffer)).back(), (DevicePoint{142, 70}));

    // The unit quarter in block coordinates, scaled by 2 and turned 90 degrees counter-clockwise
    // in the drawing, placed at (10, 20) of the downward frame: its end, block (0, 1), lands two
    // units to the left of the insertion point.
    const BezierPointList block = BuildArcBezier(ArcForm::Radius, 0, 0, 1, 0, 90);
    const ViewTransform tenfold = test::ScaledView(0, 0, 10);
    TurnMemo turns;
    EXPECT_EQ(mapped(MapBezierPointsThroughInsert(tenfold, block, 10, 20, 2, 2, std::numbers::pi / 2, buffer, turns)),
              (Points{{89, 180}, {80, 189}, {80, 200}}));
    // Unequal scales stretch the arc frame's axes before the turn.
    EXPECT_EQ(mapped(MapBezierPointsThroughInsert(tenfold, block, 10, 20, 2, 1, 0, buffer, turns)),
              (Points{{120, 194}, {111, 190}, {100, 190}}));
}

TEST(ArcBezier, EllipseMappingWithAPlainInsertMatchesTheDirectOne)
{
    // An ellipse of major radius 7, ratio 0.4, turned 30 degrees about (3, 2): mapped onto the
    // ellipse and through an insert that neither moves, scales nor turns, it lands where the
    // direct mapping of a model ellipse puts it.
    const BezierPointList circle = BuildArcBezier(ArcForm::Radius, 0, 0, 7, 10, 300);
    const ViewTransform view = test::ScaledView(-10, 10, 13);
    const double theta = std::numbers::pi / 6;
    DevicePointBuffer a, b;
    TurnMemo turns;
    const auto direct =
        MapBezierPointsThroughInsert(view, circle, 3 - view.viewLeft, view.viewTop - 2, 1, 0.4, theta, a, turns);
    const auto throughInsert = MapEllipsePointsThroughInsert(view, circle, 3, 2, 1, -0.4, theta, -view.viewLeft,
                                                             view.viewTop, 1, -1, 0, b, turns);
    ASSERT_EQ(direct.size(), 12u);
    EXPECT_TRUE(std::equal(direct.begin(), direct.end(), throughInsert.begin(), throughInsert.end()));
}

} // namespace
} // namespace corvane
