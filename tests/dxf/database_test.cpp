/*
 * Unit tests for the parts that make up DrawingDatabase: defaults of parsed lines, the layer
 * table's lookups and flags, the ACI palette, EntityList's cursor and its chunked move, and
 * NamePool interning. They also cover InsertList's index by block, the rotation and placement
 * transforms with the TurnMemo that remembers turns, and CopyBlockContents. Most tests build
 * records or DXF text directly and compare fields, while the memo and move tests check identity
 * down to bits and addresses.
 */
#include "dxf/drawing_database.h"
#include "dxf/parse_state.h"
#include "dxf/nested_inserts.h"
#include "dxf/palette.h"
#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corvane {
namespace {

using test::DxfText;
using test::EntitiesSection;
using test::Load;

// Wraps layer entries in a TABLES section holding one LAYER table, then ends the text with EOF.
std::string LayerTable(std::initializer_list<test::Pair> entries)
{
    return DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"}}) + DxfText(entries) +
           DxfText({{"0", "ENDTAB"}, {"0", "ENDSEC"}, {"0", "EOF"}});
}

// The first line sets its layer, both points and a Z (code 30) that no field here reflects. The
// second sets only attributes, 3DLINE is stored as a line, and the fourth is invisible (60 = 1).
TEST(LineParser, FieldsDefaultsAndInvisibility)
{
    auto loaded = Load(EntitiesSection({
        {"0", "LINE"}, {"8", "WALLS"}, {"10", "1"}, {"20", "2"}, {"30", "9"}, {"11", "3"}, {"21", "4"},
        {"0", "LINE"}, {"62", "0"}, {"6", "DASHED"}, {"370", "50"}, {"67", "1"}, {"330", "1F"},
        {"0", "3DLINE"}, {"10", "5"}, {"20", "6"},
        {"0", "LINE"}, {"60", "1"}, {"10", "-100"}, {"20", "-50"}, {"11", "0"}, {"21", "0"},
    }));
    ASSERT_TRUE(loaded.report.Ok()) << loaded.report.error->Message();
    const auto &lines = loaded.db->lines;
    ASSERT_EQ(lines.Size(), 3u) << "the invisible line is not stored";

    EXPECT_EQ(lines[0].layer, "WALLS");
    EXPECT_EQ(lines[0].colour, 256);
    EXPECT_EQ(lines[0].lineType, "BYLAYER");
    EXPECT_EQ(lines[0].lineWeight, -1);
    EXPECT_EQ(lines[0].blockName, "NOBLOCK");
    EXPECT_EQ((std::array{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}), (std::array{1.0, 2.0, 3.0, 4.0}));

    EXPECT_EQ(lines[1].colour, 0) << "62 = 0 (by block) is kept";
    EXPECT_EQ(lines[1].layer, "0");
    EXPECT_EQ(lines[1].lineType, "DASHED");
    EXPECT_EQ(lines[1].lineWeight, 50);
    EXPECT_TRUE(lines[1].paperSpace);
    EXPECT_EQ(lines[1].ownerHandle, "1F");

    EXPECT_EQ(lines[2].x1, 5);
    EXPECT_EQ(lines[2].x2, 0) << "absent coordinates read as 0";

    // The invisible line still widened the extents.
    EXPECT_EQ(loaded.db->drawingExtents.minX, -100);
    EXPECT_EQ(loaded.db->drawingExtents.minY, -50);
    EXPECT_EQ(loaded.db->drawingExtents.maxX, 5);
}

// The file has two WALLS entries and its own layer 0. The list adds a default layer 0 as its
// fourth entry, and Lookup returns that entry for any name FindLayer cannot find.
TEST(LayerTable, LookupsFindTheFirstEntryOrFallBackToTheLast)
{
    auto loaded = Load(LayerTable({
        {"0", "LAYER"}, {"2", "WALLS"}, {"70", "0"}, {"62", "1"}, {"6", "Continuous"},
        {"0", "LAYER"}, {"2", "0"}, {"62", "3"},
        {"0", "LAYER"}, {"2", "WALLS"}, {"62", "5"},
    }));
    const LayerList &layers = loaded.db->layers;
    ASSERT_EQ(layers.Size(), 4u) << "three entries of the file and the default layer";

    struct Case {
        const char *name;
        bool found;
        size_t index; // of the entry Lookup gives
        int colour;
    };
    const Case cases[] = {
        {"WALLS", true, 0, 1},  // the first of two entries with one name
        {"0", true, 1, 3},      // the file's layer 0, not the default appended last
        {"walls", false, 3, 7}, // case matters; an unknown name falls back to the last entry
        {"NOPE", false, 3, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(layers.FindLayer(c.name) != nullptr, c.found) << c.name;
        const Layer *looked = layers.Lookup(c.name);
        ASSERT_NE(looked, nullptr) << c.name;
        EXPECT_EQ(looked, &layers[c.index]) << c.name;
        EXPECT_EQ(looked->colour, c.colour) << c.name;
    }
    const Layer &fallback = layers[3];
    EXPECT_EQ(fallback.name, "0");
    EXPECT_EQ(fallback.colour, 7);
    EXPECT_EQ(fallback.lineType, "Continuous");
    EXPECT_EQ(fallback.lineWeight, -3);

    // With no entries there is no last one to fall back on, so Lookup also gives null.
    LayerList empty;
    EXPECT_EQ(empty.FindLayer("0"), nullptr);
    EXPECT_EQ(empty.Lookup("0"), nullptr);
}

// Frozen reads bit 1 of the flags, so 5 counts as frozen and 4 does not; off reads a negative
// colour.
TEST(LayerTable, FrozenByBitOneAndOffByNegativeColour)
{
    struct Case {
        int flags;
        int colour;
        bool frozen;
        bool off;
    };
    const Case cases[] = {{0, 7, false, false}, {1, 7, true, false}, {5, 7, true, false},
                          {4, 7, false, false}, {0, -7, false, true}};
    for (const Case &c : cases) {
        Layer layer;
        layer.flags = c.flags;
        layer.colour = c.colour;
        EXPECT_EQ(layer.IsFrozen(), c.frozen) << c.flags;
        EXPECT_EQ(layer.IsOff(), c.off) << c.colour;
    }
}

// Each expected colour is packed as 0xRRGGBB. The indices -1, 256 and 300, outside the table's 0
// to 255, all expect 0.
TEST(AciPalette, SpotChecksAndSafeFallback)
{
    struct Case {
        int index;
        uint32_t rgb;
    };
    const Case cases[] = {{0, 0x000000},   {1, 0xFF0000},   {5, 0x0000FF},   {7, 0x000000},   {8, 0x808080},
                          {9, 0xF2F2F2},   {10, 0xFF0000},  {11, 0xFF7F7F},  {21, 0xFF9F7F},  {140, 0x00BFFF},
                          {249, 0x261317}, {250, 0x000000}, {254, 0xB7B7B7}, {255, 0xB3B3B3}, {256, 0x000000},
                          {-1, 0x000000},  {300, 0x000000}};
    for (const Case &c : cases) {
        const Rgb rgb = AciPalette(c.index);
        EXPECT_EQ((uint32_t(rgb.r) << 16) | (uint32_t(rgb.g) << 8) | rgb.b, c.rgb) << c.index;
    }
}

// Append leaves the cursor on the record just added and Rewind moves it to the first. DrawAll
// visits every record in order and ends on the last, and FreeAll empties the list and drops the
// cursor.
TEST(EntityList, CursorFollowsAppendRewindAndDrawAll)
{
    EntityList<int> list;
    EXPECT_FALSE(list.HasCursor());
    list.Rewind();
    EXPECT_FALSE(list.HasCursor()) << "rewinding an empty list keeps no cursor";
    for (int i = 1; i <= 3; ++i)
        list.Append(i);
    EXPECT_EQ(list.Current(), 3);
    list.Rewind();
    EXPECT_EQ(list.Current(), 1);

    std::vector<int> drawn;
    list.DrawAll([&](int value) { drawn.push_back(value); });
    EXPECT_EQ(drawn, (std::vector{1, 2, 3}));
    EXPECT_EQ(list.Current(), 3) << "the cursor ends on the last record";
    list.FreeAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.HasCursor());
}

// Records that count themselves, to see that a move holds none twice and leaks none.
struct Counted {
    // Number of Counted objects now alive; each constructor raises it through Note and the
    // destructor lowers it.
    static inline int alive = 0;
    // Highest value alive has reached since the test last reset it.
    static inline int peak = 0;
    std::string text;
    uint32_t order = 0;
    explicit Counted(std::string t, uint32_t o) : text(std::move(t)), order(o) { Note(); }
    Counted(const Counted &other) : text(other.text), order(other.order) { Note(); }
    Counted(Counted &&other) noexcept : text(std::move(other.text)), order(other.order) { Note(); }
    ~Counted() { --alive; }
    static void Note() { peak = std::max(peak, ++alive); }
};

// For each pair, kept records go into to and moved records into from, then AppendAllOf moves from
// onto the end of to. The sizes straddle ChunkedStore's PerChunk, so moves start inside a chunk
// and end on a chunk boundary.
TEST(EntityList, RecordsStayInPlaceAndMoveOverWholeAcrossChunks)
{
    // Sizes on both sides of a chunk's end, so that the move starts mid-chunk and ends on one.
    constexpr size_t PerChunk = ChunkedStore<Counted>::PerChunk;
    for (const auto &[kept, moved] : {std::pair<size_t, size_t>{0, 0}, {0, 1}, {1, PerChunk}, {PerChunk - 1, 2 * PerChunk + 3},
                                      {PerChunk, PerChunk}, {3 * PerChunk + 5, 1}}) {
        Counted::alive = Counted::peak = 0;
        {
            EntityList<Counted> to, from;
            const Counted *first = nullptr;
            for (size_t i = 0; i < kept; ++i) {
                Counted &stored = to.Append(Counted("t" + std::to_string(i), static_cast<uint32_t>(i)));
                if (i == 0)
                    first = &stored;
            }
            for (size_t i = 0; i < moved; ++i)
                from.Append(Counted("f" + std::to_string(i), static_cast<uint32_t>(i)));
            const int before = Counted::alive;
            // Resetting peak to the current count makes any temporary created during the move show
            // up as an excess over before; exactly one is allowed when anything moves.
            Counted::peak = before;

            // The callback sees each moved record, and adding kept to its order makes the orders
            // run from 0 to kept + moved - 1 across both lists, as checked below.
            to.AppendAllOf(from, [&](Counted &record) { record.order += static_cast<uint32_t>(kept); });
            SCOPED_TRACE(testing::Message() << kept << " kept, " << moved << " moved");
            EXPECT_EQ(Counted::peak, before + (moved > 0 ? 1 : 0)) << "each record moves straight into its new place";
            EXPECT_EQ(Counted::alive, before);
            ASSERT_EQ(to.Size(), kept + moved);
            EXPECT_TRUE(from.IsEmpty());
            EXPECT_FALSE(from.HasCursor());
            if (kept > 0) {
                EXPECT_EQ(first, &to[0]) << "records already held never move";
            }
            for (size_t i = 0; i < to.Size(); ++i) {
                EXPECT_EQ(to[i].order, i);
                EXPECT_EQ(to[i].text, (i < kept ? "t" + std::to_string(i) : "f" + std::to_string(i - kept)));
            }
            if (moved > 0) {
                EXPECT_EQ(to.CursorIndex(), kept + moved - 1) << "the cursor ends on the last record moved";
            }

            // Copying the list must copy every record into new storage, with equal texts at
            // different addresses.
            const EntityList<Counted> copy = to;
            ASSERT_EQ(copy.Size(), to.Size());
            EXPECT_TRUE(std::equal(copy.begin(), copy.end(), to.begin(),
                                   [](const Counted &a, const Counted &b) { return a.text == b.text && &a != &b; }));
        }
        EXPECT_EQ(Counted::alive, 0) << "every record is destroyed with its list";
    }
}

// Identity is checked by the address of a Name's text: interning a text twice must return the same
// storage, even after 5000 names have grown the table.
TEST(NamePool, EachTextIsHeldOnceThroughGrowthAndAcrossPools)
{
    // Enough names to grow the table several times, with texts that differ in one byte only.
    NamePool pool;
    std::vector<Name> first;
    for (int i = 0; i < 5000; ++i)
        first.push_back(pool.Intern("L" + std::to_string(i)));
    EXPECT_EQ(pool.Count(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const Name again = pool.Intern("L" + std::to_string(i));
        ASSERT_EQ(again.View().data(), first[i].View().data()) << "the same text is the same Name: " << i;
        ASSERT_EQ(again, "L" + std::to_string(i));
    }
    EXPECT_EQ(pool.Count(), 5000u);
    EXPECT_TRUE(pool.Intern("").IsEmpty());
    EXPECT_EQ(pool.Count(), 5000u) << "the empty text is never held";

    // A pool started from another hands out the other's Names and holds only what is new.
    NamePool part;
    // part starts from pool, so L42 resolves to pool's storage, while Count reports only the one
    // name new to part.
    part.StartFrom(pool);
    EXPECT_EQ(part.Intern("L42").View().data(), first[42].View().data());
    const Name fresh = part.Intern("only in the part");
    EXPECT_EQ(part.Count(), 1u);
    pool.Adopt(part);
    EXPECT_EQ(fresh, "only in the part") << "an adopted Name stays valid";
    EXPECT_EQ(pool.Intern("only in the part"), fresh) << "and equals the same text interned again";
    // Clear drops every held text, and interning works again afterwards.
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(pool.Intern("L1"), "L1");
}

// After AppendAllOf, the inserts taken from from are indexed in to by their new positions: B's at
// 1, and A's at 0 and 2.
TEST(InsertList, MovedInsertsAreFoundByTheirBlock)
{
    InsertList to, from;
    NamePool names;
    const auto insert = [&](const char *block) {
        Insert record;
        record.insertedBlock = names.Intern(block);
        return record;
    };
    to.Append(insert("A"));
    from.Append(insert("B"));
    from.Append(insert("A"));
    to.AppendAllOf(from, [](Insert &record) { record.order += 1; });
    EXPECT_EQ(std::vector<size_t>(to.InsertsOf("A").begin(), to.InsertsOf("A").end()), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(std::vector<size_t>(to.InsertsOf("B").begin(), to.InsertsOf("B").end()), (std::vector<size_t>{1}));
    EXPECT_TRUE(from.InsertsOf("A").empty()) << "the list moved from keeps no index of what it gave away";
}

// RotatePoint turns a point counter-clockwise about the origin, and Axis picks which coordinate it
// returns: (10, 0) turned a right angle gives (0, 10), and (1, 1) gives (-1, 1).
TEST(InsertPlacement, RotatePointAndTransform)
{
    struct Case {
        double x, y, angle, rx, ry;
    };
    const double halfPi = std::acos(0.0);
    const Case cases[] = {
        {10, 0, halfPi, 0, 10}, {0, 0, 1.0, 0, 0}, {0, -5, 0, 0, -5}, {-3, 0, 0, -3, 0}, {1, 1, halfPi, -1, 1},
        {-1e40, 0, 0, -1e30, 0}, // far points are clamped but keep their side
    };
    for (const Case &c : cases) {
        // The tolerance scales with the input's size, so large coordinates are compared relative
        // to their magnitude.
        const double tolerance = 1e-9 * std::max({1.0, std::abs(c.x), std::abs(c.y)});
        EXPECT_NEAR(RotatePoint(c.x, c.y, c.angle, Axis::X), c.rx, tolerance) << c.x << ',' << c.y;
        EXPECT_NEAR(RotatePoint(c.x, c.y, c.angle, Axis::Y), c.ry, tolerance) << c.x << ',' << c.y;
    }

    // The line (0, 0)-(10, 0) of a block placed at (100, 100), scale 2, rotated 90 degrees.
    InsertPlacement placement{100, 100, 2, 2, halfPi};
    double x = 0, y = 0;
    InsertTransform(placement, 10, 0, x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 120, 1e-9);
    // A negative X scale mirrors about the base point's Y axis.
    InsertTransform({0, 0, -1, 1, 0}, 4, 3, x, y);
    EXPECT_NEAR(x, -4, 1e-12);
    EXPECT_NEAR(y, 3, 1e-12);
}

// TurnMemo::Turn must give exactly the bits RotatePoint gives for each question, and the second
// pass asks every question again after entries have been replaced.
TEST(InsertPlacement, RememberedTurnsAreThoseOfThePolarFormToTheBit)
{
    // Block points asked again and again by a few angles, as the instances of blocks placed alike
    // ask them, with more distinct questions than the memo holds, so that entries are replaced;
    // and the values at the edges: signed zeros, a far point, infinities and a NaN.
    // A new memo's first answers, for the question its empty entries look like, and for the
    // point its empty polar forms look like turned by another angle.
    std::vector<std::array<double, 3>> questions{{0.0, 0.0, 0.0}, {0.0, 0.0, 3.0}};
    const double angles[] = {0.0, -0.0, 1.5707963267948966, 0.7853981633974483, 3.0};
    for (int i = 0; i < 3000; ++i)
        for (const double angle : angles)
            questions.push_back({(i % 97) * 0.37 - 11, (i % 89) * -1.3 + 4, angle});
    for (const double edge : {0.0, -0.0, 1e308, -1e40, HUGE_VAL, -HUGE_VAL, std::nan("")})
        for (const double angle : angles)
            questions.push_back({edge, -0.0, angle}), questions.push_back({2.5, edge, angle});
    // Comparing bit patterns tells -0.0 apart from 0.0 and lets a NaN equal itself, which == on
    // doubles cannot do.
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    TurnMemo turns;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[x, y, angle] : questions) {
            double tx = 0, ty = 0;
            turns.Turn(x, y, angle, tx, ty);
            ASSERT_EQ(bits(tx), bits(RotatePoint(x, y, angle, Axis::X))) << x << ',' << y << ',' << angle;
            ASSERT_EQ(bits(ty), bits(RotatePoint(x, y, angle, Axis::Y))) << x << ',' << y << ',' << angle;
        }
    }
    // Through a placement too, the turn is the one InsertTransform works out.
    const InsertPlacement placement{100, -7, 1.5, -0.5, 0.3};
    double x = 0, y = 0, mx = 0, my = 0;
    InsertTransform(placement, 3, 4, x, y);
    // The overload that takes the memo must reach the same bits as the one without it.
    InsertTransform(placement, 3, 4, mx, my, turns);
    EXPECT_EQ(bits(mx), bits(x));
    EXPECT_EQ(bits(my), bits(y));
}

// The Door line (0, 0)-(10, 0), inserted at (100, 100) with scale 2 and turned a right angle,
// gives (100, 100)-(100, 120). The enclosing block Room has its base at (1, 2), so the stored copy
// is (99, 98)-(99, 118).
TEST(BlockCopy, LinesTaggedWithTheEnclosingBlockAndShiftedByItsBase)
{
    DrawingDatabase db;
    Line source;
    source.x2 = 10;
    source.layer = db.names.Intern("A");
    source.blockName = db.names.Intern("Door");
    db.lines.Append(source);
    Line other = source;
    other.blockName = db.names.Intern("Window");
    db.lines.Append(other);
    ParseState ps(db);

    ps.currentBlockName = db.names.Intern("Room");
    ps.blockBaseX = 1;
    ps.blockBaseY = 2;
    ps.entityBox.Reset();
    // The result exceeds sizeof(Line) for the single line copied, and the Window line, which
    // belongs to another block, is not copied.
    EXPECT_GT(CopyBlockContents(db, ps, "Door", {100, 100, 2, 2, std::acos(0.0)}), sizeof(Line));
    ASSERT_EQ(db.lines.Size(), 3u);
    const Line &copy = db.lines[2];
    EXPECT_EQ(copy.blockName, "Room");
    EXPECT_EQ(copy.layer, "A");
    EXPECT_NEAR(copy.x1, 99, 1e-9);
    EXPECT_NEAR(copy.y1, 98, 1e-9);
    EXPECT_NEAR(copy.x2, 99, 1e-9);
    EXPECT_NEAR(copy.y2, 118, 1e-9);
    // The copy also widens the parse state's entityBox, which was reset beforehand.
    EXPECT_NEAR(ps.entityBox.maxY, 118, 1e-9);

    // A block that inserts itself copies its lines once per insert instead of for ever.
    ps.currentBlockName = db.names.Intern("Door");
    CopyBlockContents(db, ps, "Door", {});
    EXPECT_EQ(db.lines.Size(), 4u);
}

} // namespace
} // namespace corvane
