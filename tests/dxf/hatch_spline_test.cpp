/*
 * Tests how HATCH and SPLINE entities are parsed and how both are copied out of a block. Builders
 * compose hatch text in the order a writer uses: HatchHead, the path count 91, paths from
 * PolylinePath or EdgePath with line, arc, ellipse and spline edges, then PatternAndSeeds. Each
 * hatch case is loaded through test::Load, and its loops are compared vertex by vertex within
 * Tolerance, checked to close on themselves, and measured against drawingExtents. SPLINE tests
 * check weights, knots, fit points and declared-size limits. The last test drives
 * CopyBlockContents with a ParseState built over a loaded database.
 */
#include "dxf/parse_state.h"
#include "dxf/nested_inserts.h"
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using test::DxfText;

// Boundary points pass through single precision; computed ones carry the same rounding.
constexpr double Tolerance = 1e-6;

// %.17g prints enough digits for a double to read back unchanged, so values such as tan(π/8) reach
// the parser exactly; any loss comes from the parser's own single precision.
std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Wraps body in an ENTITIES section and ends the file, giving a complete DXF for test::Load.
std::string Entities(const std::string &body)
{
    return DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + body + DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
}

// The groups a writer puts before the boundary: handle, owner, layer, elevation point,
// extrusion, pattern name, solid-fill flag and associativity.
std::string HatchHead(const std::string &pattern = "ANSI31", const std::string &solid = "0")
{
    // Group 2 carries the pattern name and 70 the solid-fill flag. The elevation point 10/20/30
    // comes before 91, and the exact loops checked below show it is not taken as a boundary
    // vertex.
    return DxfText({{"0", "HATCH"}, {"5", "2F"}, {"330", "1F"}, {"100", "AcDbEntity"}, {"8", "Walls"}, {"100", "AcDbHatch"},
                    {"10", "0"}, {"20", "0"}, {"30", "0"}, {"210", "0"}, {"220", "0"}, {"230", "1"}, {"2", pattern},
                    {"70", solid}, {"71", "1"}});
}

// What a writer puts after the boundary: style, pattern type, angle and scale, one ANSI31
// pattern line with its offsets, and a seed point far from every boundary in these tests.
const std::string PatternAndSeeds = DxfText({{"75", "1"}, {"76", "1"}, {"52", "0"}, {"41", "1"}, {"77", "0"}, {"78", "1"},
                                             {"53", "45"}, {"43", "0"}, {"44", "0"}, {"45", "-2.2450640303"},
                                             {"46", "2.2450640303"}, {"79", "0"}, {"98", "1"}, {"10", "500"}, {"20", "600"}});

std::string HatchText(int paths, const std::string &boundary, const std::string &head = HatchHead())
{
    // The path count is written as given, so a test can declare more, fewer or negative paths than
    // the boundary holds.
    return head + DxfText({{"91", std::to_string(paths)}}) + boundary + PatternAndSeeds;
}

// A polyline path: flags with bit 2, has-bulge, is-closed, vertex count (the real one unless
// given), the vertices (x, y, bulge) and one source object.
std::string PolylinePath(const std::vector<MyPoint> &vertices, bool closed = true, int declared = -1)
{
    // The vertex count is written as declared when that is 0 or more, so a case can claim more or
    // fewer vertices than follow.
    std::string text = DxfText({{"92", "7"}, {"72", "1"}, {"73", closed ? "1" : "0"},
                                {"93", std::to_string(declared < 0 ? static_cast<int>(vertices.size()) : declared)}});
    for (const MyPoint &v : vertices)
        text += DxfText({{"10", Num(v.x)}, {"20", Num(v.y)}, {"42", Num(v.bulge)}});
    // The 330 handle AB belongs to the path's source object; HatchParse checks that it does not
    // replace the hatch owner 1F.
    return text + DxfText({{"97", "1"}, {"330", "AB"}});
}

std::string EdgePath(const std::vector<std::string> &edges)
{
    // Flags 1 without bit 2 make this an edge path; 93 counts the edges, each of which opens with
    // its own type code 72.
    std::string text = DxfText({{"92", "1"}, {"93", std::to_string(edges.size())}});
    for (const std::string &edge : edges)
        text += edge;
    return text + DxfText({{"97", "1"}, {"330", "AB"}});
}

