/*
 * Tests how the loader reads LWPOLYLINE and POLYLINE entities, how it turns polyface and polygon
 * meshes into polyline records, how it widens the drawing extents around bulged arcs, and how
 * PlaceForInsert moves polylines into an enclosing block. Each test builds DXF text from code and
 * value pairs with the test helpers, passes it to Load, and checks the report and the resulting
 * DrawingDatabase. Many cases put a known LINE right after the polyline. If the polyline reader
 * takes one pair too many or too few, that LINE goes missing or reads wrongly, which shows where
 * the polyline's reading stopped.
 */
#include "dxf/parse_state.h"
#include "dxf/nested_inserts.h"
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {

// Readable vertices in failure messages.
static void PrintTo(const MyPoint &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ", b " << p.bulge << ")"; }

namespace {

using test::DxfText;
using test::EntitiesSection;
using test::Load;
using Chain = std::vector<MyPoint>;

// A LINE that must survive whatever the polyline before it does.
const std::initializer_list<test::Pair> FollowingLine = {
    {"0", "LINE"}, {"10", "100"}, {"20", "100"}, {"11", "101"}, {"21", "101"}};

// Wraps the polyline's pairs in an ENTITIES section, then FollowingLine, ENDSEC and EOF, so the
// polyline's reader has to hand control back at the LINE's group 0.
std::string WithFollowingLine(std::initializer_list<test::Pair> polyline)
{
    return DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + DxfText(polyline) + DxfText(FollowingLine) +
           DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
}

// Checks that exactly one LINE was stored and that two of its coordinates came from FollowingLine.
// That only holds if the polyline before it left the LINE's pairs untouched.
void ExpectFollowingLineRead(const DrawingDatabase &db, const std::string &what)
{
    ASSERT_EQ(db.lines.Size(), 1u) << what;
    EXPECT_EQ(db.lines[0].x1, 100) << what;
    EXPECT_EQ(db.lines[0].y2, 101) << what;
}

// Uses a 1e-6 tolerance because arc extremes come from trigonometry and won't be exact.
void ExpectBox(const Box &box, double minX, double minY, double maxX, double maxY, const std::string &what)
{
    EXPECT_NEAR(box.minX, minX, 1e-6) << what;
    EXPECT_NEAR(box.minY, minY, 1e-6) << what;
    EXPECT_NEAR(box.maxX, maxX, 1e-6) << what;
    EXPECT_NEAR(box.maxY, maxY, 1e-6) << what;
}

// Each case loads one LWPOLYLINE and compares its vertices as (x, y, bulge) triples, checks the
// spare capacity, and checks that the following LINE still reads.
TEST(LwpolylineParse, VertexCountsClosingAndBulgeOrder)
{
    // Builds a 10 by 10 square of four declared vertices with the given group 70 flags.
    auto square = [](const char *flags) {
        return WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "4"}, {"70", flags},
                                  {"10", "0"}, {"20", "0"}, {"10", "10"}, {"20", "0"},
                                  {"10", "10"}, {"20", "10"}, {"10", "0"}, {"20", "10"}});
    };
    // Bulges are all 0 here, so only the closing vertex tells the open and closed forms apart.
    const Chain openSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    Chain closedSquare = openSquare;
    // A closed polyline is stored with its first vertex repeated at the end, so the chain ends
    // where it began.
    closedSquare.push_back({0, 0, 0});

    struct Case {
        const char *what;
        std::string text;
        Chain vertices;
    };
    // In the bulge-order case, the 0.9 comes before any vertex and the 0.5 comes between the first
    // vertex's 10 and 20, so both are dropped. Only the -0.25 after the second vertex's 20 is
    // kept. In the surplus case, a third 10 with only 2 declared ends the entity, and its 20 and
    // 42 go nowhere.
    const Case cases[] = {
        {"flags 1: the first vertex repeated at the end", square("1"), closedSquare},
        {"flags 129: bit 1 closes whatever else is set", square("129"), closedSquare},
        {"flags 0: open", square("0"), openSquare},
        {"more 10s than declared: the surplus ends the entity",
         WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "2"}, {"10", "1"}, {"20", "1"}, {"10", "2"}, {"20", "2"},
                            {"10", "3"}, {"20", "3"}, {"42", "1"}}),
         {{1, 1, 0}, {2, 2, 0}}},
        {"a 42 counts only after its vertex's 10 and 20",
         WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "2"}, {"42", "0.9"}, {"10", "0"}, {"42", "0.5"}, {"20", "0"},
                            {"10", "10"}, {"20", "0"}, {"42", "-0.25"}}),
         {{0, 0, 0}, {10, 0, -0.25}}},
        {"closed: the last vertex keeps the closing segment's bulge",
         WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "2"}, {"70", "1"}, {"10", "0"}, {"20", "0"}, {"42", "1"},
                            {"10", "10"}, {"20", "0"}, {"42", "1"}}),
         {{0, 0, 1}, {10, 0, 1}, {0, 0, 0}}},
        {"a missing 20 reads 0",
         WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "2"}, {"10", "5"}, {"10", "7"}, {"20", "8"}}),
         {{5, 0, 0}, {7, 8, 0}}},
        {"no group 90 reads no vertex", WithFollowingLine({{"0", "LWPOLYLINE"}, {"10", "1"}, {"20", "2"}}), {}},
        {"a negative count reads no vertex",
         WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "-3"}, {"10", "1"}, {"20", "2"}}), {}},
        {"a count far beyond the file allocates only what is read",
         WithFollowingLine({{"0", "LWPOLYLINE"}, {"90", "2000000000"}, {"10", "1"}, {"20", "2"}, {"10", "3"},
                            {"20", "4"}}),
         {{1, 2, 0}, {3, 4, 0}}},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_TRUE(loaded.report.Ok()) << c.what << ": " << loaded.report.error->Message();
        const DrawingDatabase &db = *loaded.db;
        ASSERT_EQ(db.lwpolys.Size(), 1u) << c.what;
        EXPECT_EQ(db.lwpolys[0].vertices, c.vertices) << c.what;
        // The capacity must equal the size, so nothing is reserved from group 90. The 2000000000
        // case would otherwise hold room for two billion vertices while only reading two.
        EXPECT_EQ(db.lwpolys[0].vertices.capacity(), c.vertices.size()) << c.what << ": room kept beyond the vertices";
        ExpectFollowingLineRead(db, c.what);
    }
}

