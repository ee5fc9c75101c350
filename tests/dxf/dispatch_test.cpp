/*
 * Exercises the DXF loader end to end: each test builds a file from code and value pairs with
 * DxfText, loads it through Load or LoadDxfText, and checks the DrawingDatabase fields and the
 * LoadReport. The tests cover header variables, the two passes over the BLOCKS section, and what
 * the ENTITIES section reports and frames. They also cover the owner handles set at the end of a
 * parse, and the error kind and line for empty, cut-off and malformed input. The last two tests
 * check the reset at the start of every load, and progress and cancellation. LoadState and
 * LoadProgress reuse one database across calls, to show that nothing from an earlier load carries
 * over.
 */
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace corvane {
namespace {

using test::DxfText;
using test::EntitiesSection;
using test::Load;

// Wraps the given variable pairs between SECTION/HEADER and ENDSEC; it adds no EOF, so callers
// append Eof() or further sections themselves.
std::string Header(std::initializer_list<test::Pair> variables)
{
    return DxfText({{"0", "SECTION"}, {"2", "HEADER"}}) + DxfText(variables) + DxfText({{"0", "ENDSEC"}});
}

std::string Eof() { return DxfText({{"0", "EOF"}}); }

TEST(HeaderVariables, ValuesTheRendererNeeds)
{
    // $EXTMIN is given three coordinates and $EXTMAX two; only X and Y are checked below.
    auto loaded = Load(Header({
                           {"9", "$ACADVER"}, {"1", "AC1015"},
                           {"9", "$EXTMIN"}, {"10", "-1.5"}, {"20", "-2"}, {"30", "0"},
                           {"9", "$EXTMAX"}, {"10", "100"}, {"20", "50"},
                           {"9", "$PEXTMIN"}, {"10", "0"}, {"20", "0"},
                           {"9", "$PEXTMAX"}, {"10", "420"}, {"20", "297"},
                           {"9", "$PDMODE"}, {"70", "34"},
                           {"9", "$PDSIZE"}, {"40", "2.5"},
                           {"9", "$TILEMODE"}, {"70", "0"},
                           {"9", "$MEASUREMENT"}, {"70", "1"},
                       }) +
                       Eof());
    ASSERT_TRUE(loaded.report.Ok());
    const DrawingDatabase &db = *loaded.db;
    EXPECT_EQ(db.acadVersion, "AC1015");
    EXPECT_EQ(db.headerExtents.minX, -1.5);
    EXPECT_EQ(db.headerExtents.minY, -2);
    EXPECT_EQ(db.headerExtents.maxX, 100);
    EXPECT_EQ(db.headerExtents.maxY, 50);
    EXPECT_EQ(db.paperExtents.maxX, 420);
    EXPECT_EQ(db.paperExtents.maxY, 297);
    EXPECT_EQ(db.pointMode, 34);
    EXPECT_EQ(db.pointSize, 2.5);
    EXPECT_EQ(db.tileMode, 0);
    // The factor for $MEASUREMENT 1 is 0.03937008f, within rounding of 1/25.4, and it is compared
    // exactly as a float.
    EXPECT_EQ(db.measurementFactor, 0.03937008f);
    // Header extents are stored apart from the drawing extents; with no entities the latter stay
    // empty even though $EXTMIN and $EXTMAX were given.
    EXPECT_TRUE(db.drawingExtents.IsEmpty());
}

TEST(HeaderVariables, MeasurementAndUnreadableExtmax)
{
    struct Case {
        const char *measurement;
        float factor;
    };
    // Each $MEASUREMENT value maps to a fixed factor: 0 gives 1, 1 gives 0.03937008, and an
    // unlisted value such as 2 gives 0.
    for (const Case &c : {Case{"0", 1.0f}, Case{"1", 0.03937008f}, Case{"2", 0.0f}}) {
        auto loaded = Load(Header({{"9", "$MEASUREMENT"}, {"70", c.measurement}}) + Eof());
        EXPECT_EQ(loaded.db->measurementFactor, c.factor) << c.measurement;
    }

    // Only $EXTMAX forgives a value that is not a number; anywhere else the load stops there.
    auto lenient = Load(Header({{"9", "$EXTMAX"}, {"10", "1.#QNAN"}, {"20", "7"}}) + Eof());
    EXPECT_TRUE(lenient.report.Ok());
    // The unreadable X of $EXTMAX is left at 0 and the parse goes on, so the following 20 still
    // sets Y to 7.
    EXPECT_EQ(lenient.db->headerExtents.maxX, 0);
    EXPECT_EQ(lenient.db->headerExtents.maxY, 7);

    // The same text under $EXTMIN ends the load with MalformedNumber instead.
    auto strict = Load(Header({{"9", "$EXTMIN"}, {"10", "1.#QNAN"}}) + Eof());
    ASSERT_FALSE(strict.report.Ok());
    EXPECT_EQ(strict.report.error->kind, DxfErrorKind::MalformedNumber);
}

TEST(BlocksSection, ReadTwiceDimensionBlocksFirst)
{
    // A LINE sits in a named block, a dimension block *D1, an empty paper space block and an empty
    // plain block, followed by the same LINE in ENTITIES.
    const std::string text = DxfText({
                                  {"0", "SECTION"}, {"2", "BLOCKS"},
                                  {"0", "BLOCK"}, {"2", "Door"}, {"8", "DOORS"}, {"330", "1A"}, {"10", "10"}, {"20", "5"},
                                  {"0", "LINE"}, {"10", "10"}, {"20", "5"}, {"11", "20"}, {"21", "5"},
                                  {"0", "ENDBLK"},
                                  {"0", "BLOCK"}, {"2", "*D1"}, {"10", "0"}, {"20", "0"},
                                  {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                                  {"0", "ENDBLK"},
                                  {"0", "BLOCK"}, {"2", "*Paper_Space0"},
                                  {"0", "ENDBLK"},
                                  {"0", "BLOCK"}, {"2", "Empty"},
                                  {"0", "ENDBLK"},
                                  {"0", "ENDSEC"},
                              }) +
                              EntitiesSection({{"0", "LINE"}, {"10", "10"}, {"20", "5"}, {"11", "20"}, {"21", "5"}});
    auto loaded = Load(text);
    ASSERT_TRUE(loaded.report.Ok()) << loaded.report.error->Message();
    const DrawingDatabase &db = *loaded.db;

    // Each LINE is parsed once: *D1's in the first pass, Door's in the second.
    ASSERT_EQ(db.lines.Size(), 3u);
    // *D1 comes second in the file, but its line is first because dimension blocks are read in the
    // first pass.
    EXPECT_EQ(db.lines[0].blockName, "*D1");
    EXPECT_EQ(db.lines[1].blockName, "Door");
    // Door's base point (10, 5) is subtracted, so (10, 5)–(20, 5) becomes (0, 0)–(10, 0).
    EXPECT_EQ((std::array{db.lines[1].x1, db.lines[1].y1, db.lines[1].x2, db.lines[1].y2}),
              (std::array{0.0, 0.0, 10.0, 0.0}))
        << "block lines are held relative to the base point";
    // An entity outside any block carries the block name NOBLOCK.
    EXPECT_EQ(db.lines[2].blockName, "NOBLOCK");
    EXPECT_EQ(db.lines[2].x1, 10) << "the same line outside a block is stored unchanged";

    // Blocks in the order kept: *D1, Door, the paper space block, then the built-in arrowhead.
    // A block without content is not kept unless it is a space block.
    ASSERT_EQ(db.blocks.Size(), 4u);
    EXPECT_EQ(db.blocks[0].name, "*D1");
    EXPECT_EQ(db.blocks[1].name, "Door");
    EXPECT_EQ(db.blocks[1].layer, "DOORS");
    EXPECT_EQ(db.blocks[1].ownerHandle, "1A");
    EXPECT_EQ(db.blocks[1].baseX, 10);
    EXPECT_EQ(db.blocks[1].baseY, 5);
    // The block's box is built from the relative coordinates, so its max is (10, 0), not (20, 5).
    EXPECT_EQ(db.blocks[1].box.maxX, 10);
    EXPECT_EQ(db.blocks[1].box.maxY, 0);
    // The paper space block is kept although it is empty, and its name is stored upper-cased;
    // "Empty" is dropped, and the built-in arrowhead block is added last.
    EXPECT_EQ(db.blocks[2].name, "*PAPER_SPACE0");
    EXPECT_EQ(db.blocks[3].name, "Filled_Closed_Arrow");

    // Lines inside blocks do not widen the drawing extents.
    EXPECT_EQ(db.drawingExtents.minX, 10);
    // Only the ENTITIES line frames the extents: X runs from 10 to 20.
    EXPECT_EQ(db.drawingExtents.maxX, 20);
}

TEST(EntitiesSection, ArrowheadUnsupportedNamesAndExtents)
{
    const std::string text = EntitiesSection({
                                 {"0", "3DSOLID"}, {"8", "0"},
                                 {"0", "IMAGE"}, {"10", "1"},
                                 {"0", "LINE"}, {"67", "1"}, {"10", "-5"}, {"20", "0"}, {"11", "0"}, {"21", "3"},
                                 {"0", "IMAGE"},
                             }) +
                             DxfText({{"0", "SECTION"}, {"2", "OBJECTS"}, {"0", "DICTIONARY"}, {"0", "ENDSEC"}});
    auto loaded = Load(text);
    ASSERT_TRUE(loaded.report.Ok());
    // Each unsupported entity name is listed once, in order of first appearance, so IMAGE appears
    // once although it occurs twice; the DICTIONARY in OBJECTS is not reported.
    EXPECT_EQ(loaded.report.unsupportedNames, (std::vector<std::string>{"3DSOLID", "IMAGE"}));

    const DrawingDatabase &db = *loaded.db;
    // The LINE has group 67 set to 1, and the header leaves $TILEMODE at its default.
    EXPECT_TRUE(db.drawingExtents.IsEmpty()) << "a paper-space line does not frame a model-space drawing";

    // In a drawing shown in paper space it does.
    auto paper = Load(Header({{"9", "$TILEMODE"}, {"70", "0"}}) + text);
    // With $TILEMODE 0 the same line frames the extents: X from -5, Y up to 3.
    EXPECT_EQ(paper.db->drawingExtents.minX, -5);
    EXPECT_EQ(paper.db->drawingExtents.maxY, 3);

    // The only solid is the built-in arrowhead, since neither 3DSOLID nor IMAGE produces one; it
    // has colour 0, no layer, and side points at x -1, y ±0.1667.
    ASSERT_EQ(db.solids.Size(), 1u);
    const Solid &arrow = db.solids[0];
    EXPECT_EQ(arrow.blockName, "Filled_Closed_Arrow");
    EXPECT_EQ(arrow.colour, 0);
    EXPECT_EQ(arrow.layer, "");
    EXPECT_EQ((std::array{arrow.x2, arrow.y2, arrow.x4, arrow.y4}), (std::array{-1.0, -0.1667, -1.0, 0.1667}));
}

TEST(EndOfParse, SpaceOwnerHandlesInPaperSpaceDrawings)
{
    auto block = [](const char *name, const char *handle) {
        return DxfText({{"0", "BLOCK"}, {"2", name}, {"330", handle}, {"0", "ENDBLK"}});
    };
    auto drawing = [&](const std::string &blocks) {
        return Header({{"9", "$TILEMODE"}, {"70", "0"}}) + DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}}) + blocks +
               DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
    };
    struct Case {
        const char *what;
        std::string text;
        const char *paper;
        const char *model;
    };
    // Owner handles come from the *Model_Space and *Paper_Space blocks. Without a paper space
    // block, the paper owner takes the last block's handle. With no blocks, or with empty handles,
    // both keep the defaults "paperowner" and "modelowner".
    const Case cases[] = {
        {"both blocks", drawing(block("*Model_Space", "1F") + block("*Paper_Space", "58")), "58", "1F"},
        {"no paper block: the last block's handle", drawing(block("*Model_Space", "1F")), "1F", "1F"},
        {"no blocks at all", drawing(""), "paperowner", "modelowner"},
        {"empty handles", drawing(block("*Model_Space", "") + block("*Paper_Space", "")), "paperowner", "modelowner"},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        EXPECT_EQ(loaded.db->paperOwnerHandle, c.paper) << c.what;
        EXPECT_EQ(loaded.db->modelOwnerHandle, c.model) << c.what;
    }
}