std::string LineEdge(double x1, double y1, double x2, double y2)
{
    // Edge type 1 is a line from (x1, y1) to (x2, y2).
    return DxfText({{"72", "1"}, {"10", Num(x1)}, {"20", Num(y1)}, {"11", Num(x2)}, {"21", Num(y2)}});
}

std::string ArcEdge(double cx, double cy, double r, double start, double end, bool ccw)
{
    // Edge type 2 is an arc given by centre, radius and start and end angles in degrees, with 73
    // telling whether it runs counter-clockwise.
    return DxfText({{"72", "2"}, {"10", Num(cx)}, {"20", Num(cy)}, {"40", Num(r)}, {"50", Num(start)}, {"51", Num(end)},
                    {"73", ccw ? "1" : "0"}});
}

std::string EllipseEdge(double majorX, double ratio, double start, double end, bool ccw)
{
    // Edge type 3 is an ellipse centred at the origin, with its major axis (majorX, 0) along X and
    // ratio the minor-to-major length; majorX 4 with ratio 0.5 spans ±4 by ±2.
    return DxfText({{"72", "3"}, {"10", "0"}, {"20", "0"}, {"11", Num(majorX)}, {"21", "0"}, {"40", Num(ratio)},
                    {"50", Num(start)}, {"51", Num(end)}, {"73", ccw ? "1" : "0"}});
}

// A cubic Bezier from (0, 0) up and over to (10, 0), with the fit points it passes through at
// parameters 0, 1/2 and 1, as a writer of the newer layout stores it (fit data and tangents).
const std::string BezierSplineEdge =
    DxfText({{"72", "4"}, {"94", "3"}, {"73", "0"}, {"74", "0"}, {"95", "8"}, {"96", "4"},
             {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "1"}, {"40", "1"}, {"40", "1"}, {"40", "1"},
             {"10", "0"}, {"20", "0"}, {"10", "0"}, {"20", "10"}, {"10", "10"}, {"20", "10"}, {"10", "10"}, {"20", "0"},
             {"97", "3"}, {"11", "0"}, {"21", "0"}, {"11", "5"}, {"21", "7.5"}, {"11", "10"}, {"21", "0"},
             {"12", "0"}, {"22", "1"}, {"13", "0"}, {"23", "-1"}});
// The same curve known only by its fit points.
const std::string FitOnlySplineEdge =
    DxfText({{"72", "4"}, {"94", "3"}, {"73", "0"}, {"74", "0"}, {"95", "0"}, {"96", "0"},
             {"97", "3"}, {"11", "0"}, {"21", "0"}, {"11", "5"}, {"21", "7.5"}, {"11", "10"}, {"21", "0"}});

using Loop = std::vector<MyPoint>;

void ExpectLoop(const Loop &actual, const Loop &expected, const std::string &what)
{
    // Sizes must match before the per-vertex loop. An ASSERT failure here returns only from this
    // helper, so the caller's later checks still run.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, Tolerance) << what << ", vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, Tolerance) << what << ", vertex " << i;
        EXPECT_NEAR(actual[i].bulge, expected[i].bulge, Tolerance) << what << ", vertex " << i;
    }
}

void ExpectPoints(const std::vector<MyPoint1> &actual, const std::vector<MyPoint1> &expected, const std::string &what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, Tolerance) << what << ", point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, Tolerance) << what << ", point " << i;
        // Weights are compared exactly, not within Tolerance.
        EXPECT_EQ(actual[i].weight, expected[i].weight) << what << ", point " << i;
    }
}

void ExpectBox(const Box &actual, const Box &expected, const std::string &what)
{
    EXPECT_NEAR(actual.minX, expected.minX, Tolerance) << what;
    EXPECT_NEAR(actual.minY, expected.minY, Tolerance) << what;
    EXPECT_NEAR(actual.maxX, expected.maxX, Tolerance) << what;
    EXPECT_NEAR(actual.maxY, expected.maxY, Tolerance) << what;
}