// The first polyline sets every field, the second relies on defaults, and the third carries group
// 60 set to 1.
TEST(LwpolylineParse, FieldsDefaultsAndInvisibility)
{
    auto loaded = Load(EntitiesSection({
        {"0", "LWPOLYLINE"}, {"8", "WALLS"}, {"62", "3"}, {"370", "50"}, {"43", "0.25"}, {"330", "1F"},
        {"6", "DASHED"}, {"67", "1"}, {"90", "2"}, {"10", "0"}, {"20", "0"}, {"10", "4"}, {"20", "3"},
        {"0", "LWPOLYLINE"}, {"90", "2"}, {"10", "-1"}, {"20", "-1"}, {"10", "1"}, {"20", "1"},
        {"0", "LWPOLYLINE"}, {"60", "1"}, {"90", "2"}, {"10", "-50"}, {"20", "-50"}, {"10", "50"}, {"20", "50"},
    }));
    ASSERT_TRUE(loaded.report.Ok());
    const DrawingDatabase &db = *loaded.db;
    // Group 60 set to 1 drops the third polyline completely, so only two records remain.
    ASSERT_EQ(db.lwpolys.Size(), 2u) << "the invisible polyline is not kept";

    const Lwpoly &full = db.lwpolys[0];
    EXPECT_EQ(full.layer, "WALLS");
    EXPECT_EQ(full.colour, 3);
    EXPECT_EQ(full.lineWeight, 50);
    EXPECT_EQ(full.constantWidth, 0.25f);
    EXPECT_EQ(full.ownerHandle, "1F");
    EXPECT_EQ(full.lineType, "DASHED");
    EXPECT_TRUE(full.paperSpace);
    // Entities read outside any block carry the block name NOBLOCK.
    EXPECT_EQ(full.blockName, "NOBLOCK");

    const Lwpoly &plain = db.lwpolys[1];
    EXPECT_EQ(plain.layer, "0");
    EXPECT_EQ(plain.lineType, "BYLAYER");
    // Missing groups fall back to layer 0, BYLAYER line type, ColourByLayer, line weight -1 and
    // width 0.
    EXPECT_EQ(plain.colour, ColourByLayer);
    EXPECT_EQ(plain.lineWeight, -1);
    EXPECT_EQ(plain.constantWidth, 0.0f);
    EXPECT_FALSE(plain.paperSpace);

    // Neither the invisible polyline nor the paper-space one frames this model-space drawing.
    ExpectBox(db.drawingExtents, -1, -1, 1, 1, "the invisible polyline does not widen the extents");
}

