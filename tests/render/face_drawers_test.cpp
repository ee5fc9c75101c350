// The HATCH, SOLID, TRACE and 3DFACE drawers on the recording canvas (exact calls and device
// points), and hatches painted by the QPainter back end where pixels matter: holes, and the
// pattern size on a finer device. Wipeouts are painted with the whole drawing, as they cover
// what other kinds drew before them.

#include "render/face_drawers.h"

#include "dxf/hatch_pattern.h"
#include "render/line_drawer.h"
#include "render/render_driver.h"

#include "dxf/test_support.h"
#include "render/drawer_test_support.h"
#include "render/qt/qpainter_canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace corvane {
namespace {

using test::Calls;
using test::DxfText;

// Blue walls, a red layer, one layer switched off and one frozen; the reader adds layer "0"
// (colour 7, black here) after them.
std::string Layers()
{
    return DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                    {"0", "LAYER"}, {"2", "WALLS"}, {"62", "5"},
                    {"0", "LAYER"}, {"2", "RED"}, {"62", "1"},
                    {"0", "LAYER"}, {"2", "OFF"}, {"62", "-1"},
                    {"0", "LAYER"}, {"2", "FROZEN"}, {"70", "1"}, {"62", "1"},
                    {"0", "ENDTAB"}, {"0", "ENDSEC"}});
}