TEST(EndOfParse, EmptyFileGivesOnlyTheDefaultLayer)
{
    // Empty input fails as NotDxf, yet the database is still finished with the single layer "0"
    // and both extents empty.
    auto loaded = Load("");
    ASSERT_FALSE(loaded.report.Ok());
    EXPECT_EQ(loaded.report.error->kind, DxfErrorKind::NotDxf) << "an empty file holds no drawing";
    ASSERT_EQ(loaded.db->layers.Size(), 1u);
    EXPECT_EQ(loaded.db->layers[0].name, "0");
    EXPECT_TRUE(loaded.db->drawingExtents.IsEmpty());
    EXPECT_TRUE(loaded.db->headerExtents.IsEmpty());
}

TEST(LoadErrors, TruncatedAndMalformedFilesKeepWhatWasParsed)
{
    const std::string goodLine = DxfText({{"0", "LINE"}, {"10", "1"}, {"20", "1"}, {"11", "2"}, {"21", "2"}});
    const std::string start = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + goodLine;
    struct Case {
        const char *what;
        std::string text;
        DxfErrorKind kind;
        long line;
    };
    const Case cases[] = {
        {"ends on an entity's start", start + DxfText({{"0", "LINE"}}), DxfErrorKind::Truncated, 16},
        {"ends inside an entity", start + DxfText({{"0", "LINE"}, {"10", "1"}}), DxfErrorKind::Truncated, 18},
        {"ends between a code and its value", start + "0\nLINE\n10\n", DxfErrorKind::Truncated, 17},
        {"ends inside a header variable", DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$EXTMIN"}, {"10", "0"}}),
         DxfErrorKind::Truncated, 8},
        {"ends inside a block", DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"}}),
         DxfErrorKind::Truncated, 8},
        {"malformed coordinate", start + DxfText({{"0", "LINE"}, {"10", "1..5"}}), DxfErrorKind::MalformedNumber, 18},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_FALSE(loaded.report.Ok()) << c.what;
        EXPECT_EQ(loaded.report.error->kind, c.kind) << c.what;
        EXPECT_EQ(loaded.report.error->line, c.line) << c.what;
        // Even after an error the drawing is finished, which leaves the default layer.
        EXPECT_EQ(loaded.db->layers.Size(), 1u) << c.what << ": the drawing is still finished";
        // Only the cases built on start contain the complete LINE, and it survives the error.
        if (c.text.starts_with(start)) {
            EXPECT_EQ(loaded.db->lines.Size(), 1u) << c.what << ": the complete line is kept";
        }
    }
}

