/*
 * Checks how loading resolves INSERT entities found inside block definitions and how top-level
 * inserts are recorded. Block and Drawing assemble DXF text from code/value pairs through
 * test::DxfText. test::Load or LoadDxfText parses that text into a DrawingDatabase, and LinesOf
 * picks the database's lines by the block that holds them. The cases cover copies under scale,
 * rotation and mirroring, chains resolved whatever the order of definitions, self-insertion and a
 * copy budget that stop runaway nesting, insert arrays and invisibility, and lookup by block name.
 */
#include "dxf/nested_inserts.h"
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::DxfText;

constexpr double Tolerance = 1e-9;

// Emits the BLOCK header with its name (code 2) and base point (codes 10 and 20), then the given
// entities, then ENDBLK; std::to_string writes the base with six decimals, such as 10.000000.
std::string Block(const std::string &name, std::initializer_list<test::Pair> contents, double baseX = 0, double baseY = 0)
{
    return DxfText({{"0", "BLOCK"}, {"2", name}, {"10", std::to_string(baseX)}, {"20", std::to_string(baseY)}}) +
           DxfText(contents) + DxfText({{"0", "ENDBLK"}});
}

// Wraps the block definitions in a BLOCKS section and follows it with an ENTITIES section, which
// is empty unless entities are given.
std::string Drawing(const std::string &blocks, std::initializer_list<test::Pair> entities = {})
{
    return DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}}) + blocks + DxfText({{"0", "ENDSEC"}}) +
           test::EntitiesSection(entities);
}

// Returns pointers into db.lines in stored order, so they stay usable only while the database is
// left unchanged.
std::vector<const Line *> LinesOf(const DrawingDatabase &db, std::string_view block)
{
    std::vector<const Line *> lines;
    for (const Line &line : db.lines) {
        if (line.blockName == block)
            lines.push_back(&line);
    }
    return lines;
}