// The layers above and these entities.
test::Loaded LoadDrawing(const std::string &entities = "")
{
    return test::Load(Layers() + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + entities +
                      DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
}

// Two pixels a unit, with the drawing point (0, 10) at the device origin.
const ViewTransform View = test::ScaledView(0, 10, 2);

const std::vector<MyPoint> Square10 = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
const std::vector<MyPoint> Square1 = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
// Square10 on the device: each figure starts with a line of no length at its first point.
const std::string Square10Fill = "FillPath(0,20 L 0,20 L 20,20 L 20,0 L 0,0 L 0,20)";

Hatch &AddHatch(DrawingDatabase &db, std::vector<std::vector<MyPoint>> loops, std::string_view layer = "WALLS",
                std::string_view block = NoBlock)
{
    Hatch &hatch = test::AddRecord(db, db.hatches, block, layer);
    hatch.loops = std::move(loops);
    return hatch;
}

// The brush in force when the first path is filled, or "" when nothing is filled.
std::string BrushAtFill(const Calls &calls)
{
    std::string brush;
    for (const std::string &call : calls) {
        if (call.starts_with("Brush("))
            brush = call;
        if (call.starts_with("FillPath"))
            return brush;
    }
    return "";
}

long CountOf(const Calls &calls, std::string_view prefix)
{
    return std::count_if(calls.begin(), calls.end(), [&](const std::string &c) { return c.starts_with(prefix); });
}

TEST(HatchDrawer, BrushStyleFollowsTheExactPatternAngleUnlessFilledSolid)
{
    struct Case {
        float angle;
        int32_t solidFill;
        const char *style;
    };
    const Case cases[] = {
        {0, 0, "Horizontal"},
        {45, 0, "BackwardDiagonal"}, // lines rising from lower left to upper right
        {90, 0, "Vertical"},
        {135, 0, "ForwardDiagonal"},
        {30, 0, "DiagonalCross"},
        {180, 0, "DiagonalCross"},   // the angle is compared as it stands, not modulo a half turn
        {44.9f, 0, "DiagonalCross"},
        {45, 1, "Solid"},
        {30, 1, "Solid"},
        {0, 2, "Horizontal"},        // only a flag of exactly 1 fills solid
    };
    for (const Case &c : cases) {
        auto loaded = LoadDrawing();
        Hatch &hatch = AddHatch(*loaded.db, {Square10});
        hatch.patternAngle = c.angle;
        hatch.solidFill = c.solidFill;
        // No pen is set: a hatch has no outline. The brush style is put back afterwards.
        Calls expected = {"Brush(#0000FF," + std::string(c.style) + ")", "BeginPath", Square10Fill};
        if (std::string_view(c.style) != "Solid")
            expected.push_back("Brush(#0000FF,Solid)");
        EXPECT_EQ(test::Record(DrawHatches, *loaded.db, View), expected) << c.angle << " " << c.solidFill;
    }
}

TEST(HatchDrawer, FillColourOfHatchesOutsideBlocks)
{
    struct Case {
        const char *what;
        int colour;
        const char *layer;
        int colourMode;
        const char *brush; // "" when nothing is filled
    };
    const Case cases[] = {
        {"by layer", 256, "WALLS", 1, "Brush(#0000FF,Horizontal)"},
        {"colour 0 counts as by layer", 0, "WALLS", 1, "Brush(#0000FF,Horizontal)"},
        {"own colour", 3, "WALLS", 1, "Brush(#00FF00,Horizontal)"},
        {"unknown layer", 256, "NOSUCH", 1, "Brush(#000000,Horizontal)"},
        {"layer off", 256, "OFF", 1, ""},
        {"layer off, own colour", 3, "OFF", 1, ""},
        {"layer frozen", 3, "FROZEN", 1, ""},
        {"black and white", 3, "WALLS", 0, "Brush(#000000,Horizontal)"},
    };
    for (const Case &c : cases) {
        auto loaded = LoadDrawing();
        AddHatch(*loaded.db, {Square10}, c.layer).colour = c.colour;
        RenderOptions settings;
        settings.colorMode = c.colourMode;
        EXPECT_EQ(BrushAtFill(test::Record(DrawHatches, *loaded.db, View, settings)), c.brush) << c.what;
    }
}

TEST(HatchDrawer, InsertsPassTheirColourToLayerZeroHatchesByTheInsertRule)
{
    struct Case {
        const char *what;
        const char *hatchLayer;
        int hatchColour;
        const char *insertLayer;
        int insertColour;
        int colourMode;
        const char *brush;
    };
    const Case cases[] = {
        {"insert colour", "0", 5, "RED", 3, 1, "Brush(#00FF00,Horizontal)"},
        {"insert colour 0 is palette entry 0, not by layer", "0", 5, "RED", 0, 1, "Brush(#000000,Horizontal)"},
        {"insert by layer", "0", 5, "RED", 256, 1, "Brush(#FF0000,Horizontal)"},
        {"insert on layer 0 passes nothing on", "0", 5, "0", 3, 1, "Brush(#0000FF,Horizontal)"},
        {"hatch on its own layer keeps its colour", "WALLS", 256, "RED", 3, 1, "Brush(#0000FF,Horizontal)"},
        {"insert on a layer that is off", "0", 5, "OFF", 256, 1, ""},
        {"black and white", "0", 5, "RED", 3, 0, "Brush(#000000,Horizontal)"},
    };
    for (const Case &c : cases) {
        auto loaded = LoadDrawing();
        DrawingDatabase &db = *loaded.db;
        AddHatch(db, {Square1}, c.hatchLayer, "B").colour = c.hatchColour;
        test::AddInsert(db, "B", {2, 3, 1, 1, 0}, c.insertLayer).colour = c.insertColour;
        RenderOptions settings;
        settings.colorMode = c.colourMode;
        EXPECT_EQ(BrushAtFill(test::Record(DrawHatches, db, View, settings)), c.brush) << c.what;
    }
}

TEST(HatchDrawer, EachInsertAndArrayCellFillsItsOwnPath)
{
    auto loaded = LoadDrawing();
    DrawingDatabase &db = *loaded.db;
    AddHatch(db, {Square1}, "0", "B").colour = 5;
    Insert &array = test::AddInsert(db, "B", {2, 3, 1, 1, 0}, "RED");
    array.colour = 3;
    array.columnCount = 2;
    array.columnSpacing = 5;
    test::AddInsert(db, "OTHER", {0, 0, 1, 1, 0});
    test::AddInsert(db, "B", {0, 0, 1, 1, 0});
    const Calls expected = {
        "Brush(#0000FF,Horizontal)",
        // The insert on RED passes its green on, to both cells of its array.
        "Brush(#00FF00,Horizontal)",
        "BeginPath", "FillPath(4,14 L 4,14 L 6,14 L 6,12 L 4,12 L 4,14)",
        "BeginPath", "FillPath(14,14 L 14,14 L 16,14 L 16,12 L 14,12 L 14,14)",
        // The insert on layer 0 passes nothing on: the hatch's own blue again.
        "Brush(#0000FF,Horizontal)",
        "BeginPath", "FillPath(0,20 L 0,20 L 2,20 L 2,18 L 0,18 L 0,20)",
        "Brush(#0000FF,Solid)",
    };
    EXPECT_EQ(test::Record(DrawHatches, db, View), expected);

    // An insert whose colour resolves to nothing ends the hatch: later inserts are not visited.
    auto stopped = LoadDrawing();
    AddHatch(*stopped.db, {Square1}, "0", "B");
    test::AddInsert(*stopped.db, "B", {2, 3, 1, 1, 0}, "OFF");
    test::AddInsert(*stopped.db, "B", {0, 0, 1, 1, 0});
    EXPECT_EQ(CountOf(test::Record(DrawHatches, *stopped.db, View), "FillPath"), 0);
}

// A square with a square hole, as a file gives it: two polyline boundary paths.
std::string HatchWithHole(const char *solidFill)
{
    auto path = [](double lo, double hi) {
        return DxfText({{"92", "7"}, {"72", "0"}, {"73", "1"}, {"93", "4"},
                        {"10", std::to_string(lo)}, {"20", std::to_string(lo)}, {"10", std::to_string(hi)}, {"20", std::to_string(lo)},
                        {"10", std::to_string(hi)}, {"20", std::to_string(hi)}, {"10", std::to_string(lo)}, {"20", std::to_string(hi)},
                        {"97", "0"}});
    };
    return DxfText({{"0", "HATCH"}, {"8", "WALLS"}, {"2", "SOLID"}, {"70", solidFill}, {"71", "0"}, {"91", "2"}}) +
           path(0, 10) + path(3, 7) + DxfText({{"75", "0"}, {"76", "1"}, {"98", "0"}});
}

TEST(HatchDrawer, AllLoopsMakeOnePathFilledOnce)
{
    auto loaded = LoadDrawing(HatchWithHole("1"));
    ASSERT_TRUE(loaded.report.Ok());
    ASSERT_EQ(loaded.db->hatches.Size(), 1u);
    const Calls expected = {
        "Brush(#0000FF,Solid)", "BeginPath",
        "FillPath(0,20 L 0,20 L 20,20 L 20,0 L 0,0 L 0,20 | 6,14 L 6,14 L 14,14 L 14,6 L 6,6 L 6,14)",
    };
    EXPECT_EQ(test::Record(DrawHatches, *loaded.db, View), expected);
}

TEST(HatchDrawer, BulgedEdgesFollowTheirArcs)
{
    // A bulge of 1 from (0, 0) to (10, 0) is the half circle below the chord, centre (5, 0),
    // radius 10 pixels: two quarter pieces through (5, -5), each handle 0.5523 of the radius.
    auto loaded = LoadDrawing();
    AddHatch(*loaded.db, {{{0, 0, 1}, {10, 0, 0}, {0, 0, 0}}});
    const Calls calls = test::RecordDrawing(DrawHatches, *loaded.db, View);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "FillPath(0,20 L 0,20 C 0,26 4,30 10,30 C 16,30 20,26 20,20 L 0,20)");

    // Inside a block the arc goes through the insert: turned a quarter turn it bulges to the right.
    auto placed = LoadDrawing();
    AddHatch(*placed.db, {{{0, 0, 1}, {10, 0, 0}, {0, 0, 0}}}, "WALLS", "B");
    test::AddInsert(*placed.db, "B", {0, 0, 1, 1, std::numbers::pi / 2});
    const Calls turned = test::RecordDrawing(DrawHatches, *placed.db, test::ScaledView(-10, 10, 2));
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_EQ(turned[1], "FillPath(20,20 L 20,20 C 26,20 30,16 30,10 C 30,4 26,0 20,0 L 20,20)");
}