// Bulge is tan of a quarter of the arc's angle, and a positive bulge turns counter-clockwise from
// one vertex to the next. The box must include the arc's outermost points, not just the vertices.
TEST(PolylineBox, BulgedSegmentsReachTheirArcExtremes)
{
    // Two vertices, each with its own 42, and group 70 set by the caller so the closing segment
    // can be tested.
    auto twoVertices = [](const char *flags, const char *x1, const char *y1, const char *b1, const char *x2,
                          const char *y2, const char *b2) {
        return EntitiesSection({{"0", "LWPOLYLINE"}, {"90", "2"}, {"70", flags}, {"10", x1}, {"20", y1}, {"42", b1},
                                {"10", x2}, {"20", y2}, {"42", b2}});
    };
    struct Case {
        const char *what;
        std::string text;
        double minX, minY, maxX, maxY;
    };
    // Bulge 1 from (0, 0) to (10, 0) is a half circle of radius 5 centred at (5, 0), so minY is
    // -5. Bulge 0.00005 would bow the chord by about 0.00025, which is larger than the 1e-6
    // tolerance, so a box of exactly 0 proves it was drawn straight. Bulges of about 0.414 and
    // 2.414 give 90 and 270 degree arcs of radius 10 around the origin. In the closed case, the
    // second vertex's bulge 1 bends the segment back to (0, 0) upwards to Y 5.
    const Case cases[] = {
        {"bulge 1: half circle below the chord", twoVertices("0", "0", "0", "1", "10", "0", "0"), 0, -5, 10, 0},
        {"bulge -1: half circle above the chord", twoVertices("0", "0", "0", "-1", "10", "0", "0"), 0, 0, 10, 5},
        {"a bulge below 0.0001 is straight", twoVertices("0", "0", "0", "0.00005", "10", "0", "0"), 0, 0, 10, 0},
        {"quarter circle: no extreme strictly inside", twoVertices("0", "10", "0", "0.41421356237", "0", "10", "0"),
         0, 0, 10, 10},
        {"three quarters counter-clockwise passes three extremes",
         twoVertices("0", "10", "0", "2.41421356237", "0", "-10", "0"), -10, -10, 10, 10},
        {"three quarters clockwise passes the other three",
         twoVertices("0", "10", "0", "-2.41421356237", "0", "10", "0"), -10, -10, 10, 10},
        {"closing segment bulged by the last vertex", twoVertices("1", "0", "0", "0", "10", "0", "1"), 0, 0, 10, 5},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        ExpectBox(loaded.db->drawingExtents, c.minX, c.minY, c.maxX, c.maxY, c.what);
    }
}