TEST(LoadState, EveryOpenStartsFromTheSameState)
{
    // A comma file in paper space, then a plain file: nothing carries over.
    DrawingDatabase db;
    // "1,5" uses a comma as the decimal separator and is read as 1.5.
    const std::string first = Header({{"9", "$TILEMODE"}, {"70", "0"}, {"9", "$PEXTMAX"}, {"10", "1,5"}, {"20", "2,5"},
                                      {"9", "$PDMODE"}, {"70", "3"}}) +
                              Eof();
    ASSERT_TRUE(LoadDxfText(first, "a.dxf", db).Ok());
    EXPECT_EQ(db.paperExtents.maxX, 1.5);

    const std::string second = EntitiesSection({{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "7"}, {"21", "1"}});
    // The second file has no header, so the first load's values return to their defaults:
    // $TILEMODE 1, $PDMODE 0, paper extents incomplete, and only the new line remains.
    ASSERT_TRUE(LoadDxfText(second, "b.dxf", db).Ok());
    EXPECT_EQ(db.tileMode, 1);
    EXPECT_EQ(db.pointMode, 0);
    EXPECT_FALSE(db.paperExtents.IsComplete());
    ASSERT_EQ(db.lines.Size(), 1u);
    EXPECT_EQ(db.lines[0].x2, 7);
}