TEST(HatchDrawer, EmptyBoundariesDrawNothing)
{
    auto loaded = LoadDrawing();
    AddHatch(*loaded.db, {});
    AddHatch(*loaded.db, {{}, {}});
    EXPECT_TRUE(test::Record(DrawHatches, *loaded.db, View).empty());
}

// ---- Pixels ----

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Blue = 0xFF0000FF;

QImage PaintHatches(DrawingDatabase &db, int size, int dpi, const ViewTransform &view)
{
    QImage image(size, size, QImage::Format_RGB888);
    image.fill(Qt::white);
    const int dotsPerMetre = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        QPainterCanvas canvas(&image);
        RenderOptions settings;
        DrawContext ctx{db, settings, view, canvas};
        DrawHatches(ctx);
    }
    return image;
}

// A hatch with a pattern definition: boundary paths as HatchWithHole gives them (or the outer
// square alone), style 75, then 78 and the lines.
std::string PatternHatch(bool withHole, const char *style, const std::vector<test::Pair> &pattern)
{
    auto path = [](double lo, double hi, const char *flags) {
        return DxfText({{"92", flags}, {"72", "0"}, {"73", "1"}, {"93", "4"},
                        {"10", std::to_string(lo)}, {"20", std::to_string(lo)}, {"10", std::to_string(hi)}, {"20", std::to_string(lo)},
                        {"10", std::to_string(hi)}, {"20", std::to_string(hi)}, {"10", std::to_string(lo)}, {"20", std::to_string(hi)},
                        {"97", "0"}});
    };
    std::string text = DxfText({{"0", "HATCH"}, {"8", "WALLS"}, {"2", "USER"}, {"70", "0"}, {"71", "0"},
                                {"91", withHole ? "2" : "1"}}) +
                       path(0, 10, "3") + (withHole ? path(3, 7, "2") : "") +
                       DxfText({{"75", style}, {"76", "1"}, {"52", "0"}, {"41", "1"}, {"77", "0"}});
    for (const test::Pair &pair : pattern)
        text += pair.first + '\n' + pair.second + '\n';
    return text + DxfText({{"98", "0"}});
}