// Checks which POLYLINE header and VERTEX groups make up the stored record.
TEST(PolylineParse, HeaderAndVertexGroups)
{
    // The header's 40 of 0.5 is overridden by the second VERTEX's 40 of 0.75. The first VERTEX's
    // 42 of 0.7 comes before its 20, so it is dropped. SEQEND's layer C is never read.
    auto polyline = [](const char *headerFlags, const char *vertexFlags) {
        return WithFollowingLine({
            {"0", "POLYLINE"}, {"8", "A"}, {"62", "1"}, {"66", "1"}, {"10", "5"}, {"20", "5"}, {"42", "1"},
            {"40", "0.5"}, {"70", headerFlags},
            {"0", "VERTEX"}, {"8", "B"}, {"10", "1"}, {"42", "0.7"}, {"20", "2"}, {"70", vertexFlags},
            {"0", "VERTEX"}, {"8", "B"}, {"40", "0.75"}, {"10", "3"}, {"20", "4"}, {"42", "0.5"}, {"70", vertexFlags},
            {"0", "SEQEND"}, {"8", "C"},
        });
    };
    // Vertex flags 1 does not close anything: only the header's group 70 closes the chain.
    const Chain open = {{1, 2, 0}, {3, 4, 0.5}};
    const Chain closed = {{1, 2, 0}, {3, 4, 0.5}, {1, 2, 0}};
    struct Case {
        const char *what;
        std::string text;
        Chain vertices;
    };
    const Case cases[] = {
        {"header flags 0, VERTEX flags 1: open", polyline("0", "1"), open},
        {"header flags 1: closed", polyline("1", "0"), closed},
        {"header flags 129: closed", polyline("129", "0"), closed},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        const DrawingDatabase &db = *loaded.db;
        ASSERT_EQ(db.polylines.Size(), 1u) << c.what;
        const MPolyline &p = db.polylines[0];
        // The header's 10, 20 and 42 and a 42 before its vertex's 20 count for nothing.
        EXPECT_EQ(p.vertices, c.vertices) << c.what;
        // The layer comes from a VERTEX, while the colour 1 is kept from the header.
        EXPECT_EQ(p.layer, "B") << c.what << ": the VERTEX layer wins, SEQEND's is not read";
        EXPECT_EQ(p.colour, 1) << c.what;
        EXPECT_EQ(p.width, 0.75f) << c.what;
        ExpectFollowingLineRead(db, c.what);
        // VERTEX and SEQEND are handled as part of the polyline, so the report lists no
        // unsupported entity names.
        EXPECT_TRUE(loaded.report.unsupportedNames.empty()) << c.what;
    }
}