TEST(HatchBoundary, EveryPathBecomesAClosedLoop)
{
    // A bulge is the tangent of a quarter of the arc's angle: a half circle (180°) gives tan 45° =
    // 1, and a quarter circle gives tan 22.5°, about 0.4142, computed here as tan(π/8).
    const double quarterBulge = std::tan(std::acos(-1.0) / 8);
    const Loop square{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}};
    struct Case {
        std::string what;
        std::string hatch;
        std::vector<Loop> loops; // a loop given only by its size when its points are not listed
        // Used instead of loops when it is not empty; only each loop's vertex count is then
        // compared.
        std::vector<size_t> sizes;
        Box box;
    };
    // Coinciding ends merge into one vertex, and each arc start carries the bulge. In the
    // counter-clockwise half circle, the arc from (5, 0) ends at (-5, 0), where the diameter
    // starts, giving (5, 0, 1), (-5, 0, 0) and the closing (5, 0). A gap keeps both ends. In the
    // clockwise elliptic quarter, 9 ellipse points (a quarter of the full 32 segments) plus the
    // line ends (0, 0) and (4, 0) make 11; the Bezier case's 10 is the curve's 9 points plus the
    // closing (0, 0).
    const Case cases[] = {
        {"a closed polyline path of 4 vertices", HatchText(1, PolylinePath(square)),
         {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 5}},
        {"an open polyline path is closed too, its last bulge dropped",
         HatchText(1, PolylinePath({{0, 0, 0}, {10, 0, 0}, {10, 5, 1}}, false)),
         {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 5}},
        {"an outer square and a square hole",
         HatchText(2, PolylinePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}) +
                          PolylinePath({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}})),
         {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}, {4, 4, 0}}},
         {}, {0, 0, 10, 10}},
        {"four line edges",
         HatchText(1, EdgePath({LineEdge(0, 0, 10, 0), LineEdge(10, 0, 10, 5), LineEdge(10, 5, 0, 5), LineEdge(0, 5, 0, 0)})),
         {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 5}},
        {"an edge path without its source count still ends where the pattern begins",
         HatchText(1, DxfText({{"92", "1"}, {"93", "3"}}) + LineEdge(0, 0, 4, 0) + LineEdge(4, 0, 4, 3) + LineEdge(4, 3, 0, 0)),
         {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}}, {}, {0, 0, 4, 3}},
        {"line edges that leave a gap keep the end points",
         HatchText(1, EdgePath({LineEdge(0, 0, 10, 0), LineEdge(10, 1, 0, 1)})),
         {{{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 1}},
        {"counter-clockwise half circle and its diameter",
         HatchText(1, EdgePath({ArcEdge(0, 0, 5, 0, 180, true), LineEdge(-5, 0, 5, 0)})),
         {{{5, 0, 1}, {-5, 0, 0}, {5, 0, 0}}}, {}, {-5, 0, 5, 5}},
        {"clockwise half circle: angles measured clockwise, negative bulge",
         HatchText(1, EdgePath({ArcEdge(0, 0, 5, 0, 180, false), LineEdge(-5, 0, 5, 0)})),
         {{{5, 0, -1}, {-5, 0, 0}, {5, 0, 0}}}, {}, {-5, -5, 5, 0}},
        {"counter-clockwise quarter circle: bulge tan(22.5 degrees)",
         HatchText(1, EdgePath({ArcEdge(0, 0, 5, 0, 90, true), LineEdge(0, 5, 0, 0), LineEdge(0, 0, 5, 0)})),
         {{{5, 0, quarterBulge}, {0, 5, 0}, {0, 0, 0}, {5, 0, 0}}}, {}, {0, 0, 5, 5}},
        {"clockwise quarter from 90 to 180 degrees lies at -90 to -180",
         HatchText(1, EdgePath({ArcEdge(0, 0, 5, 90, 180, false), LineEdge(-5, 0, 0, 0), LineEdge(0, 0, 0, -5)})),
         {{{0, -5, -quarterBulge}, {-5, 0, 0}, {0, 0, 0}, {0, -5, 0}}}, {}, {-5, -5, 0, 0}},
        {"a full circle edge becomes two half circles",
         HatchText(1, EdgePath({ArcEdge(1, 1, 2, 0, 360, true)})),
         {{{3, 1, 1}, {-1, 1, 1}, {3, 1, 0}}}, {}, {-1, -1, 3, 3}},
        {"a full elliptic edge: 32 points and the repeat",
         HatchText(1, EdgePath({EllipseEdge(4, 0.5, 0, 360, true)})), {}, {33}, {-4, -2, 4, 2}},
        {"a clockwise elliptic quarter lies below the major axis",
         HatchText(1, EdgePath({EllipseEdge(4, 0.5, 0, 90, false), LineEdge(0, -2, 0, 0), LineEdge(0, 0, 4, 0)})), {}, {11},
         {0, -2, 4, 0}},
        {"a spline edge is evaluated through its knots",
         HatchText(1, EdgePath({BezierSplineEdge, LineEdge(10, 0, 0, 0)})), {}, {10}, {0, 0, 10, 7.5}},
        {"a spline edge without control points follows its fit points",
         HatchText(1, EdgePath({FitOnlySplineEdge, LineEdge(10, 0, 0, 0)})),
         {{{0, 0, 0}, {5, 7.5, 0}, {10, 0, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 7.5}},
        {"vertices beyond the declared count are passed over",
         HatchText(1, PolylinePath({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {99, 99, 0}}, true, 3)),
         {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 5}},
        {"a vertex count far beyond the data keeps what is there",
         HatchText(1, PolylinePath(square, true, 2147483647)),
         {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 5}},
        {"path and edge counts far beyond the data",
         HatchText(2147483647, DxfText({{"92", "1"}, {"93", "2147483647"}}) + LineEdge(0, 0, 1, 0) + LineEdge(1, 0, 0, 1) +
                                   DxfText({{"97", "2147483647"}})),
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, {}, {0, 0, 1, 1}},
        {"paths beyond the declared count are not kept",
         HatchText(1, PolylinePath(square) + PolylinePath({{50, 50, 0}, {60, 50, 0}, {60, 60, 0}})),
         {{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}}}, {}, {0, 0, 10, 5}},
    };
    for (const Case &c : cases) {
        // Huge declared counts leave the loop with only the data that is there, and the load still
        // succeeds. Counts below the data leave the extra vertex (99, 99) and the second path at
        // (50, 50) out of both the loop and the extents.
        auto loaded = test::Load(Entities(c.hatch));
        ASSERT_TRUE(loaded.report.Ok()) << c.what << ": " << loaded.report.error->Message();
        ASSERT_EQ(loaded.db->hatches.Size(), 1u) << c.what;
        // Clockwise arcs are measured clockwise from X: 90 to 180 runs from (0, -5) to (-5, 0), so
        // that loop starts at (0, -5) with bulge -0.4142 and lies in the third quadrant.
        const Hatch &hatch = loaded.db->hatches[0];
        if (c.sizes.empty()) {
            ASSERT_EQ(hatch.loops.size(), c.loops.size()) << c.what;
            for (size_t i = 0; i < c.loops.size(); ++i)
                ExpectLoop(hatch.loops[i], c.loops[i], c.what + ", loop " + std::to_string(i));
        } else {
            ASSERT_EQ(hatch.loops.size(), c.sizes.size()) << c.what;
            for (size_t i = 0; i < c.sizes.size(); ++i)
                EXPECT_EQ(hatch.loops[i].size(), c.sizes[i]) << c.what;
        }
        // Every loop is closed, and nothing of the pattern lines or the seed point (500, 600)
        // reaches the extents.
        for (const Loop &loop : hatch.loops) {
            ASSERT_FALSE(loop.empty()) << c.what;
            EXPECT_EQ(loop.back().x, loop.front().x) << c.what;
            EXPECT_EQ(loop.back().y, loop.front().y) << c.what;
            // The closing vertex repeats the first point's position but with bulge 0, since no
            // segment follows it.
            EXPECT_EQ(loop.back().bulge, 0) << c.what;
        }
        ExpectBox(loaded.db->drawingExtents, c.box, c.what);
    }
}

TEST(HatchBoundary, SplineEdgePassesThroughItsFitPoints)
{
    // The Bezier's control points (0, 0), (0, 10), (10, 10), (10, 0) give y(t) = 30t(1 − t), which
    // peaks at 7.5 when t = 1/2, where x = (3·10 + 10)/8 = 5. So (5, 7.5) lies on the curve and no
    // chain point may rise above it. The fit-only edge must pass through the same three points.
    for (const std::string &edge : {BezierSplineEdge, FitOnlySplineEdge}) {
        auto loaded = test::Load(Entities(HatchText(1, EdgePath({edge, LineEdge(10, 0, 0, 0)}))));
        ASSERT_EQ(loaded.db->hatches.Size(), 1u) << "a spline edge no longer drops the hatch";
        const Loop &loop = loaded.db->hatches[0].loops.at(0);
        for (const auto &[x, y] : {std::pair{0.0, 0.0}, std::pair{5.0, 7.5}, std::pair{10.0, 0.0}}) {
            bool found = false;
            for (const MyPoint &v : loop)
                found = found || (std::abs(v.x - x) < Tolerance && std::abs(v.y - y) < Tolerance);
            EXPECT_TRUE(found) << "fit point (" << x << ", " << y << ") is on the chain";
        }
        // The chain follows the curve: every point of the Bezier's upper arc lies under y 7.5.
        for (const MyPoint &v : loop)
            EXPECT_LE(v.y, 7.5 + Tolerance);
    }
}

TEST(HatchParse, FieldsDefaultsAndWhatIsNotBoundary)
{
    // Three vertices, the first at x 0.1, which the closing repeat turns into four; 0.1 does not
    // survive single precision exactly, which the last checks rely on.
    const std::string square = PolylinePath({{0.1, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    // A second pattern line, as ANSI37 has: the last line's angle chooses the fill.
    const std::string crossPattern = DxfText({{"75", "1"}, {"76", "1"}, {"52", "0"}, {"41", "1"}, {"77", "0"}, {"78", "2"},
                                              {"53", "45"}, {"43", "0"}, {"44", "0"}, {"45", "-1"}, {"46", "1"}, {"79", "0"},
                                              {"53", "135"}, {"43", "0"}, {"44", "0"}, {"45", "-1"}, {"46", "-1"}, {"79", "2"},
                                              {"49", "3"}, {"49", "-1"}, {"98", "2"}, {"10", "-70"}, {"20", "-80"},
                                              {"10", "70"}, {"20", "80"}});
    struct Case {
        const char *what;
        std::string hatch;
        const char *patternName;
        float patternAngle;
        int32_t solidFill;
    };
    // Without group 2 the name falls back to ANSI31 and solidFill to 0, and the angle 45 comes
    // from the 53 in PatternAndSeeds. With the cross pattern the second line's 135 wins, while the
    // dash lengths 49 and the seed points (±70, ±80) stay out of the loop and the extents.
    const Case cases[] = {
        {"solid", HatchText(1, square, HatchHead("SOLID", "1")), "SOLID", 45, 1},
        {"no pattern name", HatchText(1, square, DxfText({{"0", "HATCH"}, {"330", "1F"}, {"8", "Walls"}})), "ANSI31", 45, 0},
        {"two pattern lines and two seed points",
         HatchHead() + DxfText({{"91", "1"}}) + square + crossPattern, "ANSI31", 135, 0},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(Entities(c.hatch));
        ASSERT_TRUE(loaded.report.Ok()) << c.what << ": " << loaded.report.error->Message();
        ASSERT_EQ(loaded.db->hatches.Size(), 1u) << c.what;
        const Hatch &hatch = loaded.db->hatches[0];
        EXPECT_EQ(hatch.patternName, c.patternName) << c.what;
        EXPECT_EQ(hatch.patternAngle, c.patternAngle) << c.what;
        EXPECT_EQ(hatch.solidFill, c.solidFill) << c.what;
        EXPECT_EQ(hatch.layer, "Walls") << c.what;
        EXPECT_EQ(hatch.ownerHandle, "1F") << c.what << ": the paths' source handles are not the owner";
        EXPECT_EQ(hatch.blockName, NoBlock) << c.what;
        ASSERT_EQ(hatch.loops.size(), 1u) << c.what;
        EXPECT_EQ(hatch.loops[0].size(), 4u) << c.what;
        // The vertex holds the float nearest to 0.1, not the double 0.1.
        EXPECT_EQ(hatch.loops[0][0].x, static_cast<double>(0.1f)) << c.what << ": single precision";
        ExpectBox(loaded.db->drawingExtents, {0.1f, 0, 10, 5}, c.what);
    }
}

TEST(HatchParse, InvisibleTruncatedAndMalformed)
{
    const std::string path = PolylinePath({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    struct Case {
        const char *what;
        std::string text;
        size_t hatches;
        bool extents;
        std::optional<DxfErrorKind> error;
    };
    // An invisible hatch (60 set to 1) is dropped. A file cut off inside a path, with no ENDSEC or
    // EOF after it, loses the hatch with Truncated, and the coordinate "x" stops the load as
    // MalformedNumber. A path count of -3 keeps the hatch, yet nothing of its boundary reaches the
    // extents.
    const Case cases[] = {
        {"invisible: not kept, no extents",
         Entities(HatchHead() + DxfText({{"60", "1"}, {"91", "1"}}) + path + PatternAndSeeds), 0, false, {}},
        {"the file ends inside a boundary path",
         HatchHead() + DxfText({{"91", "1"}, {"92", "2"}, {"93", "4"}, {"10", "0"}, {"20", "0"}}), 0, false,
         DxfErrorKind::Truncated},
        {"a vertex coordinate that is not a number",
         Entities(HatchHead() + DxfText({{"91", "1"}, {"92", "2"}, {"93", "1"}, {"10", "x"}, {"20", "0"}})), 0, false,
         DxfErrorKind::MalformedNumber},
        {"a negative path count keeps nothing", Entities(HatchText(-3, path)), 1, false, {}},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(c.text);
        EXPECT_EQ(loaded.db->hatches.Size(), c.hatches) << c.what;
        EXPECT_EQ(loaded.db->drawingExtents.IsComplete(), c.extents) << c.what;
        ASSERT_EQ(loaded.report.error.has_value(), c.error.has_value()) << c.what;
        if (c.error) {
            EXPECT_EQ(loaded.report.error->kind, *c.error) << c.what << ": " << loaded.report.error->Message();
        }
    }
}

// The SPLINE pairs of a test, each (code, value).
std::string SplineText(std::initializer_list<test::Pair> pairs)
{
    // Each test's pairs follow a bare SPLINE start inside a complete ENTITIES section.
    return Entities(DxfText({{"0", "SPLINE"}}) + DxfText(pairs));
}

TEST(SplineParse, WeightsKnotsPointsAndBox)
{
    struct Case {
        const char *what;
        std::string text;
        std::vector<double> weights;
        Box box;
    };
    // In case one, four weights come before any control point and end as 1; in case two, a 41
    // right after a point sets that point's weight while later points keep 1. The box takes every
    // control point, so (-50, 80), (0, 0), (5, 5) and (10, 0) span -50 to 10 by 0 to 80. In case
    // three, the fit points (-3, 4) and (2, -7) stretch the control points' 0..1 to -3..2 by
    // -7..4.
    const Case cases[] = {
        {"all four weights before the control points end as 1",
         SplineText({{"70", "8"}, {"71", "3"}, {"72", "8"}, {"73", "4"}, {"74", "0"},
                     {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0.1"}, {"40", "1"}, {"40", "1"}, {"40", "1"},
                     {"41", "2"}, {"41", "3"}, {"41", "4"}, {"41", "5"},
                     {"10", "-50"}, {"20", "80"}, {"10", "0"}, {"20", "0"}, {"10", "5"}, {"20", "5"}, {"10", "10"}, {"20", "0"}}),
         {1, 1, 1, 1}, {-50, 0, 10, 80}},
        {"weights after their points are kept; a point without one keeps 1",
         SplineText({{"71", "3"}, {"72", "8"}, {"73", "4"},
                     {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0.1"}, {"40", "1"}, {"40", "1"}, {"40", "1"},
                     {"10", "-50"}, {"20", "80"}, {"41", "0.5"}, {"10", "0"}, {"20", "0"}, {"41", "2"},
                     {"10", "5"}, {"20", "5"}, {"10", "10"}, {"20", "0"}}),
         {0.5, 2, 1, 1}, {-50, 0, 10, 80}},
        {"fit points widen the box",
         SplineText({{"71", "3"}, {"73", "2"}, {"74", "2"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "1"},
                     {"11", "-3"}, {"21", "4"}, {"11", "2"}, {"21", "-7"}}),
         {1, 1}, {-3, -7, 2, 4}},
        {"a declared size far beyond the data keeps what is there",
         SplineText({{"73", "2147483647"}, {"72", "2147483647"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "2"}}),
         {1, 1}, {0, 0, 1, 2}},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(c.text);
        ASSERT_TRUE(loaded.report.Ok()) << c.what << ": " << loaded.report.error->Message();
        ASSERT_EQ(loaded.db->splines.Size(), 1u) << c.what;
        const Spline &spline = loaded.db->splines[0];
        std::vector<double> weights;
        for (const MyPoint1 &p : spline.controlPoints)
            weights.push_back(p.weight);
        EXPECT_EQ(weights, c.weights) << c.what;
        ExpectBox(loaded.db->drawingExtents, c.box, c.what);
    }

    // Case one is loaded again to check the raw fields.
    auto loaded = test::Load(cases[0].text);
    const Spline &spline = loaded.db->splines[0];
    EXPECT_EQ(spline.splineFlags, 8);
    EXPECT_EQ(spline.degree, 3);
    ASSERT_EQ(spline.knots.size(), 8u);
    // The knot equals 0.1f, so it went through single precision.
    EXPECT_EQ(spline.knots[4], 0.1f);
    EXPECT_EQ(spline.controlPoints[0], (MyPoint1{-50, 80, 1}));
    EXPECT_TRUE(spline.fitPoints.empty());
}

TEST(SplineParse, ValuesBeyondADeclaredSizeStopTheLoad)
{
    struct Case {
        const char *what;
        std::initializer_list<test::Pair> pairs;
        size_t badPair; // index among the pairs above
        const char *code;
        const char *names;
    };
    // The control point, knot and fit point counts are fixed by 73, 72 and 74, and weights share
    // the control point count. Without a count, or with a negative one, there is no room even for
    // the first point.
    const Case cases[] = {
        {"a fourth control point of three", {{"73", "3"}, {"10", "0"}, {"20", "0"}, {"10", "1"}, {"20", "1"},
                                             {"10", "2"}, {"20", "2"}, {"10", "3"}, {"20", "3"}}, 7, "10", "control points"},
        {"a third knot of two", {{"72", "2"}, {"40", "0"}, {"40", "1"}, {"40", "2"}}, 3, "40", "knots"},
        {"a second fit point of one", {{"74", "1"}, {"11", "0"}, {"21", "0"}, {"11", "1"}, {"21", "1"}}, 3, "11", "fit points"},
        {"a third weight of two", {{"73", "2"}, {"41", "1"}, {"41", "1"}, {"41", "1"}}, 3, "41", "control points"},
        {"a control point without a size", {{"10", "0"}, {"20", "0"}}, 0, "10", "control points"},
        {"a negative size", {{"73", "-5"}, {"10", "0"}, {"20", "0"}}, 1, "10", "control points"},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(SplineText(c.pairs));
        ASSERT_FALSE(loaded.report.Ok()) << c.what;
        const DxfError &error = *loaded.report.error;
        EXPECT_EQ(error.kind, DxfErrorKind::MalformedNumber) << c.what;
        EXPECT_EQ(error.groupCode, c.code) << c.what;
        // SECTION, ENTITIES and SPLINE come first; the line is that of the pair's value.
        EXPECT_EQ(error.line, static_cast<long>(2 * (3 + c.badPair) + 2)) << c.what;
        // The cause names the list that ran out of room, such as "control points".
        EXPECT_NE(error.cause.find(c.names), std::string::npos) << c.what << ": " << error.Message();
        // The spline that overflowed is not kept.
        EXPECT_EQ(loaded.db->splines.Size(), 0u) << c.what;
    }
}

std::string Block(const std::string &name, double baseX, double baseY, const std::string &contents)
{
    // The base point goes in 10/20, and the entities between BLOCK and ENDBLK are stored relative
    // to it.
    return DxfText({{"0", "BLOCK"}, {"2", name}, {"10", Num(baseX)}, {"20", Num(baseY)}}) + contents +
           DxfText({{"0", "ENDBLK"}});
}

TEST(HatchSplineInsertCopies, PointsMappedAndBulgesFlippedByMirrors)
{
    // In the block with base point (10, 20): a hatch whose lower edge is a half circle bulging
    // downwards (clockwise), and a spline with one weighted control point.
    const std::string hatch =
        HatchText(1, EdgePath({ArcEdge(15, 20, 5, 0, 180, false), LineEdge(10, 20, 10, 30), LineEdge(10, 30, 20, 30),
                               LineEdge(20, 30, 20, 20)}));
    const std::string spline = DxfText({{"0", "SPLINE"}, {"71", "1"}, {"72", "4"}, {"73", "2"}, {"40", "0"}, {"40", "0"},
                                        {"40", "1"}, {"40", "1"}, {"10", "10"}, {"20", "20"}, {"41", "3"}, {"10", "14"},
                                        {"20", "23"}, {"74", "1"}, {"11", "12"}, {"21", "22"}});
    // Entities("") adds an empty ENTITIES section and EOF so that the file is complete.
    const std::string text = DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}}) + Block("Part", 10, 20, hatch + spline) +
                             DxfText({{"0", "ENDSEC"}}) + Entities("");
    auto loaded = test::Load(text);
    ASSERT_TRUE(loaded.report.Ok()) << loaded.report.error->Message();
    DrawingDatabase &db = *loaded.db;
    // A ParseState built over the loaded database supplies the current block, its base point and
    // the entity box that CopyBlockContents uses.
    ParseState ps(db);
    ASSERT_EQ(db.hatches.Size(), 1u);
    ASSERT_EQ(db.splines.Size(), 1u);
    // Block coordinates: minus the base point.
    const Loop inBlock{{10, 0, -1}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    // The clockwise arc from (20, 20) to (10, 20) becomes (10, 0) with bulge -1 once the base (10,
    // 20) is subtracted. The spline's (10, 20) with weight 3 and (14, 23) become (0, 0, 3) and (4,
    // 3, 1).
    ExpectLoop(db.hatches[0].loops.at(0), inBlock, "in the block");
    EXPECT_EQ(db.splines[0].controlPoints, (std::vector<MyPoint1>{{0, 0, 3}, {4, 3, 1}}));

    struct Case {
        const char *what;
        InsertPlacement placement;
        Loop hatch;
        std::vector<MyPoint1> controls;
        MyPoint1 fit;
    };
    // Copied under a block whose base is (1, 2): mapped, then shifted by minus that base.
    const Case cases[] = {
        {"mirrored in X: the bulge turns counter-clockwise", {100, 0, -1, 1, 0},
         {{89, -2, 1}, {99, -2, 0}, {99, 8, 0}, {89, 8, 0}, {89, -2, 0}}, {{99, -2, 3}, {95, 1, 1}}, {97, 0, 1}},
        {"both scales -1 is a half turn: the bulge keeps its sense", {100, 0, -1, -1, 0},
         {{89, -2, -1}, {99, -2, 0}, {99, -12, 0}, {89, -12, 0}, {89, -2, 0}}, {{99, -2, 3}, {95, -5, 1}}, {97, -4, 1}},
    };
    for (const Case &c : cases) {
        // Each case puts the copy into block Room with base (1, 2) and clears the box, so the box
        // checks below see only this copy.
        ps.currentBlockName = db.names.Intern("Room");
        ps.blockBaseX = 1;
        ps.blockBaseY = 2;
        ps.entityBox.Reset();
        const size_t hatches = db.hatches.Size();
        const size_t splines = db.splines.Size();
        // The return value must exceed the byte size of one Hatch plus one Spline.
        EXPECT_GT(CopyBlockContents(db, ps, "Part", c.placement), sizeof(Hatch) + sizeof(Spline)) << c.what;
        ASSERT_EQ(db.hatches.Size(), hatches + 1) << c.what;
        ASSERT_EQ(db.splines.Size(), splines + 1) << c.what;

        const Hatch &hatchCopy = db.hatches[hatches];
        EXPECT_TRUE(hatchCopy.copied) << c.what;
        EXPECT_EQ(hatchCopy.blockName, "Room") << c.what;
        EXPECT_EQ(hatchCopy.patternName, "ANSI31") << c.what;
        EXPECT_EQ(hatchCopy.patternAngle, 45) << c.what << ": the pattern does not turn";
        // Mirroring in X alone reverses the arc, so bulge -1 becomes 1; scaling both axes by -1 is
        // a half turn, which keeps -1.
        ExpectLoop(hatchCopy.loops.at(0), c.hatch, c.what);

        const Spline &splineCopy = db.splines[splines];
        EXPECT_EQ(splineCopy.blockName, "Room") << c.what;
        // Knots are copied unchanged; only points are mapped.
        EXPECT_EQ(splineCopy.knots, db.splines[0].knots) << c.what;
        ExpectPoints(splineCopy.controlPoints, c.controls, c.what);
        ASSERT_EQ(splineCopy.fitPoints.size(), 1u) << c.what;
        EXPECT_NEAR(splineCopy.fitPoints[0].x, c.fit.x, Tolerance) << c.what;
        EXPECT_NEAR(splineCopy.fitPoints[0].y, c.fit.y, Tolerance) << c.what;

        // The box grows by every placed point: the hatch corners and the spline's points.
        EXPECT_NEAR(ps.entityBox.minX, 89, Tolerance) << c.what;
        EXPECT_NEAR(ps.entityBox.maxX, 99, Tolerance) << c.what;
    }
}

} // namespace
} // namespace corvane