// The drawn pieces as "x1,y1-x2,y2" in device pixels: each MoveTo with the LineTo after it.
std::vector<std::string> Pieces(const Calls &calls)
{
    std::vector<std::string> pieces;
    std::string from;
    for (const std::string &call : calls) {
        if (call.starts_with("MoveTo("))
            from = call.substr(7, call.size() - 8);
        else if (call.starts_with("LineTo(") && !from.empty()) {
            pieces.push_back(from + "-" + call.substr(7, call.size() - 8));
            from.clear();
        }
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// A pattern is drawn as the lines its definition gives, clipped to the boundary: exactly the
// pieces the same lines give when written as LINE entities.
// Horizontal lines through (0, 1) every 2 units, dashes 3 on and 1 off: on each of the lines
// y = 1, 3, 5, 7, 9 of the square (0, 0) to (10, 10) the pieces 0-3, 4-7 and 8-10.
const std::vector<test::Pair> DashedPattern = {{"78", "1"}, {"53", "0"}, {"43", "0"}, {"44", "1"}, {"45", "0"},
                                               {"46", "2"}, {"79", "2"}, {"49", "3"}, {"49", "-1"}};

// The same pieces as LINE entities.
std::string DashedLines()
{
    std::string lines;
    for (const int y : {1, 3, 5, 7, 9}) {
        for (const auto &[x1, x2] : {std::pair{0, 3}, std::pair{4, 7}, std::pair{8, 10}})
            lines += DxfText({{"0", "LINE"}, {"8", "WALLS"}, {"10", std::to_string(x1)}, {"20", std::to_string(y)},
                              {"11", std::to_string(x2)}, {"21", std::to_string(y)}});
    }
    return lines;
}

TEST(HatchDrawer, PatternLinesMatchTheSameLinesDrawnAsLines)
{
    auto hatch = LoadDrawing(PatternHatch(false, "0", DashedPattern));
    auto twin = LoadDrawing(DashedLines());
    const Calls drawn = test::Record(DrawHatches, *hatch.db, View);
    EXPECT_EQ(Pieces(drawn), Pieces(test::Record(DrawLines, *twin.db, View)));
    EXPECT_EQ(Pieces(drawn).size(), 15u);
    EXPECT_EQ(CountOf(drawn, "FillPath"), 0) << "no brush";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Pen(#0000FF,Solid,1)"), drawn.end()) << "the hatch's own pen";
}

// In a block the pattern goes with the boundary: every insert draws the pieces the same lines
// would draw in that block, whether the block is inserted directly (scaled), or copied into an
// enclosing block (moved) that is inserted.
TEST(HatchDrawer, PatternLinesInBlocksMatchTheSameLinesInBlocks)
{
    struct Case {
        const char *what;
        bool nested;
    };
    auto block = [](const char *name, const std::string &content) {
        return DxfText({{"0", "BLOCK"}, {"8", "0"}, {"2", name}, {"70", "0"}, {"10", "0"}, {"20", "0"}}) + content +
               DxfText({{"0", "ENDBLK"}});
    };
    auto drawing = [&](const std::string &content, bool nested) {
        std::string blocks = block("B", content);
        std::string inserts;
        if (nested) {
            blocks += block("OUTER", DxfText({{"0", "INSERT"}, {"8", "0"}, {"2", "B"}, {"10", "20"}, {"20", "0"}}));
            inserts = DxfText({{"0", "INSERT"}, {"8", "0"}, {"2", "OUTER"}, {"10", "0"}, {"20", "-20"}});
        } else {
            inserts = DxfText({{"0", "INSERT"}, {"8", "0"}, {"2", "B"}, {"10", "0"}, {"20", "0"}}) +
                      DxfText({{"0", "INSERT"}, {"8", "0"}, {"2", "B"}, {"10", "30"}, {"20", "-30"}, {"41", "2"},
                               {"42", "2"}});
        }
        return test::Load(Layers() + DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}}) + blocks + DxfText({{"0", "ENDSEC"}}) +
                          DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + inserts +
                          DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
    };
    const ViewTransform wide = test::ScaledView(0, 10, 4);
    for (const Case c : {Case{"inserted directly", false}, Case{"copied into an enclosing block", true}}) {
        auto hatch = drawing(PatternHatch(false, "0", DashedPattern), c.nested);
        auto twin = drawing(DashedLines(), c.nested);
        ASSERT_TRUE(hatch.report.Ok()) << c.what;
        const std::vector<std::string> pieces = Pieces(test::Record(DrawHatches, *hatch.db, wide));
        EXPECT_EQ(pieces.size(), c.nested ? 15u : 30u) << c.what;
        EXPECT_EQ(pieces, Pieces(test::Record(DrawLines, *twin.db, wide))) << c.what;
    }
}

// The hatch style decides which loops are hatched: islands stay empty unless they are ignored.
// Every piece of a slanted pattern starts and ends on a hatched loop and runs through the
// hatched area.
TEST(HatchDrawer, PatternLinesStayInsideTheHatchedArea)
{
    struct Case {
        const char *what;
        const char *style;
        bool holeHatched;
    };
    for (const Case c : {Case{"normal: the hole stays empty", "0", false}, Case{"outer: so does a first island", "1", false},
                         Case{"islands ignored", "2", true}}) {
        auto loaded = LoadDrawing(PatternHatch(true, c.style, {{"78", "1"}, {"53", "45"}, {"43", "0"}, {"44", "0"},
                                                               {"45", "-0.35355"}, {"46", "0.35355"}, {"79", "0"}}));
        const Hatch &hatch = loaded.db->hatches[0];
        ASSERT_EQ(PatternDrawingOf(hatch), HatchPatternDrawing::Lines) << c.what;
        int pieces = 0;
        bool throughHole = false;
        ForEachPatternSegment(hatch, [&](double x1, double y1, double x2, double y2) {
            ++pieces;
            // 45-degree pieces: their ends lie on the square or the hole.
            EXPECT_NEAR(x2 - x1, y2 - y1, 1e-9) << c.what;
            for (const auto &[x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
                const bool onSquare = std::abs(x) < 1e-9 || std::abs(x - 10) < 1e-9 || std::abs(y) < 1e-9 ||
                                      std::abs(y - 10) < 1e-9;
                const bool onHole = (std::abs(x - 3) < 1e-9 || std::abs(x - 7) < 1e-9 || std::abs(y - 3) < 1e-9 ||
                                     std::abs(y - 7) < 1e-9) && x >= 3 - 1e-9 && x <= 7 + 1e-9 && y >= 3 - 1e-9 && y <= 7 + 1e-9;
                EXPECT_TRUE(onSquare || (!c.holeHatched && onHole)) << c.what << ": " << x << "," << y;
            }
            const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
            throughHole = throughHole || (mx > 3 && mx < 7 && my > 3 && my < 7);
        });
        // Lines 0.5 apart across the diagonal of a 10 square: 28 lines, and the hole cuts some.
        EXPECT_GE(pieces, 28) << c.what;
        EXPECT_EQ(throughHole, c.holeHatched) << c.what;
    }
}

// Which loops of three nested squares (an outer one flagged external, a hole, an island in the
// hole) each style hatches.
TEST(HatchDrawer, StylesChooseTheHatchedLoops)
{
    auto square = [](double lo, double hi) {
        return std::vector<MyPoint>{{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}, {lo, lo, 0}};
    };
    struct Case {
        HatchStyle style;
        std::vector<size_t> loops;
    };
    for (const Case &c : {Case{HatchStyle::Normal, {0, 1, 2}}, Case{HatchStyle::Outer, {0, 1}},
                          Case{HatchStyle::Ignore, {0}}}) {
        Hatch hatch;
        hatch.style = c.style;
        // The island comes first: the order of the loops does not decide their nesting.
        hatch.loops = {square(4, 6), square(0, 10), square(3, 7)};
        hatch.loopFlags = {2, 3, 2};
        std::vector<size_t> expected;
        for (const size_t loop : c.loops)
            expected.push_back(std::vector<size_t>{1, 2, 0}[loop]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(HatchedLoops(hatch), expected) << static_cast<int>(c.style);
    }
}

// The brush stands in where the file gives no definition (no group 78) and where the lines would
// be more than the budget; a definition of no lines draws nothing.
TEST(HatchDrawer, PatternOrBrush)
{
    auto none = LoadDrawing(PatternHatch(false, "0", {}));
    auto empty = LoadDrawing(PatternHatch(false, "0", {{"78", "0"}}));
    auto fine = LoadDrawing(PatternHatch(false, "0", {{"78", "1"}, {"53", "0"}, {"43", "0"}, {"44", "0"}, {"45", "0"},
                                                       {"46", "0.001"}, {"79", "2"}, {"49", "0.001"}, {"49", "-0.001"}}));
    EXPECT_EQ(PatternDrawingOf(none.db->hatches[0]), HatchPatternDrawing::Brush);
    EXPECT_EQ(PatternDrawingOf(empty.db->hatches[0]), HatchPatternDrawing::Nothing);
    EXPECT_GT(EstimatePatternSegments(fine.db->hatches[0]), HatchSegmentBudget);
    EXPECT_EQ(PatternDrawingOf(fine.db->hatches[0]), HatchPatternDrawing::Brush);
    // The load says so, and --info prints what the load says.
    ASSERT_EQ(fine.report.warnings.size(), 1u);
    EXPECT_NE(fine.report.warnings[0].find("1 hatch has a pattern too fine"), std::string::npos) << fine.report.warnings[0];
    EXPECT_TRUE(none.report.warnings.empty());
    EXPECT_TRUE(empty.report.warnings.empty());
    EXPECT_EQ(CountOf(test::Record(DrawHatches, *none.db, View), "FillPath"), 1);
    EXPECT_EQ(CountOf(test::Record(DrawHatches, *fine.db, View), "FillPath"), 1);
    EXPECT_TRUE(test::RecordDrawing(DrawHatches, *empty.db, View).empty());
}

TEST(HatchPixels, HolesStayEmpty)
{
    auto loaded = LoadDrawing(HatchWithHole("1"));
    const QImage image = PaintHatches(*loaded.db, 20, 96, View);
    EXPECT_EQ(image.pixel(2, 2), Blue) << "between the loops";
    EXPECT_EQ(image.pixel(17, 10), Blue);
    EXPECT_EQ(image.pixel(10, 10), White) << "inside the hole";
    EXPECT_EQ(image.pixel(7, 7), White);
}

TEST(HatchPixels, PatternsKeepTheirLookOnFinerDevices)
{
    // Hatch lines are 8 pixels apart on a 96-dpi screen. A 192-dpi target (a print, a large
    // export) scales the pattern with its resolution: lines 2 pixels thick, 16 apart, the same
    // size on paper.
    struct Case {
        int dpi;
        int period;
        int thickness;
    };
    for (const Case c : {Case{96, 8, 1}, Case{192, 16, 2}}) {
        auto loaded = LoadDrawing();
        AddHatch(*loaded.db, {Square10});
        const QImage image = PaintHatches(*loaded.db, 64, c.dpi, test::ScaledView(0, 10, 6.4));
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(30, y) == Blue)
                rows.push_back(y);
        ASSERT_EQ(rows.size(), static_cast<size_t>(64 / c.period * c.thickness)) << c.dpi;
        for (size_t i = c.thickness; i < rows.size(); i += c.thickness) {
            EXPECT_EQ(rows[i] - rows[i - c.thickness], c.period) << c.dpi << " dpi, row " << rows[i];
            EXPECT_EQ(rows[i + c.thickness - 1] - rows[i], c.thickness - 1) << c.dpi << " dpi, row " << rows[i];
        }
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(image.pixel(x, rows[0]), Blue) << c.dpi << " dpi: a horizontal line runs across, x " << x;
    }
}

// ---- SOLID and TRACE ----

std::string Corners(const char *kind, std::array<double, 8> c, const char *layer = "WALLS")
{
    return DxfText({{"0", kind}, {"8", layer}, {"10", std::to_string(c[0])}, {"20", std::to_string(c[1])},
                    {"11", std::to_string(c[2])}, {"21", std::to_string(c[3])}, {"12", std::to_string(c[4])},
                    {"22", std::to_string(c[5])}, {"13", std::to_string(c[6])}, {"23", std::to_string(c[7])}});
}

TEST(SolidAndTraceDrawers, CornerOrders)
{
    struct Case {
        const char *what;
        const char *kind;
        std::array<double, 8> corners;
        const char *polygon;
    };
    const Case cases[] = {
        // Corners 3 and 4 are crosswise in the file: joined 1, 2, 4, 3 they make a square.
        {"square", "SOLID", {0, 0, 10, 0, 0, 10, 10, 10}, "Polygon(0,20 20,20 20,0 0,0)"},
        {"the same square as a trace", "TRACE", {0, 0, 10, 0, 0, 10, 10, 10}, "Polygon(0,20 20,20 20,0 0,0)"},
        {"triangle closed on corner 1", "SOLID", {0, 0, 10, 0, 5, 10, 0, 0}, "Polygon(0,20 20,20 10,0 0,20)"},
        {"triangle with corner 4 on corner 3", "SOLID", {0, 0, 10, 0, 5, 10, 5, 10}, "Polygon(0,20 20,20 10,0 10,0)"},
        // A trace makes no triangle test: its polygon folds back on itself and encloses nothing.
        {"degenerate trace", "TRACE", {0, 0, 10, 0, 5, 10, 0, 0}, "Polygon(0,20 20,20 0,20 10,0)"},
        {"coinciding corners", "SOLID", {3, 3, 3, 3, 3, 3, 3, 3}, "Polygon(6,14 6,14 6,14 6,14)"},
    };
    for (const Case &c : cases) {
        auto loaded = LoadDrawing(Corners(c.kind, c.corners));
        const test::DrawFn draw = std::string_view(c.kind) == "SOLID" ? DrawSolids : DrawTraces;
        EXPECT_EQ(test::RecordDrawing(draw, *loaded.db, View), Calls{c.polygon}) << c.what;
    }
}

TEST(SolidAndTraceDrawers, PenBrushAndHiddenLayers)
{
    struct Case {
        const char *what;
        const char *layer;
        int colourMode;
        Calls calls;
    };
    const Case cases[] = {
        {"filled and outlined in the layer's colour", "WALLS", 1,
         {"Pen(#0000FF,Solid,1)", "Brush(#0000FF,Solid)", "Polygon(0,20 20,20 20,0 0,0)"}},
        {"black and white", "WALLS", 0,
         {"Brush(#000000,Solid)", "Pen(#000000,Solid,1)", "Polygon(0,20 20,20 20,0 0,0)"}},
        {"layer off", "OFF", 1, {}},
        {"layer frozen", "FROZEN", 1, {}},
    };
    for (const char *kind : {"SOLID", "TRACE"}) {
        for (const Case &c : cases) {
            auto loaded = LoadDrawing(Corners(kind, {0, 0, 10, 0, 0, 10, 10, 10}, c.layer));
            RenderOptions settings;
            settings.colorMode = c.colourMode;
            const test::DrawFn draw = std::string_view(kind) == "SOLID" ? DrawSolids : DrawTraces;
            EXPECT_EQ(test::Record(draw, *loaded.db, View, settings), c.calls) << kind << ": " << c.what;
        }
    }
}

TEST(SolidAndTraceDrawers, BlockInstances)
{
    auto loaded = LoadDrawing();
    DrawingDatabase &db = *loaded.db;
    Solid &triangle = test::AddRecord(db, db.solids, "B");
    triangle.x2 = 1;
    triangle.x3 = 0.5;
    triangle.y3 = 1;
    // Scaled twice and turned a quarter turn about (5, 5): the triangle test sees the placed
    // corners, and corner 4 still lies on corner 1.
    test::AddInsert(db, "B", {5, 5, 2, 2, 90 * 3.1415926536 / 180}, "RED").colour = 0;
    const Calls expected = {
        // The solid's own attributes first: layer "0" is black.
        "Pen(#000000,Solid,1)", "Brush(#000000,Solid)",
        // The insert on RED with colour 0: the pen treats 0 as by layer (red), the fill takes
        // palette entry 0 (black).
        "Pen(#FF0000,Solid,1)", "Polygon(10,10 10,6 6,8 10,10)",
    };
    EXPECT_EQ(test::Record(DrawSolids, db, View), expected);

    // The arrowhead a leader places is a block SOLID drawn through the leader's insert.
    auto leader = LoadDrawing(DxfText({{"0", "LEADER"}, {"8", "WALLS"}, {"3", "Standard"}, {"76", "2"},
                                       {"10", "0"}, {"20", "10"}, {"10", "10"}, {"20", "10"}}));
    ASSERT_TRUE(leader.report.Ok());
    EXPECT_EQ(test::RecordDrawing(DrawSolids, *leader.db, View), Calls{})
        << "no dimension style named Standard, so no arrow";
    auto styled = test::Load(DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "DIMSTYLE"}, {"2", "Standard"},
                                      {"41", "2.5"}, {"0", "ENDSEC"}}) +
                             test::EntitiesSection({{"0", "LEADER"}, {"3", "Standard"}, {"76", "2"}, {"10", "0"},
                                                    {"20", "10"}, {"10", "10"}, {"20", "10"}}));
    ASSERT_TRUE(styled.report.Ok());
    // Tip on the first vertex, 2.5 long towards the second, 2 x 0.41675 wide.
    EXPECT_EQ(test::RecordDrawing(DrawSolids, *styled.db, View), Calls{"Polygon(0,0 5,-1 5,1 5,1)"});
}

