// ACAD_TABLE entities: each draws the anonymous block its group 2 names, placed by its insertion
// point and direction vector exactly as an INSERT of that block would place it.

#include "render/render_driver.h"

#include "dxf/test_support.h"
#include "render/drawer_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using test::DxfText;

// A block "*T1" of a two-cell table: its frame, the line between the cells and a cell text.
std::string TableBlock()
{
    return DxfText({{"0", "SECTION"}, {"2", "BLOCKS"},
                    {"0", "BLOCK"}, {"8", "0"}, {"2", "*T1"}, {"70", "1"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
                    {"0", "LWPOLYLINE"}, {"8", "0"}, {"90", "4"}, {"70", "1"},
                    {"10", "0"}, {"20", "0"}, {"10", "8"}, {"20", "0"}, {"10", "8"}, {"20", "-2"}, {"10", "0"}, {"20", "-2"},
                    {"0", "LINE"}, {"8", "0"}, {"10", "4"}, {"20", "0"}, {"11", "4"}, {"21", "-2"},
                    {"0", "TEXT"}, {"8", "0"}, {"10", "0.5"}, {"20", "-1.5"}, {"40", "1"}, {"1", "A1"},
                    {"0", "ENDBLK"}, {"0", "ENDSEC"}});
}

test::Loaded LoadWithEntities(const std::string &entities)
{
    return test::Load(TableBlock() + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + entities +
                      DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
}

// A table of block `block` at (20, 10) whose rows run along (0, 1); its cell data repeats
// groups 2, 10 and 11 with meanings of their own.
std::string Table(const char *block)
{
    return DxfText({{"0", "ACAD_TABLE"}, {"8", "0"}, {"62", "3"}, {"100", "AcDbBlockReference"}, {"2", block},
                    {"10", "20"}, {"20", "10"}, {"30", "0"}, {"100", "AcDbTable"}, {"280", "0"},
                    {"11", "0"}, {"21", "1"}, {"31", "0"}, {"91", "1"}, {"92", "2"},
                    {"171", "1"}, {"1", "A1"}, {"2", "more text"}, {"10", "99"}, {"11", "99"}});
}

const ViewTransform View = test::ScaledView(0, 40, 10);

test::Calls DrawEverything(DrawingDatabase &db)
{
    return test::Record([](DrawContext &ctx) { DrawAllEntities(ctx); }, db, View);
}

TEST(TableDrawer, DrawsItsBlockAsAnInsertWouldAndIsSupported)
{
    auto table = LoadWithEntities(Table("*T1"));
    auto insert = LoadWithEntities(DxfText({{"0", "INSERT"}, {"8", "0"}, {"62", "3"}, {"2", "*T1"}, {"10", "20"},
                                            {"20", "10"}, {"50", "90"}}));
    ASSERT_TRUE(table.report.Ok());
    EXPECT_TRUE(table.report.unsupportedNames.empty());
    ASSERT_EQ(table.db->inserts.Size(), 1u);
    const test::Calls drawn = DrawEverything(*table.db);
    EXPECT_EQ(drawn, DrawEverything(*insert.db));
    // The frame turned a quarter: its far corner (8, -2) lands at (22, 18), pixel (220, 220).
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "LineTo(220,220)"), drawn.end());
    EXPECT_NE(std::find_if(drawn.begin(), drawn.end(), [](const std::string &c) { return c.find("A1") != std::string::npos; }),
              drawn.end()) << "the cell text";
    // The extents hold the placed block, not the insertion point alone.
    EXPECT_DOUBLE_EQ(table.db->drawingExtents.minX, 20);
    EXPECT_DOUBLE_EQ(table.db->drawingExtents.maxX, 22);
    EXPECT_DOUBLE_EQ(table.db->drawingExtents.maxY, 18);
    // The table counts as no insert of the file's own.
    EXPECT_TRUE(table.db->inserts[0].generated);
}

TEST(TableDrawer, TableWithoutItsBlockIsReportedUnsupported)
{
    auto missing = LoadWithEntities(Table("*T9"));
    ASSERT_TRUE(missing.report.Ok());
    EXPECT_EQ(missing.report.unsupportedNames, (std::vector<std::string>{"ACAD_TABLE"}));
    EXPECT_EQ(missing.db->inserts.Size(), 0u);
    EXPECT_TRUE(test::RecordDrawing([](DrawContext &ctx) { DrawAllEntities(ctx); }, *missing.db, View).empty());
}

// A table inside a block is drawn with every insert of that block.
TEST(TableDrawer, TableInsideABlockDrawsWithItsInserts)
{
    const std::string blocks = TableBlock();
    const std::string outer = DxfText({{"0", "BLOCK"}, {"8", "0"}, {"2", "OUTER"}, {"70", "0"}, {"10", "0"}, {"20", "0"}}) +
                              Table("*T1") + DxfText({{"0", "ENDBLK"}});
    // The outer block goes inside the BLOCKS section, before its ENDSEC.
    const std::string text = blocks.substr(0, blocks.rfind("0\nENDSEC\n")) + outer + DxfText({{"0", "ENDSEC"}}) +
                             DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "INSERT"}, {"8", "0"}, {"62", "3"},
                                      {"2", "OUTER"}, {"10", "0"}, {"20", "0"}, {"0", "ENDSEC"}, {"0", "EOF"}});
    auto nested = test::Load(text);
    ASSERT_TRUE(nested.report.Ok());
    auto table = LoadWithEntities(Table("*T1"));
    const test::Calls drawn = test::RecordDrawing([](DrawContext &ctx) { DrawAllEntities(ctx); }, *nested.db, View);
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(drawn, test::RecordDrawing([](DrawContext &ctx) { DrawAllEntities(ctx); }, *table.db, View));
}

} // namespace
} // namespace corvane
