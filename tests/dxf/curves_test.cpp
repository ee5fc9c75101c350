/*
 * Checks the parsers for arcs, circles, points and ellipses and for the face entities SOLID, TRACE
 * and 3DFACE. It covers how they convert angles, how a downward extrusion mirrors them, which
 * entities are stored or dropped, and how each widens drawingExtents. Each case loads a small
 * ENTITIES section through test::Load and reads the resulting DrawingDatabase.
 */
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::DxfText;
using test::EntitiesSection;
using test::Load;

constexpr double Tolerance = 1e-9;

// Angles are read in degrees and stored in radians with the end above the start: 350 to 10 becomes
// 350 to 370 degrees, and 350 to 340 becomes 350 to 700.
TEST(ArcParser, AnglesMirroringAndBoxes)
{
    struct Case {
        const char *what;
        std::initializer_list<test::Pair> arc;
        double centreX, start, end;
        Box box;
    };
    const double pi = std::acos(-1.0);
    // The first arc crosses 0 degrees, so maxX reaches 1, while minX is cos 350 degrees and Y
    // spans minus to plus sin 10 degrees.
    const Case cases[] = {
        {"350 to 10 degrees crosses zero",
         {{"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "350"}, {"51", "10"}},
         0, 350 * pi / 180, 370 * pi / 180,
         Box{std::cos(350 * pi / 180), -std::sin(10 * pi / 180), 1, std::sin(10 * pi / 180)}},
        {"350 to 340 degrees: almost a full circle, the bottom through 7 pi / 2",
         {{"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "350"}, {"51", "340"}},
         0, 350 * pi / 180, 700 * pi / 180, Box{-1, -1, 1, 1}},
        {"extrusion (0, 0, -1) mirrors about the Y axis",
         {{"0", "ARC"}, {"10", "5"}, {"20", "0"}, {"40", "1"}, {"50", "0"}, {"51", "90"}, {"230", "-1"}},
         -5, pi / 2, pi, Box{-6, 0, -5, 1}},
        {"an extrusion is a direction: (0, 0, -0.5) is (0, 0, -1)",
         {{"0", "ARC"}, {"10", "5"}, {"20", "0"}, {"40", "1"}, {"50", "0"}, {"51", "90"}, {"230", "-0.5"}},
         -5, pi / 2, pi, Box{-6, 0, -5, 1}},
    };
    for (const Case &c : cases) {
        auto loaded = Load(EntitiesSection(c.arc));
        ASSERT_EQ(loaded.db->arcs.Size(), 1u) << c.what;
        const Arc1 &arc = loaded.db->arcs[0];
        // Mirroring sends x to -x, so the centre (5, 0) goes to (-5, 0) and the arc from 0 to 90
        // degrees becomes 90 to 180, covering x from -6 to -5 and y from 0 to 1.
        EXPECT_NEAR(arc.centreX, c.centreX, Tolerance) << c.what;
        EXPECT_NEAR(arc.startAngle, c.start, 1e-9) << c.what;
        EXPECT_NEAR(arc.endAngle, c.end, 1e-9) << c.what;
        const Box &box = loaded.db->drawingExtents;
        EXPECT_NEAR(box.minX, c.box.minX, 1e-9) << c.what;
        EXPECT_NEAR(box.minY, c.box.minY, 1e-9) << c.what;
        EXPECT_NEAR(box.maxX, c.box.maxX, 1e-9) << c.what;
        EXPECT_NEAR(box.maxY, c.box.maxY, 1e-9) << c.what;
    }
}

// An invisible circle and a point on the layer written defPoints are not stored but still widen
// the extents; an invisible ellipse is neither stored nor counted in the extents.
TEST(CurveParsers, VisibilityDefpointsAndBoxes)
{
    struct Case {
        const char *what;
        std::initializer_list<test::Pair> entity;
        size_t circles, points, ellipses;
        bool widensExtents;
    };
    const Case cases[] = {
        {"invisible circle widens the extents", {{"0", "CIRCLE"}, {"60", "1"}, {"10", "1"}, {"20", "1"}, {"40", "1"}}, 0, 0, 0, true},
        {"point on defpoints", {{"0", "POINT"}, {"8", "defPoints"}, {"10", "3"}, {"20", "4"}}, 0, 0, 0, true},
        {"point elsewhere", {{"0", "POINT"}, {"8", "A"}, {"10", "3"}, {"20", "4"}}, 0, 1, 0, true},
        {"invisible ellipse leaves no trace",
         {{"0", "ELLIPSE"}, {"60", "1"}, {"10", "0"}, {"20", "0"}, {"11", "5"}, {"21", "0"}, {"40", "0.5"}}, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        auto loaded = Load(EntitiesSection(c.entity));
        EXPECT_EQ(loaded.db->circles.Size(), c.circles) << c.what;
        EXPECT_EQ(loaded.db->points.Size(), c.points) << c.what;
        EXPECT_EQ(loaded.db->ellipses.Size(), c.ellipses) << c.what;
        EXPECT_EQ(loaded.db->drawingExtents.IsComplete(), c.widensExtents) << c.what;
    }

    // The box of an ellipse covers the part that is drawn: the whole of a full one, only the arc
    // of a partial one, and the true extremes of a turned one.
    struct EllipseCase {
        const char *what;
        const char *majorX, *majorY, *start, *end;
        Box box;
    };
    // The upright ellipse, with major axis (0, 5) and ratio 0.5, spans 2.5 on each side of the
    // centre in X. The quarter runs from (5, 0) to (0, 2.5). The 45-degree major axis (3, 3) has
    // length sqrt(18), which with ratio 1 is the circle's radius.
    const EllipseCase ellipses[] = {
        {"full, upright", "0", "5", "0", "6.283185307179586", Box{-2.5, -5, 2.5, 5}},
        {"a quarter from the major axis end", "5", "0", "0", "1.5707963267948966", Box{0, 0, 5, 2.5}},
        {"turned 45 degrees, ratio 1: a circle", "3", "3", "0", "6.283185307179586",
         Box{-std::sqrt(18.0), -std::sqrt(18.0), std::sqrt(18.0), std::sqrt(18.0)}},
    };
    for (const EllipseCase &c : ellipses) {
        // Code 40 is the ratio: 1 for the 45-degree case, whose major X is 3, and 0.5 for the
        // others.
        auto ellipse = Load(EntitiesSection({{"0", "ELLIPSE"}, {"10", "0"}, {"20", "0"}, {"11", c.majorX}, {"21", c.majorY},
                                             {"40", std::string(c.majorX) == "3" ? "1" : "0.5"}, {"41", c.start},
                                             {"42", c.end}}));
        const Box &box = ellipse.db->drawingExtents;
        EXPECT_NEAR(box.minX, c.box.minX, 0.01) << c.what;
        EXPECT_NEAR(box.maxX, c.box.maxX, 0.01) << c.what;
        EXPECT_NEAR(box.minY, c.box.minY, 0.01) << c.what;
        EXPECT_NEAR(box.maxY, c.box.maxY, 0.01) << c.what;
    }

    // Seen from below, an ellipse runs the other way: its parameters turn into their negatives.
    auto below = Load(EntitiesSection({{"0", "ELLIPSE"}, {"10", "0"}, {"20", "0"}, {"11", "4"}, {"21", "3"}, {"40", "0.5"},
                                       {"41", "0.5"}, {"42", "2"}, {"230", "-1"}}));
    const Ellipse1 &e = below.db->ellipses[0];
    EXPECT_EQ(e.majorX, 4);
    EXPECT_EQ(e.majorY, 3);
    // Parameters 0.5 to 2 become -2 to -0.5, negated and swapped so that the start stays below the
    // end, while the major axis is expected unchanged.
    EXPECT_EQ(e.startParam, -2);
    EXPECT_EQ(e.endParam, -0.5);
}

// Block B has its base at (10, 0). Its circle and two top-level circles have extrusions pointing
// down, one of them of length 0.5, and B is inserted at (10, 3), turned 30 degrees and also seen
// from below.
TEST(DownwardExtrusion, CirclesAndInsertsSeenFromBelow)
{
    // The plane seen from below has its X axis along the world's -X.
    auto loaded = Load(DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}, {"10", "10"}, {"20", "0"},
                                {"0", "CIRCLE"}, {"10", "5"}, {"20", "1"}, {"40", "1"}, {"230", "-1"},
                                {"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                       EntitiesSection({{"0", "CIRCLE"}, {"10", "5"}, {"20", "1"}, {"40", "1"}, {"230", "-1.0"},
                                        {"0", "CIRCLE"}, {"10", "5"}, {"20", "1"}, {"40", "1"}, {"230", "-0.5"},
                                        {"0", "INSERT"}, {"2", "B"}, {"10", "10"}, {"20", "3"}, {"50", "30"}, {"230", "-1"}}));
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(db.circles.Size(), 3u);
    EXPECT_EQ(db.circles[0].centreX, -15) << "in the block: -5 in the world, less the base 10";
    EXPECT_EQ(db.circles[1].centreX, -5);
    EXPECT_EQ(db.circles[2].centreX, -5) << "an extrusion is a direction, whatever its length";
    ASSERT_EQ(db.inserts.Size(), 1u);
    // Seen from below, the insert's X flips: its point becomes (-10, 3), its X scale -1 and its
    // turn -30 degrees.
    const InsertPlacement &p = db.inserts[0].placement;
    EXPECT_EQ(p.insertX, -10);
    EXPECT_EQ(p.insertY, 3);
    EXPECT_EQ(p.scaleX, -1);
    EXPECT_NEAR(p.rotation, -30 * std::acos(-1.0) / 180, 1e-9);
}

// The SOLID's corners must come back in file order, not reordered. The first TRACE gives three
// corners and the invisible one gives only its first, while the 3DFACE has edge flags 15 and three
// corners.
TEST(FaceParsers, CornersKeptInOrderAndThreeCornerFaces)
{
    auto loaded = Load(EntitiesSection({
        {"0", "SOLID"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"}, {"12", "0"}, {"22", "10"}, {"13", "10"}, {"23", "10"},
        {"0", "TRACE"}, {"10", "0"}, {"20", "0"}, {"11", "4"}, {"21", "0"}, {"12", "4"}, {"22", "3"},
        {"0", "TRACE"}, {"60", "1"}, {"10", "-9"}, {"20", "0"},
        {"0", "3DFACE"}, {"70", "15"}, {"10", "1"}, {"20", "1"}, {"11", "2"}, {"21", "1"}, {"12", "2"}, {"22", "2"},
    }));
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(db.solids.Size(), 2u) << "the square and the built-in arrowhead";
    const Solid &square = db.solids[1];
    EXPECT_EQ((std::array{square.x1, square.y1, square.x2, square.y2, square.x3, square.y3, square.x4, square.y4}),
              (std::array{0.0, 0.0, 10.0, 0.0, 0.0, 10.0, 10.0, 10.0}));
    ASSERT_EQ(db.traces.Size(), 1u) << "the invisible trace is not kept";
    EXPECT_EQ((std::array{db.traces[0].x4, db.traces[0].y4}), (std::array{4.0, 3.0})) << "a missing fourth corner repeats the third";
    EXPECT_EQ(db.drawingExtents.minX, -9) << "but it widened the extents";
    ASSERT_EQ(db.dfaces.Size(), 1u);
    EXPECT_EQ(db.dfaces[0].edgeFlags, 15);
    // As with the trace, the face's missing fourth corner repeats the third, (2, 2).
    EXPECT_EQ((std::array{db.dfaces[0].x4, db.dfaces[0].y4}), (std::array{2.0, 2.0}));
}

} // namespace
} // namespace corvane