// ---- 3DFACE ----

TEST(DfaceDrawer, OutlinesAllFourEdgesInCornerOrder)
{
    auto loaded = LoadDrawing(DxfText({{"0", "3DFACE"}, {"8", "WALLS"}, {"70", "15"}, {"10", "0"}, {"20", "0"},
                                       {"11", "10"}, {"21", "0"}, {"12", "10"}, {"22", "10"}, {"13", "0"}, {"23", "10"}}));
    ASSERT_EQ(loaded.db->dfaces.Size(), 1u);
    // Every edge is drawn although the flags hide all four; the brush is not touched.
    const Calls expected = {"Pen(#0000FF,Solid,1)", "MoveTo(0,20)", "LineTo(20,20)", "LineTo(20,0)",
                            "LineTo(0,0)",          "LineTo(0,20)"};
    EXPECT_EQ(test::Record(DrawDfaces, *loaded.db, View), expected);

    // Inside a block, once per insert, with the pen of each instance.
    auto placed = LoadDrawing();
    Dface &face = test::AddRecord(*placed.db, placed.db->dfaces, "B");
    face.x2 = face.x3 = face.y3 = face.y4 = 1;
    test::AddInsert(*placed.db, "B", {2, 3, 1, 1, 0}, "RED");
    const Calls instance = {"Pen(#000000,Solid,1)", "Pen(#FF0000,Solid,1)", "MoveTo(4,14)", "LineTo(6,14)",
                            "LineTo(6,12)",         "LineTo(4,12)",         "LineTo(4,14)"};
    EXPECT_EQ(test::Record(DrawDfaces, *placed.db, View), instance);
}

