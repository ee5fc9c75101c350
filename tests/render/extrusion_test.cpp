// Entities with an extrusion direction: drawn from (0, 0, -1), which mirrored and machining
// exports write, they must come out as their mirrored twins written without one; a tilted plane
// flattens circles into ellipses.

#include "render/recording_canvas.h"
#include "render/render_driver.h"

#include "dxf/test_support.h"
#include "render/drawer_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::Calls;
using test::DxfText;
using test::Pair;

// Builds the DXF text for one drawing. An empty `blocks` list writes no BLOCKS section at all, so
// the cases without blocks pass `{}` and get only the ENTITIES section.
std::string Drawing(std::initializer_list<Pair> blocks, std::initializer_list<Pair> entities)
{
    std::string text;
    if (blocks.size() > 0)
        text = DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}}) + DxfText(blocks) + DxfText({{"0", "ENDSEC"}});
    return text + test::EntitiesSection(entities);
}

// Every call the renderer makes for a drawing, in a view of 4 pixels a unit about the origin.
Calls Drawn(const std::string &text)
{
    auto loaded = test::Load(text);
    // EXPECT rather than ASSERT: a load error is reported, but the entities that were read are
    // still drawn and compared.
    EXPECT_FALSE(loaded.report.error);
    RenderOptions options;
    RecordingCanvas canvas;
    // As with the other drawer tests, the drawing point (-30, 30) lands at the device origin. At 4
    // pixels a unit, a mirrored x of -10 falls at pixel 80 and an unmirrored x of 10 at pixel 160,
    // so a missed mirror changes the recorded coordinates.
    const ViewTransform view = test::ScaledView(-30, 30, 4);
    DrawContext ctx{*loaded.db, options, view, canvas};
    // Every entity kind is drawn, so pens, brushes and fonts set along the way are compared as
    // well as the geometry.
    DrawAllEntities(ctx);
    return canvas.Calls();
}