// Checks a POLYLINE with no SEQEND, first in ENTITIES and then inside a block.
TEST(PolylineParse, MissingSeqendEndsAtTheNextRecord)
{
    // In ENTITIES: the LINE that follows is read as itself, its groups do not reach the polyline.
    auto loaded = Load(WithFollowingLine({
        {"0", "POLYLINE"}, {"8", "P"}, {"66", "1"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "1"},
        {"0", "VERTEX"}, {"10", "2"}, {"20", "1"},
    }));
    // A missing SEQEND is not an error: the next group 0 that isn't VERTEX ends the polyline.
    ASSERT_TRUE(loaded.report.Ok());
    ASSERT_EQ(loaded.db->polylines.Size(), 1u);
    EXPECT_EQ(loaded.db->polylines[0].vertices, (Chain{{1, 1, 0}, {2, 1, 0}}));
    EXPECT_EQ(loaded.db->polylines[0].layer, "P");
    ExpectFollowingLineRead(*loaded.db, "after a POLYLINE without SEQEND");

    // In a block: ENDBLK still ends the block, and the entities after it keep their block name.
    auto inBlock = Load(DxfText({
                            {"0", "SECTION"}, {"2", "BLOCKS"},
                            {"0", "BLOCK"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                            {"0", "POLYLINE"}, {"66", "1"},
                            {"0", "VERTEX"}, {"10", "1"}, {"20", "1"},
                            {"0", "VERTEX"}, {"10", "2"}, {"20", "2"},
                            {"0", "ENDBLK"},
                            {"0", "ENDSEC"},
                        }) +
                        EntitiesSection({{"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "7"}, {"20", "7"}, {"0", "SEQEND"}}));
    // In this second load, the ENTITIES polyline has no group 66, yet its VERTEX is still read and
    // its SEQEND closes it.
    ASSERT_TRUE(inBlock.report.Ok()) << inBlock.report.error->Message();
    const DrawingDatabase &db = *inBlock.db;
    ASSERT_EQ(db.polylines.Size(), 2u);
    // The polyline ended by ENDBLK still belongs to block B, and ENDBLK still ends the block.
    EXPECT_EQ(db.polylines[0].blockName, "B");
    EXPECT_EQ(db.polylines[0].vertices.size(), 2u);
    EXPECT_EQ(db.polylines[1].blockName, "NOBLOCK");
    EXPECT_EQ(db.polylines[1].vertices, (Chain{{7, 7, 0}}));
}

// Each text stops partway through a polyline with no ENDSEC or EOF, and the load must fail.
TEST(PolylineParse, FileEndingInsideThePolylineIsTruncated)
{
    const std::string start = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}});
    struct Case {
        const char *what;
        std::string text;
        const char *kind;
    };
    // The last case declares 1 vertex and ends on a surplus 10. Even the pair that would end the
    // entity is cut off, and that still counts as truncation.
    const Case cases[] = {
        {"POLYLINE header", start + DxfText({{"0", "POLYLINE"}, {"8", "A"}}), "POLYLINE"},
        {"just after VERTEX", start + DxfText({{"0", "POLYLINE"}, {"0", "VERTEX"}}), "POLYLINE"},
        {"inside a VERTEX", start + DxfText({{"0", "POLYLINE"}, {"0", "VERTEX"}, {"10", "1"}, {"20", "1"}}),
         "POLYLINE"},
        {"LWPOLYLINE", start + DxfText({{"0", "LWPOLYLINE"}, {"90", "2"}, {"10", "1"}}), "LWPOLYLINE"},
        {"LWPOLYLINE at a surplus vertex",
         start + DxfText({{"0", "LWPOLYLINE"}, {"90", "1"}, {"10", "1"}, {"20", "1"}, {"10", "2"}}), "LWPOLYLINE"},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_FALSE(loaded.report.Ok()) << c.what;
        EXPECT_EQ(loaded.report.error->kind, DxfErrorKind::Truncated) << c.what;
        // The error's cause has to name the entity kind that was being read when the text ran out.
        EXPECT_NE(loaded.report.error->cause.find(c.kind), std::string::npos) << c.what << ": " << loaded.report.error->cause;
        // A polyline that was only partly read is not stored.
        EXPECT_TRUE(loaded.db->polylines.IsEmpty() && loaded.db->lwpolys.IsEmpty()) << c.what;
    }
}

// Group 70 set to 64 marks a polyface mesh. Its 71 and 72 give 4 points and 2 faces. Vertex flags
// 192 mark points and 128 marks face records, whose 71 to 74 are corner numbers counted from 1.
TEST(PolylineMeshes, PolyfaceFacesBecomeClosedRecords)
{
    // Two triangles over the square (1, 1)..(3, 3). Face records carry coordinates 0, which
    // must not become points; a negative corner (invisible edge) still names its point, 0 is an
    // unused corner and 9 lies beyond the mesh.
    auto loaded = Load(EntitiesSection({
        {"0", "POLYLINE"}, {"8", "MESH"}, {"66", "1"}, {"10", "0"}, {"20", "0"}, {"70", "64"}, {"71", "4"}, {"72", "2"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "1"}, {"70", "192"},
        {"0", "VERTEX"}, {"10", "3"}, {"20", "1"}, {"70", "192"},
        {"0", "VERTEX"}, {"10", "3"}, {"20", "3"}, {"70", "192"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "3"}, {"70", "192"},
        {"0", "VERTEX"}, {"10", "0"}, {"20", "0"}, {"70", "128"}, {"71", "1"}, {"72", "2"}, {"73", "-3"}, {"74", "0"},
        {"0", "VERTEX"}, {"10", "0"}, {"20", "0"}, {"70", "128"}, {"71", "1"}, {"72", "-3"}, {"73", "4"}, {"74", "9"},
        {"0", "SEQEND"},
    }));
    // The second face's corners 1, -3, 4 and 9 give (1, 1), (3, 3) and (1, 3). The 9 is skipped
    // because the mesh has only 4 points.
    ASSERT_TRUE(loaded.report.Ok());
    const DrawingDatabase &db = *loaded.db;
    ASSERT_EQ(db.polylines.Size(), 2u);
    // Each face becomes its own closed record, with the first corner repeated at the end.
    EXPECT_EQ(db.polylines[0].vertices, (Chain{{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 1, 0}}));
    EXPECT_EQ(db.polylines[1].vertices, (Chain{{1, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, 0}}));
    for (const MPolyline &face : db.polylines)
        EXPECT_EQ(face.layer, "MESH");
    // The header's 10 and 20 of 0 and the face records' 0s never reach the extents.
    ExpectBox(db.drawingExtents, 1, 1, 3, 3, "nothing at the origin");
}

// Group 70 set to 16 marks a polygon mesh. Its 71 and 72 give M = 2 rows and N = 3 columns, read
// in row order.
TEST(PolylineMeshes, PolygonMeshGridLines)
{
    // A 2 x 3 mesh, row by row: rows at Y 1 and 2, columns at X 1, 2 and 3.
    auto mesh = [](const char *flags, bool lastVertex) {
        // The header's 40 of 0.5 must reach every grid line.
        std::string text = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POLYLINE"}, {"40", "0.5"},
                                    {"70", flags}, {"71", "2"}, {"72", "3"}});
        // Vertex i lies at X = i % 3 + 1 and Y = i / 3 + 1. For example, i = 4 gives (2, 2).
        for (int i = 0; i < (lastVertex ? 6 : 5); ++i) {
            text += DxfText({{"0", "VERTEX"}, {"10", std::to_string(i % 3 + 1)}, {"20", std::to_string(i / 3 + 1)},
                             {"70", "64"}});
        }
        return text + DxfText({{"0", "SEQEND"}, {"0", "ENDSEC"}, {"0", "EOF"}});
    };
    const Chain row1 = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    const Chain row2 = {{1, 2, 0}, {2, 2, 0}, {3, 2, 0}};
    const Chain col1 = {{1, 1, 0}, {1, 2, 0}};
    const Chain col2 = {{2, 1, 0}, {2, 2, 0}};
    const Chain col3 = {{3, 1, 0}, {3, 2, 0}};
    auto closed = [](Chain c) {
        c.push_back(c.front());
        return c;
    };
    struct Case {
        const char *what;
        std::string text;
        std::vector<Chain> records;
    };
    // The flags 48 is 16 plus 32 and closes each row. The flags 17 is 16 plus 1 and closes each
    // column. Five vertices are fewer than M times N, which is 6, so the mesh is stored as one
    // plain chain.
    const Case cases[] = {
        {"open: M rows of N, then N columns of M", mesh("16", true), {row1, row2, col1, col2, col3}},
        {"flag 32 closes the rows (N direction)", mesh("48", true), {closed(row1), closed(row2), col1, col2, col3}},
        {"flag 1 closes the columns (M direction)", mesh("17", true), {row1, row2, closed(col1), closed(col2), closed(col3)}},
        {"five vertices for 2 x 3: one chain", mesh("16", false),
         {{{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {1, 2, 0}, {2, 2, 0}}}},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        const DrawingDatabase &db = *loaded.db;
        ASSERT_EQ(db.polylines.Size(), c.records.size()) << c.what;
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(db.polylines[i].vertices, c.records[i]) << c.what << ", record " << i;
            EXPECT_EQ(db.polylines[i].width, 0.5f) << c.what << ", record " << i;
        }
        // Every case spans X 1 to 3 and Y 1 to 2, including the five-vertex chain.
        ExpectBox(db.drawingExtents, 1, 1, 3, 2, c.what);
    }
}