// ---- WIPEOUT ----

// A wipeout on layer RED over the square (2, 2) to (8, 8), its clip as `clip` gives it: the
// polygon of the four corners in the image's pixels (71 = 2), two corners of a rectangle
// (71 = 1), or none (the whole one-pixel image).
std::string WipeoutSquare(const std::string &clip)
{
    return DxfText({{"0", "WIPEOUT"}, {"8", "RED"}, {"100", "AcDbWipeout"}, {"90", "0"}, {"10", "2"}, {"20", "2"},
                    {"30", "0"}, {"11", "6"}, {"21", "0"}, {"31", "0"}, {"12", "0"}, {"22", "6"}, {"32", "0"},
                    {"13", "1"}, {"23", "1"}, {"70", "7"}, {"280", "1"}}) +
           clip;
}

const std::string PolygonClip = DxfText({{"71", "2"}, {"91", "5"}, {"14", "-0.5"}, {"24", "0.5"}, {"14", "0.5"},
                                         {"24", "0.5"}, {"14", "0.5"}, {"24", "-0.5"}, {"14", "-0.5"},
                                         {"24", "-0.5"}, {"14", "-0.5"}, {"24", "0.5"}});
const std::string RectangleClip =
    DxfText({{"71", "1"}, {"91", "2"}, {"14", "-0.5"}, {"24", "-0.5"}, {"14", "0.5"}, {"24", "0.5"}});