TEST(Extrusion, SeenFromBelowDrawsTheMirroredTwin)
{
    struct Case {
        const char *what;
        std::string fromBelow;
        std::string twin;
    };
    // The block holds a line, an arc and a text, so the insert case checks that mirroring reaches
    // each kind inside a block.
    const std::initializer_list<Pair> door = {{"0", "BLOCK"}, {"2", "DOOR"}, {"10", "0"}, {"20", "0"},
                                              {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "5"}, {"21", "0"},
                                              {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "5"}, {"50", "0"}, {"51", "90"},
                                              {"0", "TEXT"}, {"10", "1"}, {"20", "1"}, {"40", "1"}, {"1", "D"},
                                              {"0", "ENDBLK"}};
    // Worked example for the arc: mirroring across the Y axis sends the centre (10, 5) to (-10,
    // 5). The start direction 0 degrees becomes 180 and 90 stays 90. Because the turning is
    // reversed, the counter-clockwise twin runs from 90 to 180. Bulges change sign for the same
    // reason: 0.5 becomes -0.5.
    const Case cases[] = {
        {"arc: centre mirrored, turning the other way",
         Drawing({}, {{"0", "ARC"}, {"10", "10"}, {"20", "5"}, {"40", "3"}, {"50", "0"}, {"51", "90"}, {"230", "-1"}}),
         Drawing({}, {{"0", "ARC"}, {"10", "-10"}, {"20", "5"}, {"40", "3"}, {"50", "90"}, {"51", "180"}})},
        {"circle",
         Drawing({}, {{"0", "CIRCLE"}, {"10", "10"}, {"20", "5"}, {"40", "2"}, {"210", "0"}, {"220", "0"}, {"230", "-1"}}),
         Drawing({}, {{"0", "CIRCLE"}, {"10", "-10"}, {"20", "5"}, {"40", "2"}})},
        {"ellipse: world points, the parameter runs the other way",
         Drawing({}, {{"0", "ELLIPSE"}, {"10", "10"}, {"20", "5"}, {"11", "4"}, {"21", "1"}, {"40", "0.5"},
                      {"41", "0"}, {"42", "1.5707963"}, {"230", "-1"}}),
         Drawing({}, {{"0", "ELLIPSE"}, {"10", "10"}, {"20", "5"}, {"11", "4"}, {"21", "1"}, {"40", "0.5"},
                      {"41", "-1.5707963"}, {"42", "0"}})},
        {"bulged polyline",
         Drawing({}, {{"0", "LWPOLYLINE"}, {"90", "3"}, {"10", "0"}, {"20", "0"}, {"42", "0.5"}, {"10", "10"},
                      {"20", "0"}, {"10", "10"}, {"20", "5"}, {"230", "-1"}}),
         Drawing({}, {{"0", "LWPOLYLINE"}, {"90", "3"}, {"10", "0"}, {"20", "0"}, {"42", "-0.5"}, {"10", "-10"},
                      {"20", "0"}, {"10", "-10"}, {"20", "5"}})},
        {"2D polyline",
         Drawing({}, {{"0", "POLYLINE"}, {"66", "1"}, {"10", "0"}, {"20", "0"}, {"30", "0"}, {"230", "-1"},
                      {"0", "VERTEX"}, {"10", "2"}, {"20", "1"}, {"42", "1"}, {"0", "VERTEX"}, {"10", "8"}, {"20", "1"},
                      {"0", "SEQEND"}}),
         Drawing({}, {{"0", "POLYLINE"}, {"66", "1"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
                      {"0", "VERTEX"}, {"10", "-2"}, {"20", "1"}, {"42", "-1"}, {"0", "VERTEX"}, {"10", "-8"}, {"20", "1"},
                      {"0", "SEQEND"}})},
        {"solid",
         Drawing({}, {{"0", "SOLID"}, {"10", "1"}, {"20", "1"}, {"11", "4"}, {"21", "1"}, {"12", "1"}, {"22", "3"},
                      {"13", "4"}, {"23", "3"}, {"230", "-1"}}),
         Drawing({}, {{"0", "SOLID"}, {"10", "-1"}, {"20", "1"}, {"11", "-4"}, {"21", "1"}, {"12", "-1"}, {"22", "3"},
                      {"13", "-4"}, {"23", "3"}})},
        {"hatch",
         Drawing({}, {{"0", "HATCH"}, {"10", "0"}, {"20", "0"}, {"30", "0"}, {"230", "-1"}, {"2", "SOLID"}, {"70", "1"},
                      {"91", "1"}, {"92", "2"}, {"72", "1"}, {"73", "1"}, {"93", "3"}, {"10", "1"}, {"20", "1"},
                      {"42", "0.4"}, {"10", "6"}, {"20", "1"}, {"42", "0"}, {"10", "6"}, {"20", "4"}, {"42", "0"},
                      {"97", "0"}, {"75", "0"}, {"76", "1"}, {"98", "0"}}),
         Drawing({}, {{"0", "HATCH"}, {"10", "0"}, {"20", "0"}, {"30", "0"}, {"2", "SOLID"}, {"70", "1"},
                      {"91", "1"}, {"92", "2"}, {"72", "1"}, {"73", "1"}, {"93", "3"}, {"10", "-1"}, {"20", "1"},
                      {"42", "-0.4"}, {"10", "-6"}, {"20", "1"}, {"42", "0"}, {"10", "-6"}, {"20", "4"}, {"42", "0"},
                      {"97", "0"}, {"75", "0"}, {"76", "1"}, {"98", "0"}})},
        {"text: reads mirrored, running the way the plane's X axis shows",
         Drawing({}, {{"0", "TEXT"}, {"10", "10"}, {"20", "5"}, {"40", "2"}, {"50", "30"}, {"1", "Hi"}, {"230", "-1"}}),
         Drawing({}, {{"0", "TEXT"}, {"10", "-10"}, {"20", "5"}, {"40", "2"}, {"50", "330"}, {"71", "2"}, {"1", "Hi"}})},
        {"insert: the whole block mirrored, its turn reversed",
         Drawing(door, {{"0", "INSERT"}, {"2", "DOOR"}, {"10", "10"}, {"20", "5"}, {"50", "30"}, {"230", "-1"}}),
         Drawing(door, {{"0", "INSERT"}, {"2", "DOOR"}, {"10", "-10"}, {"20", "5"}, {"41", "-1"}, {"50", "-30"}})},
    };
    for (const Case &c : cases) {
        const Calls fromBelow = Drawn(c.fromBelow);
        EXPECT_EQ(fromBelow, Drawn(c.twin)) << c.what;
        // Guards against both sides drawing nothing, or only setting a pen. Two empty call lists
        // would compare equal and pass the check above.
        EXPECT_GT(fromBelow.size(), 2u) << c.what;
    }
}

// The third field of the recorded Font call is the angle in tenths of a degree. From below, 30
// degrees gives 3300, which is 330 degrees, mirrored. Backward gives 300, mirrored. Upside down
// gives 2100, which is 30 + 180 degrees, mirrored. Both flags together mirror twice, which is a
// half turn with no mirror: 2100 without "mirrored".
TEST(Extrusion, MirroredTextAndItsFlags)
{
    // Seen from below, a text at 30 degrees runs at 150 degrees with its letters reversed: a
    // mirrored text whose escapement is 330 degrees. The generation flags (71) reflect it the
    // same way: backward (2) along its baseline, upside down (4) across it.
    struct Case {
        const char *what;
        std::initializer_list<Pair> text;
        const char *font;
    };
    const Case cases[] = {
        {"from below", {{"0", "TEXT"}, {"10", "10"}, {"20", "5"}, {"40", "2"}, {"50", "30"}, {"1", "Hi"}, {"230", "-1"}},
         "Font(-10,0,3300,400,---,Arial,mirrored)"},
        {"backward", {{"0", "TEXT"}, {"10", "10"}, {"20", "5"}, {"40", "2"}, {"50", "30"}, {"71", "2"}, {"1", "Hi"}},
         "Font(-10,0,300,400,---,Arial,mirrored)"},
        {"upside down", {{"0", "TEXT"}, {"10", "10"}, {"20", "5"}, {"40", "2"}, {"50", "30"}, {"71", "4"}, {"1", "Hi"}},
         "Font(-10,0,2100,400,---,Arial,mirrored)"},
        {"both: half a turn", {{"0", "TEXT"}, {"10", "10"}, {"20", "5"}, {"40", "2"}, {"50", "30"}, {"71", "6"}, {"1", "Hi"}},
         "Font(-10,0,2100,400,---,Arial)"},
    };
    for (const Case &c : cases) {
        const Calls calls = Drawn(Drawing({}, c.text));
        // Only the first Font call is checked. The ASSERT below stops the case before `end()`
        // could be dereferenced.
        const auto font = std::find_if(calls.begin(), calls.end(), [](const std::string &s) { return s.starts_with("Font("); });
        ASSERT_NE(font, calls.end()) << c.what;
        EXPECT_EQ(*font, c.font) << c.what;
    }
}

// lean is cos 45 degrees, about 0.7071, so the normal (lean, 0, lean) leans 45 degrees from Z
// towards X.
TEST(Extrusion, TiltedPlanesFlattenCirclesIntoEllipses)
{
    // A circle of radius 2 in the plane whose normal leans 45 degrees towards X: the plane's X
    // axis is the world's Y, its Y axis leans out of the XY plane, so from above the circle is
    // an ellipse 2 along Y and 2 cos 45 degrees along X.
    const double lean = std::sqrt(0.5);
    // std::to_string writes six decimals. Both components are written the same, so the normal
    // still leans 45 degrees.
    auto loaded = test::Load(test::EntitiesSection({
        {"0", "CIRCLE"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"210", std::to_string(lean)}, {"220", "0"},
        {"230", std::to_string(lean)},
        {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"50", "0"}, {"51", "90"}, {"210", std::to_string(lean)},
        {"220", "0"}, {"230", std::to_string(lean)},
    }));
    const DrawingDatabase &db = *loaded.db;
    // The loader turns both the circle and the arc into ellipses, and leaves no CIRCLE or ARC
    // records behind.
    EXPECT_EQ(db.circles.Size(), 0u);
    EXPECT_EQ(db.arcs.Size(), 0u);
    ASSERT_EQ(db.ellipses.Size(), 2u);
    for (const Ellipse1 &e : db.ellipses) {
        // The major axis keeps the radius, 2, because it lies along the world's Y. The minor axis
        // is foreshortened to 2 × 0.7071, which makes the ratio lean.
        EXPECT_NEAR(std::hypot(e.majorX, e.majorY), 2, 1e-9);
        EXPECT_NEAR(e.axisRatio, lean, 1e-9);
    }
    // The quarter arc from the plane's X axis to its Y axis covers a quarter of the ellipse.
    const Ellipse1 &arc = db.ellipses[1];
    double sweep = arc.endParam - arc.startParam;
    // 0 to 90 degrees on the plane maps to a parameter sweep of pi / 2, because a circle's angle
    // and the ellipse parameter coincide when the axes follow the plane's X and Y.
    EXPECT_NEAR(sweep, std::acos(-1.0) / 2, 1e-9);
    // The full circle sets the extents: it reaches y = 2 along the plane's X axis, and x = 2 ×
    // 0.7071 ≈ 1.414 along the tilted axis. The looser tolerance allows for the six-decimal
    // normal.
    EXPECT_NEAR(db.drawingExtents.maxY, 2, 1e-6);
    EXPECT_NEAR(db.drawingExtents.maxX, 2 * lean, 1e-6);
}

} // namespace
} // namespace corvane