// The placement's fields act, as the cases show, as an offset, an X and a Y scale, and a rotation
// in radians. For example, scale 2 moves (1, 0) to 10 + 2 = 12 and 20 + 0 = 20.
TEST(PolylinePlaceForInsert, VerticesWidthBulgesAndBox)
{
    struct Case {
        const char *what;
        InsertPlacement placement;
        double baseX, baseY;
        // In the mirror cases, (1, 0) becomes (8, 20) under an X scale of -2 and (11, 20) under a
        // Y scale of -1. One negative scale reverses the turning direction, so the bulge signs
        // flip. Two negative scales do not flip them.
        Chain vertices; // of the source chain (1, 0, 0.5), (2, 1, -1)
        // The width follows the size of the scale and ignores its sign: 2 and -2 both give 1.0,
        // while 1 and -1 keep 0.5.
        float width;    // of source width 0.5
    };
    const Case cases[] = {
        {"scale 2 doubles the width", {10, 20, 2, 2, 0}, 0, 0, {{12, 20, 0.5}, {14, 22, -1}}, 1.0f},
        {"mirror in X negates the bulges", {10, 20, -2, 2, 0}, 0, 0, {{8, 20, -0.5}, {6, 22, 1}}, 1.0f},
        {"mirror in Y negates the bulges", {10, 20, 1, -1, 0}, 0, 0, {{11, 20, -0.5}, {12, 19, 1}}, 0.5f},
        {"two negative scales are a half turn", {10, 20, -1, -1, 0}, 0, 0, {{9, 20, 0.5}, {8, 19, -1}}, 0.5f},
        {"rotation keeps the bulges; the block base is subtracted", {0, 0, 1, 1, std::acos(0.0)}, 1, 2,
         {{-1, -1, 0.5}, {-2, 0, -1}}, 0.5f},
    };
    for (const Case &c : cases) {
        DrawingDatabase db;
        ParseState ps(db);
        ps.blockBaseX = c.baseX;
        ps.blockBaseY = c.baseY;
        const Name door = db.names.Intern("Door");

        Lwpoly lw;
        lw.vertices = {{1, 0, 0.5}, {2, 1, -1}};
        lw.constantWidth = 0.5f;
        lw.blockName = door;
        MPolyline poly;
        poly.vertices = lw.vertices;
        poly.width = 0.5f;

        // Cleared so the box holds only what these two calls add.
        ps.entityBox.Reset();
        PlaceForInsert(lw, c.placement, ps);
        PlaceForInsert(poly, c.placement, ps);
        EXPECT_EQ(lw.constantWidth, c.width) << c.what;
        EXPECT_EQ(poly.width, c.width) << c.what;
        // PlaceForInsert changes neither blockName nor copied. The caller that makes the copy sets
        // them.
        EXPECT_EQ(lw.blockName, "Door") << c.what << ": the caller names the copy";
        EXPECT_FALSE(lw.copied) << c.what;

        // The expected box covers only the placed vertices, not the arcs their bulges describe.
        double minX = Box::Huge, minY = Box::Huge, maxX = -Box::Huge, maxY = -Box::Huge;
        for (const Chain *placed : {&lw.vertices, &poly.vertices}) {
            ASSERT_EQ(placed->size(), c.vertices.size()) << c.what;
            for (size_t i = 0; i < c.vertices.size(); ++i) {
                const MyPoint &want = c.vertices[i];
                EXPECT_NEAR((*placed)[i].x, want.x, 1e-9) << c.what << ", vertex " << i;
                EXPECT_NEAR((*placed)[i].y, want.y, 1e-9) << c.what << ", vertex " << i;
                EXPECT_EQ((*placed)[i].bulge, want.bulge) << c.what << ", vertex " << i;
                minX = std::min(minX, want.x);
                minY = std::min(minY, want.y);
                maxX = std::max(maxX, want.x);
                maxY = std::max(maxY, want.y);
            }
        }
        ExpectBox(ps.entityBox, minX, minY, maxX, maxY, c.what);
    }

    // Through a nested insert: the copy lands in the enclosing block with twice the width.
    auto loaded = Load(DxfText({
                           {"0", "SECTION"}, {"2", "BLOCKS"},
                           {"0", "BLOCK"}, {"2", "Inner"}, {"10", "0"}, {"20", "0"},
                           {"0", "LWPOLYLINE"}, {"90", "2"}, {"43", "0.25"}, {"10", "0"}, {"20", "0"}, {"42", "1"},
                           {"10", "1"}, {"20", "0"},
                           {"0", "ENDBLK"},
                           {"0", "BLOCK"}, {"2", "Outer"}, {"10", "0"}, {"20", "0"},
                           {"0", "INSERT"}, {"2", "Inner"}, {"10", "5"}, {"20", "0"}, {"41", "2"}, {"42", "2"},
                           {"0", "ENDBLK"},
                           {"0", "ENDSEC"},
                       }) +
                       DxfText({{"0", "EOF"}}));
    ASSERT_TRUE(loaded.report.Ok()) << loaded.report.error->Message();
    const DrawingDatabase &db = *loaded.db;
    // Two records: the one in Inner and the copy filed under Outer.
    ASSERT_EQ(db.lwpolys.Size(), 2u);
    const Lwpoly &copy = db.lwpolys[1];
    EXPECT_EQ(copy.blockName, "Outer");
    EXPECT_TRUE(copy.copied);
    EXPECT_EQ(copy.constantWidth, 0.5f);
    EXPECT_EQ(copy.vertices, (Chain{{5, 0, 1}, {7, 0, 0}}));
}

} // namespace
} // namespace corvane