std::string HorizontalLine(double y, const char *layer = "WALLS")
{
    return DxfText({{"0", "LINE"}, {"8", layer}, {"10", "0"}, {"20", std::to_string(y)}, {"11", "10"},
                    {"21", std::to_string(y)}});
}

// The OBJECTS section with a WIPEOUTVARIABLES object whose display flag is `frame`.
std::string WipeoutVariables(const char *frame)
{
    return DxfText({{"0", "SECTION"}, {"2", "OBJECTS"}, {"0", "WIPEOUTVARIABLES"}, {"5", "31"},
                    {"100", "AcDbWipeoutVariables"}, {"70", frame}, {"0", "ENDSEC"}});
}

// Ten pixels a unit: the drawing's (0, 10) to (10, 0) on 100 x 100 pixels.
const ViewTransform WipeoutView = test::ScaledView(0, 10, 10);

QImage PaintEverything(DrawingDatabase &db)
{
    QImage image(100, 100, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        QPainterCanvas canvas(&image);
        RenderOptions settings;
        DrawContext ctx{db, settings, WipeoutView, canvas};
        DrawAllEntities(ctx);
    }
    return image;
}

// The colour found at the drawing point (x, y) or a pixel beside it, white when there is none.
QRgb InkNear(const QImage &image, double x, double y)
{
    const int px = static_cast<int>(std::lround(x * 10)), py = static_cast<int>(std::lround((10 - y) * 10));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint at(px + dx, py + dy);
            if (image.rect().contains(at) && image.pixel(at) != White)
                return image.pixel(at);
        }
    }
    return White;
}