TEST(NestedInserts, CopiesEveryKindWithScaleRotationAndMirror)
{
    const std::string inner = Block("Inner", {
        {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"},
        {"0", "CIRCLE"}, {"10", "1"}, {"20", "0"}, {"40", "2"},
        {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "0"}, {"51", "90"},
        {"0", "POINT"}, {"10", "3"}, {"20", "4"},
        {"0", "ELLIPSE"}, {"10", "0"}, {"20", "0"}, {"11", "2"}, {"21", "0"}, {"40", "0.5"}, {"41", "0"}, {"42", "1"},
        {"0", "SOLID"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"}, {"12", "0"}, {"22", "1"},
    });
    // One placement of Inner inside Outer, with the values expected for its copies: the line's far
    // end, the circle's radius, the arc's angles in radians and the point.
    struct Case {
        const char *what;
        const char *scaleX, *scaleY, *rotation;
        double lineEndX, lineEndY, radius, arcStart, arcEnd, pointX, pointY;
    };
    const double pi = std::acos(-1.0);
    // Worked for the first case: the point (3, 4) scaled by (1, 3) is (3, 12), placed at (110, 0)
    // it is (113, 12), and less the outer base (10, 0) it is (103, 12); the line's end (10, 0)
    // gives 110 the same way.
    const Case cases[] = {
        {"scales 1 and 3: circles take the mean", "1", "3", "0", 110, 0, 4, 0, pi / 2, 103, 12},
        {"turned 90 degrees", "1", "1", "90", 100, 10, 2, pi / 2, pi, 96, 3},
        {"mirrored in X: the arc runs from 90 to 180 degrees", "-1", "1", "0", 90, 0, 2, pi / 2, pi, 97, 4},
    };
    for (const Case &c : cases) {
        // The outer block comes first: copies no longer depend on the order of definitions.
        const std::string outer = Block("Outer", {{"0", "INSERT"}, {"2", "Inner"}, {"10", "110"}, {"20", "0"},
                                                  {"41", c.scaleX}, {"42", c.scaleY}, {"50", c.rotation}},
                                        10, 0);
        auto loaded = test::Load(Drawing(outer + inner));
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        const DrawingDatabase &db = *loaded.db;
        const auto lines = LinesOf(db, "Outer");
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_TRUE(lines[0]->copied);
        EXPECT_NEAR(lines[0]->x1, 100, Tolerance) << c.what << ": shifted by the outer base (10, 0)";
        EXPECT_NEAR(lines[0]->x2, c.lineEndX, Tolerance) << c.what;
        EXPECT_NEAR(lines[0]->y2, c.lineEndY, Tolerance) << c.what;

        // Index 0 holds Inner's own circle and index 1 its copy into Outer; the arcs and points
        // below are read the same way.
        ASSERT_EQ(db.circles.Size(), 2u) << c.what;
        EXPECT_NEAR(db.circles[1].radius, c.radius, Tolerance) << c.what;
        ASSERT_EQ(db.arcs.Size(), 2u) << c.what;
        EXPECT_NEAR(db.arcs[1].startAngle, c.arcStart, 1e-9) << c.what;
        EXPECT_NEAR(db.arcs[1].endAngle, c.arcEnd, 1e-9) << c.what;
        ASSERT_EQ(db.points.Size(), 2u) << c.what;
        EXPECT_NEAR(db.points[1].pointX, c.pointX, Tolerance) << c.what;
        EXPECT_NEAR(db.points[1].pointY, c.pointY, Tolerance) << c.what;
        EXPECT_EQ(db.ellipses.Size(), 2u) << c.what;
        EXPECT_EQ(db.solids.Size(), 3u) << c.what << ": the source, its copy and the arrowhead";

        // The outer block's box covers the copies.
        ASSERT_TRUE(FindBlockByName(loaded.db->blocks, "Outer")) << c.what;
        // The check reads Current(), so it expects FindBlockByName to have left the block list's
        // cursor on Outer.
        EXPECT_TRUE(loaded.db->blocks.Current().box.IsComplete()) << c.what;
    }
}

// *D1 is a name that InsertsDrawing leaves out unless dimension blocks are asked for, yet its
// insert of Arrow is still copied. Top is defined before Middle but still receives Arrow's line
// through Middle, so resolution follows the chain and not the file order.
TEST(NestedInserts, DimensionBlocksGetOrdinaryBlocksAndChainsResolveInnerFirst)
{
    const std::string blocks = Block("*D1", {{"0", "INSERT"}, {"2", "Arrow"}, {"10", "5"}, {"20", "5"}}) +
                               Block("Top", {{"0", "INSERT"}, {"2", "Middle"}, {"10", "100"}, {"20", "0"}}) +
                               Block("Middle", {{"0", "INSERT"}, {"2", "Arrow"}, {"10", "10"}, {"20", "0"}}) +
                               Block("Arrow", {{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"}});
    auto loaded = test::Load(Drawing(blocks, {{"0", "INSERT"}, {"2", "Top"}, {"10", "0"}, {"20", "0"}}));
    ASSERT_TRUE(loaded.report.Ok());
    EXPECT_TRUE(loaded.report.warnings.empty());
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(LinesOf(db, "*D1").size(), 1u);
    EXPECT_EQ(LinesOf(db, "*D1")[0]->x1, 5);
    ASSERT_EQ(LinesOf(db, "Middle").size(), 1u);
    ASSERT_EQ(LinesOf(db, "Top").size(), 1u) << "Top copies Middle after Middle has copied Arrow";
    // 100 comes from Top's insert of Middle and 10 from Middle's insert of Arrow; Arrow's line is
    // one unit long, so the extents run from 110 to 111.
    EXPECT_EQ(LinesOf(db, "Top")[0]->x1, 110);
    // The top-level insert of Top takes the box Top got from its copies.
    EXPECT_EQ(db.drawingExtents.minX, 110);
    EXPECT_EQ(db.drawingExtents.maxX, 111);
}

// Each LINE carries only its end code 11, so its start stays at the origin. A block that inserts
// itself, directly or through B, must raise a single warning.
TEST(NestedInserts, SelfInsertionAndRunawayNestingStop)
{
    struct Case {
        const char *what;
        std::string blocks;
    };
    const Case cases[] = {
        {"directly", Block("A", {{"0", "LINE"}, {"11", "1"}, {"0", "INSERT"}, {"2", "A"}})},
        {"through another block",
         Block("A", {{"0", "LINE"}, {"11", "1"}, {"0", "INSERT"}, {"2", "B"}}) +
             Block("B", {{"0", "LINE"}, {"11", "2"}, {"0", "INSERT"}, {"2", "A"}})},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(Drawing(c.blocks));
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        ASSERT_EQ(loaded.report.warnings.size(), 1u) << c.what;
        EXPECT_NE(loaded.report.warnings[0].find("contains it again"), std::string::npos) << c.what;
        EXPECT_LE(loaded.db->lines.Size(), 3u) << c.what;
    }

    // Every level inserts the one below ten times: 10^6 copies at the fourth level. The budget
    // stops them.
    const std::string names[] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6"};
    // L0 holds one line, and each later level inserts the level below ten times at x = 0 to 9, so
    // each level asks for ten times as many lines as the one before.
    std::string blocks = Block(names[0], {{"0", "LINE"}, {"11", "1"}});
    for (int level = 1; level <= 6; ++level) {
        blocks += DxfText({{"0", "BLOCK"}, {"2", names[level]}});
        for (int i = 0; i < 10; ++i)
            blocks += DxfText({{"0", "INSERT"}, {"2", names[level - 1]}, {"10", std::to_string(i)}});
        blocks += DxfText({{"0", "ENDBLK"}});
    }
    DrawingDatabase db;
    LoadOptions options;
    // 1 << 20 bytes is 1,048,576, the 1 MB the warning is expected to name.
    options.copyBudget = size_t{1} << 20;
    const LoadReport report = LoadDxfText(Drawing(blocks), "deep.dxf", db, options);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("1 MB"), std::string::npos);
    // Each copied line costs its record and its place in the index: the budget holds thousands,
    // not the million the blocks ask for.
    EXPECT_GT(db.lines.Size(), 5000u);
    // Each copy costs more than sizeof(Line), so the budget divided by that size, plus a little
    // slack, bounds the line count from above.
    EXPECT_LT(db.lines.Size(), (size_t{1} << 20) / sizeof(Line) + 2);
}

// The first insert places Box at (100, 50) with X scale 2, a turn of 90 degrees, and an array of 3
// columns by 2 rows spaced 10 and 5 (codes 70, 71, 44, 45). The second names a block that is never
// defined. The third is invisible (60 = 1) and carries an ATTRIB ended by SEQEND.
TEST(Inserts, RecordsSuppressionArraysAndExtents)
{
    const std::string blocks = Block("Box", {{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "2"}, {"21", "1"}});
    auto loaded = test::Load(Drawing(blocks, {
        {"0", "INSERT"}, {"2", "Box"}, {"8", "DOORS"}, {"62", "3"}, {"10", "100"}, {"20", "50"}, {"41", "2"}, {"50", "90"},
        {"70", "3"}, {"71", "2"}, {"44", "10"}, {"45", "5"},
        {"0", "INSERT"}, {"2", "Unknown"}, {"10", "-500"}, {"20", "-500"},
        {"0", "INSERT"}, {"2", "Box"}, {"60", "1"}, {"66", "1"},
        {"0", "ATTRIB"}, {"1", "hidden"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"0", "SEQEND"},
    }));
    ASSERT_TRUE(loaded.report.Ok());
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(db.inserts.Size(), 2u) << "the invisible insert is not kept";
    EXPECT_EQ(db.texts.Size(), 0u) << "its attributes are hidden with it";
    const Insert &insert = db.inserts[0];
    EXPECT_EQ(insert.layer, "DOORS");
    EXPECT_EQ(insert.colour, 3);
    EXPECT_NEAR(insert.placement.rotation, std::acos(0.0), 1e-9);
    EXPECT_EQ(ArrayOf(insert).Cells(), 6);

    // Rotated 90 degrees, columns run up and rows run left: the far cell sits at
    // (100 - 5, 50 + 2 * 10), and the block's corner (2, 1) scaled by 2 lands 1 left, 4 up of it.
    const InsertPlacement far = ArrayOf(insert).Cell(insert.placement, 5);
    EXPECT_NEAR(far.insertX, 95, 1e-9);
    EXPECT_NEAR(far.insertY, 70, 1e-9);
    // The unknown block adds nothing; the array's cells all lie inside the extents.
    EXPECT_NEAR(db.drawingExtents.minX, 94, 1e-9);
    EXPECT_NEAR(db.drawingExtents.maxX, 100, 1e-9);
    EXPECT_NEAR(db.drawingExtents.minY, 50, 1e-9);
    EXPECT_NEAR(db.drawingExtents.maxY, 74, 1e-9);

    // Hostile counts cannot make one insert stand for more than a million cells.
    EXPECT_EQ(InsertArray::Of(30000, 30000, 1, 1).Cells(), 990000);
    EXPECT_EQ(InsertArray::Of(-4, 0, 1, 1).Cells(), 1);
}

// Inserts of A, B, A, *D1 and C are built directly. InsertsDrawing must return their positions in
// list order, find *D1 only when dimension blocks are asked for, and return nothing for the
// unknown Z.
TEST(Inserts, InsertsDrawingABlockInListOrder)
{
    DrawingDatabase db;
    for (const char *name : {"A", "B", "A", "*D1", "C"}) {
        Insert insert;
        insert.insertedBlock = db.names.Intern(name);
        db.inserts.Append(insert);
    }
    struct Case {
        const char *name;
        bool dimensionBlocks;
        std::vector<size_t> positions;
    };
    const Case cases[] = {
        {"A", true, {0, 2}}, {"C", true, {4}}, {"Z", true, {}}, {"*D1", true, {3}}, {"*D1", false, {}},
    };
    for (const Case &c : cases) {
        const auto found = InsertsDrawing(db.inserts, c.name, c.dimensionBlocks);
        EXPECT_EQ(std::vector<size_t>(found.begin(), found.end()), c.positions) << c.name;
    }
}

} // namespace
} // namespace corvane