TEST(LoadProgress, ReportsAndHonoursCancellation)
{
    std::string text = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}});
    // 20000 lines make the input large enough for several progress reports.
    for (int i = 0; i < 20000; ++i)
        text += DxfText({{"0", "LINE"}, {"10", "1.0"}, {"20", "2.0"}, {"11", "3.0"}, {"21", "4.0"}});
    text += DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});

    std::vector<int> percents;
    DrawingDatabase db;
    LoadOptions options;
    options.progress = [&](LoadPhase, int percent) { percents.push_back(percent); };
    ASSERT_TRUE(LoadDxfText(text, "big.dxf", db, options).Ok());
    ASSERT_GT(percents.size(), 3u);
    // The reported percentages never decrease, and the last one is 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    std::atomic<bool> cancel{false};
    // The callback raises the flag once 30% is reported; the loader watches options.cancel and
    // stops with Cancelled.
    options.progress = [&](LoadPhase, int percent) {
        if (percent >= 30)
            cancel = true;
    };
    options.cancel = &cancel;
    const LoadReport report = LoadDxfText(text, "big.dxf", db, options);
    ASSERT_FALSE(report.Ok());
    EXPECT_EQ(report.error->kind, DxfErrorKind::Cancelled);
    // The database still holds the first run's 20000 lines before this load starts. A count
    // between 0 and 20000 therefore shows that the load reset it, kept the lines read before the
    // cancel, and never parsed the rest.
    EXPECT_GT(db.lines.Size(), 0u);
    EXPECT_LT(db.lines.Size(), 20000u);
}

} // namespace
} // namespace corvane