constexpr QRgb Red = 0xFFFF0000;

// A wipeout hides what it covers of a line drawn before it, and nothing of one drawn after it; its
// frame shows in its own colour unless the drawing's wipeout variables switch frames off.
TEST(WipeoutPixels, HidesWhatWasDrawnBeforeIt)
{
    struct Case {
        const char *what;
        std::string clip;
        std::string objects;
        bool frame;
    };
    const Case cases[] = {
        {"polygon clip, frames by default", PolygonClip, "", true},
        {"rectangle clip", RectangleClip, "", true},
        {"no clip: the whole image", "", "", true},
        {"frames switched off", PolygonClip, WipeoutVariables("0"), false},
        {"frames switched on", PolygonClip, WipeoutVariables("1"), true},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(Layers() + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + HorizontalLine(5) +
                                 WipeoutSquare(c.clip) + HorizontalLine(3) + DxfText({{"0", "ENDSEC"}}) + c.objects +
                                 DxfText({{"0", "EOF"}}));
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        EXPECT_TRUE(loaded.report.unsupportedNames.empty()) << c.what;
        ASSERT_EQ(loaded.db->wipeouts.Size(), 1u) << c.what;
        const QImage image = PaintEverything(*loaded.db);
        EXPECT_EQ(InkNear(image, 1, 5), Blue) << c.what << ": the line before it, outside";
        EXPECT_EQ(InkNear(image, 5, 5), White) << c.what << ": the line before it, covered";
        EXPECT_EQ(InkNear(image, 9, 5), Blue) << c.what;
        EXPECT_EQ(InkNear(image, 5, 3), Blue) << c.what << ": the line after it";
        EXPECT_EQ(InkNear(image, 2, 6.5), c.frame ? Red : White) << c.what << ": the frame";
        EXPECT_EQ(InkNear(image, 6.5, 8), c.frame ? Red : White) << c.what << ": the frame";
    }
}

// A wipeout inside a block covers what was drawn before its insert; the block's own lines are
// drawn over it.
TEST(WipeoutPixels, BlockWipeoutsCoverWhatLiesBeforeTheirInsert)
{
    const std::string blocks =
        DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"8", "0"}, {"2", "TAG"}, {"70", "0"}, {"10", "0"},
                 {"20", "0"}, {"0", "WIPEOUT"}, {"8", "0"}, {"10", "-1"}, {"20", "-1"}, {"11", "2"}, {"21", "0"},
                 {"12", "0"}, {"22", "2"}, {"13", "1"}, {"23", "1"}, {"0", "LINE"}, {"8", "RED"}, {"10", "0"},
                 {"20", "-0.5"}, {"11", "0"}, {"21", "0.5"}, {"0", "ENDBLK"}, {"0", "ENDSEC"}});
    auto loaded = test::Load(Layers() + blocks + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + HorizontalLine(5) +
                             DxfText({{"0", "INSERT"}, {"8", "0"}, {"2", "TAG"}, {"10", "5"}, {"20", "5"}}) +
                             HorizontalLine(4.5) + DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
    ASSERT_TRUE(loaded.report.Ok());
    const QImage image = PaintEverything(*loaded.db);
    EXPECT_EQ(InkNear(image, 3, 5), Blue) << "outside the block";
    EXPECT_EQ(InkNear(image, 5.6, 5), White) << "under the wipeout";
    EXPECT_EQ(InkNear(image, 5, 5.3), Red) << "the block's own line";
    EXPECT_EQ(InkNear(image, 5.6, 4.5), Blue) << "a line after the insert";
}

// Each record of a block is drawn at every instance, whichever pass over the drawing the insert
// falls in: the first record's view of where the instances lie serves the second, across the
// pass a wipeout begins, and an insert outside the view hides only itself.
TEST(WipeoutPixels, EveryRecordOfABlockReachesEveryInstanceInEveryPass)
{
    auto mark = [](double x) {
        return DxfText({{"0", "LINE"}, {"8", "RED"}, {"10", std::to_string(x)}, {"20", "-0.2"},
                        {"11", std::to_string(x)}, {"21", "0.2"}});
    };
    const std::string blocks = DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"8", "0"}, {"2", "MARK"},
                                        {"70", "0"}, {"10", "0"}, {"20", "0"}}) +
                               mark(0) + mark(0.5) + DxfText({{"0", "ENDBLK"}, {"0", "ENDSEC"}});
    auto insert = [](double x, const char *columns) {
        return DxfText({{"0", "INSERT"}, {"8", "0"}, {"2", "MARK"}, {"10", std::to_string(x)}, {"20", "9"},
                        {"70", columns}, {"44", "2"}});
    };
    auto loaded = test::Load(Layers() + blocks + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + insert(100, "1") +
                             insert(1, "1") + WipeoutSquare(PolygonClip) + insert(3, "3") +
                             DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
    ASSERT_TRUE(loaded.report.Ok());
    const QImage image = PaintEverything(*loaded.db);
    for (const double x : {1.0, 3.0, 5.0, 7.0})
        for (const double offset : {0.0, 0.5})
            EXPECT_EQ(InkNear(image, x + offset, 9), Red) << "the instance at " << x << ", its line at +" << offset;
}

} // namespace
} // namespace corvane
