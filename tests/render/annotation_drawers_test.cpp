// The DIMENSION and LEADER drawers on the recording canvas: the geometry of linear dimensions
// call by call, how dimensions are recognised, their text, and leader chains.

#include "render/annotation_drawers.h"

#include "dxf/test_support.h"
#include "render/drawer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace corvane {
namespace {

using test::Calls;
using test::DxfText;

// Writes a number as a file of the given decimal separator does.
std::string Num(double value, char separator = '.')
{
    std::string text = std::to_string(value);
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

// Blue walls, one layer off and one frozen, and the dimension style of these tests:
// arrows 2.5, extension lines 0.625 off their origins and 1.25 beyond the line, text 2.5 high,
// two decimal places, no rounding unless given.
std::string Tables(char separator = '.', double rounding = 0)
{
    return DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                    {"0", "LAYER"}, {"2", "WALLS"}, {"62", "5"},
                    {"0", "LAYER"}, {"2", "OFF"}, {"62", "-5"},
                    {"0", "LAYER"}, {"2", "FROZEN"}, {"70", "1"}, {"62", "5"},
                    {"0", "ENDTAB"}, {"0", "TABLE"}, {"2", "DIMSTYLE"},
                    {"0", "DIMSTYLE"}, {"2", "Standard"}, {"41", Num(2.5, separator)}, {"42", Num(0.625, separator)},
                    {"44", Num(1.25, separator)}, {"140", Num(2.5, separator)}, {"271", "2"},
                    {"45", Num(rounding, separator)},
                    {"0", "ENDTAB"}, {"0", "ENDSEC"}});
}

struct Dim {
    int type = 0;
    double rotation = 0;
    std::array<double, 2> definition{100, 20}; // on the dimension line, above the second origin
    std::array<double, 2> textMiddle{50, 22};
    std::array<double, 2> origin1{0, 0};
    std::array<double, 2> origin2{100, 0};
    double measurement = 100;
    std::string override;
    std::string layer = "WALLS";
    int colour = 256;
};

std::string DimensionEntity(const Dim &d, char separator = '.')
{
    auto n = [&](double v) { return Num(v, separator); };
    std::string text = DxfText({{"0", "DIMENSION"}, {"8", d.layer}, {"62", std::to_string(d.colour)}, {"2", "*D1"},
                                {"3", "Standard"}, {"10", n(d.definition[0])}, {"20", n(d.definition[1])},
                                {"11", n(d.textMiddle[0])}, {"21", n(d.textMiddle[1])}, {"13", n(d.origin1[0])},
                                {"23", n(d.origin1[1])}, {"14", n(d.origin2[0])}, {"24", n(d.origin2[1])},
                                {"70", std::to_string(d.type)}, {"50", n(d.rotation)}});
    if (d.measurement != 0) // writers may leave the measured value out
        text += DxfText({{"42", n(d.measurement)}});
    if (!d.override.empty())
        text += DxfText({{"1", d.override}});
    return text;
}

test::Loaded LoadDimension(const Dim &d, char separator = '.', double rounding = 0)
{
    return test::Load(Tables(separator, rounding) + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) +
                      DimensionEntity(d, separator) + DxfText({{"0", "ENDSEC"}, {"0", "EOF"}}));
}

// One pixel a unit, with the drawing point (-10, 60) at the device origin: the origins (0, 0)
// and (100, 0) land on (10, 60) and (110, 60), the line at y = 20 on device row 40.
const ViewTransform View = test::ScaledView(-10, 60, 1);

// The pieces of the horizontal dimension between (0, 0) and (100, 0) with its line at y = 20.
const Calls Extension1 = {"MoveTo(10,59)", "LineTo(10,38)"};
const Calls Extension2 = {"MoveTo(110,59)", "LineTo(110,38)"};
const Calls Half1 = {"MoveTo(60,40)", "LineTo(10,40)"};
const Calls Half2 = {"MoveTo(110,40)", "LineTo(60,40)"};
const Calls Arrow1 = {"Polygon(10,40 12,40 12,39)"};
const Calls Arrow2 = {"Polygon(110,40 107,40 107,39)"};
const Calls Text = {"TextOut(60,40,\"100.00\")"};

Calls Join(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(DimensionDrawer, HorizontalDimensionCallByCall)
{
    auto loaded = LoadDimension({});
    ASSERT_TRUE(loaded.report.Ok());
    const Calls expected = {
        "Pen(#0000FF,Solid,1)", "Brush(#0000FF,Solid)",
        // Extension lines from 0.625 above each origin to 1.25 beyond the line (38.75, truncated).
        "MoveTo(10,59)", "LineTo(10,38)", "MoveTo(110,59)", "LineTo(110,38)",
        // The line in two halves from its middle.
        "MoveTo(60,40)", "LineTo(10,40)", "MoveTo(110,40)", "LineTo(60,40)",
        // Arrowheads 2.5 long and 0.83 wide, tips on the extension lines, pointing outward.
        "Polygon(10,40 12,40 12,39)", "Polygon(110,40 107,40 107,39)",
        // The text centred between the extension lines, standing on the line, in the dimension's
        // colour: 2.5 units x 1.3 is a 3-pixel em.
        "Brush(#0000FF,Hollow)", "Font(-3,0,0,400,---,Arial)", "Text(14,#000000,opaque)", "Text(14,#0000FF,opaque)",
        "Text(14,#0000FF,transparent)", "TextOut(60,40,\"100.00\")", "Font(0,0,0,400,---,Arial)",
        "Brush(#0000FF,Solid)",
    };
    EXPECT_EQ(test::Record(DrawDimensions, *loaded.db, View), expected);
}

TEST(DimensionDrawer, ArrowsGoOutsideWhenTheyDoNotFit)
{
    // Origins 4 units apart: 2.5 x 2.5 > 4, so the arrowheads sit outside, point inward and get
    // tails 5 units long; the line between them is left out unless the style forces it in.
    Dim d;
    d.definition = {4, 20};
    d.origin2 = {4, 0};
    d.measurement = 4;
    const Calls extensions = {"MoveTo(10,59)", "LineTo(10,38)", "MoveTo(14,59)", "LineTo(14,38)"};
    const Calls inside = {"MoveTo(12,40)", "LineTo(10,40)", "MoveTo(14,40)", "LineTo(12,40)"};
    const Calls arrows = {"Polygon(10,40 7,40 7,39)",   "MoveTo(10,40)", "LineTo(5,40)",
                          "Polygon(14,40 16,40 16,39)", "MoveTo(14,40)", "LineTo(19,40)"};
    const Calls text = {"TextOut(12,40,\"4.00\")"};
    for (const int force : {0, 1}) {
        auto loaded = LoadDimension(d);
        loaded.db->dimStyles[0].forceLineInside = force;
        const Calls expected = force ? Join({extensions, inside, arrows, text}) : Join({extensions, arrows, text});
        EXPECT_EQ(test::RecordDrawing(DrawDimensions, *loaded.db, View), expected) << "force line inside " << force;
    }
}

TEST(DimensionDrawer, ArrowsGoOutsideBelowTwoAndAHalfArrowLengths)
{
    // The first arrowhead's tail starts at its tip on the first extension line (10, 40); with
    // the arrowheads inside, nothing starts there.
    struct Case {
        double distance;
        bool outside;
    };
    for (const Case c : {Case{4, true}, Case{6, true}, Case{6.25, false}, Case{7, false}}) {
        Dim d;
        d.definition = {c.distance, 20};
        d.origin2 = {c.distance, 0};
        auto loaded = LoadDimension(d);
        const Calls calls = test::RecordDrawing(DrawDimensions, *loaded.db, View);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "MoveTo(10,40)"), c.outside ? 1 : 0) << c.distance;
    }
}

TEST(DimensionDrawer, ArrowheadsAreOneArrowSizeLongAndAThirdWide)
{
    // At 4 pixels a unit across and 2 down, an arrow size of 2.5 is 10 pixels long and 1.7 wide
    // on a horizontal line, 5 long and 3.3 wide on a vertical one.
    auto horizontal = LoadDimension({});
    ViewTransform fine = test::ScaledView(-10, 60, 4);
    fine.viewScaleY = 2;
    Calls polygons;
    for (const std::string &call : test::RecordDrawing(DrawDimensions, *horizontal.db, fine))
        if (call.starts_with("Polygon"))
            polygons.push_back(call);
    EXPECT_EQ(polygons, (Calls{"Polygon(40,80 50,80 50,79)", "Polygon(440,80 430,80 430,79)"}));

    Dim d;
    d.rotation = 90;
    d.definition = {30, 50};
    d.origin2 = {0, 50};
    auto vertical = LoadDimension(d);
    polygons.clear();
    for (const std::string &call : test::RecordDrawing(DrawDimensions, *vertical.db, fine))
        if (call.starts_with("Polygon"))
            polygons.push_back(call);
    EXPECT_EQ(polygons, (Calls{"Polygon(160,120 161,115 158,115)", "Polygon(160,20 161,25 158,25)"}));
}

TEST(DimensionDrawer, VerticalDimension)
{
    // Origins (0, 0) and (0, 50), line at x = 30 to the right of them on the device.
    Dim d;
    d.rotation = 89.5f; // within a degree of 90
    d.definition = {30, 50};
    d.textMiddle = {32, 25};
    d.origin2 = {0, 50};
    d.measurement = 50;
    auto loaded = LoadDimension(d);
    const Calls expected = {
        "MoveTo(10,60)", "LineTo(41,60)", "MoveTo(10,10)", "LineTo(41,10)",
        "MoveTo(40,35)", "LineTo(40,60)", "MoveTo(40,10)", "LineTo(40,35)",
        "Polygon(40,60 40,57 39,57)", "Polygon(40,10 40,12 39,12)",
        // Level text ending at the line, halfway between the origins.
        "Text(26,#000000,opaque)", "Text(26,#0000FF,opaque)", "Text(26,#0000FF,transparent)",
        "TextOut(40,35,\"50.00\")",
    };
    Calls calls = test::Record(DrawDimensions, *loaded.db, View);
    std::erase_if(calls, [](const std::string &c) { return c.starts_with("Pen(") || c.starts_with("Brush(") ||
                                                            c.starts_with("Font("); });
    EXPECT_EQ(calls, expected);
}

TEST(DimensionDrawer, RecognisedKindsAndOrientations)
{
    Dim vertical;
    vertical.definition = {30, 50};
    vertical.textMiddle = {32, 25};
    vertical.origin2 = {0, 50};
    vertical.measurement = 50;
    auto with = [](Dim d, int type, double rotation, std::array<double, 2> definition) {
        d.type = type;
        d.rotation = rotation;
        d.definition = definition;
        return d;
    };
    struct Case {
        const char *what;
        Dim dim;
        Calls firstAndLast; // the first drawing call and the text; empty when nothing is drawn
    };
    const Case cases[] = {
        {"0.9 degrees is horizontal", with({}, 0, 0.9, {50, 20}), {"MoveTo(10,59)", "TextOut(60,40,\"100.00\")"}},
        {"1 degree is not", with({}, 0, 1, {50, 20}), {}},
        {"-0.9 degrees is horizontal", with({}, 0, -0.9, {50, 20}), {"MoveTo(10,59)", "TextOut(60,40,\"100.00\")"}},
        // A definition point on the second extension line makes it horizontal whatever the
        // rotation says; the text then stays at its middle point.
        {"1 degree, point over the second origin", with({}, 0, 1, {100, 20}),
         {"MoveTo(10,59)", "TextOut(60,38,\"100.00\")"}},
        {"flag bits only", with({}, 32, 0, {100, 20}), {"MoveTo(10,59)", "TextOut(60,38,\"100.00\")"}},
        {"flag bits, point elsewhere", with({}, 32, 0, {50, 20}), {}},
        {"aligned", with({}, 1, 0, {100, 20}), {}},
        {"angular", with({}, 2, 0, {100, 20}), {}},
        {"ordinate with flags", with({}, 6 | 64, 0, {100, 20}), {}},
        {"89.5 degrees is vertical", with(vertical, 0, 89.5, {30, 50}), {"MoveTo(10,60)", "TextOut(40,35,\"50.00\")"}},
        // Extension lines start off their origins towards the line, whichever side it lies on.
        {"line below the origins", with({}, 0, 0, {100, -20}), {"MoveTo(10,60)", "TextOut(60,80,\"100.00\")"}},
        {"line left of the origins", with(vertical, 0, 90, {-30, 50}), {"MoveTo(9,60)", "TextOut(-20,35,\"50.00\")"}},
        {"91 degrees, point level with the second origin", with(vertical, 0, 91, {30, 50}),
         {"MoveTo(10,60)", "TextOut(42,35,\"50.00\")"}},
    };
    for (const Case &c : cases) {
        auto loaded = LoadDimension(c.dim);
        const Calls calls = test::RecordDrawing(DrawDimensions, *loaded.db, View);
        const Calls firstAndLast = calls.empty() ? Calls{} : Calls{calls.front(), calls.back()};
        EXPECT_EQ(firstAndLast, c.firstAndLast) << c.what;
    }
}

TEST(DimensionDrawer, SuppressionFlagsCountOnlyWhenOne)
{
    struct Case {
        const char *what;
        int32_t Dimstyle::*flag;
        int32_t value;
        Calls expected;
    };
    const Case cases[] = {
        {"first extension line", &Dimstyle::suppressExtension1, 1, Join({Extension2, Half1, Half2, Arrow1, Arrow2, Text})},
        {"second extension line", &Dimstyle::suppressExtension2, 1, Join({Extension1, Half1, Half2, Arrow1, Arrow2, Text})},
        {"first dimension line and arrow", &Dimstyle::suppressDimLine1, 1,
         Join({Extension1, Extension2, Half2, Arrow2, Text})},
        {"second dimension line and arrow", &Dimstyle::suppressDimLine2, 1,
         Join({Extension1, Extension2, Half1, Arrow1, Text})},
        {"a flag of 2 suppresses nothing", &Dimstyle::suppressExtension1, 2,
         Join({Extension1, Extension2, Half1, Half2, Arrow1, Arrow2, Text})},
    };
    for (const Case &c : cases) {
        auto loaded = LoadDimension({});
        loaded.db->dimStyles[0].*c.flag = c.value;
        EXPECT_EQ(test::RecordDrawing(DrawDimensions, *loaded.db, View), c.expected) << c.what;
    }
}

TEST(DimensionDrawer, MeasurementTextRoundingPlacesAndSeparator)
{
    struct Case {
        const char *what;
        double measurement;
        double rounding;
        char separator;
        std::string override;
        const char *text;
    };
    const Case cases[] = {
        {"rounded to halves", 12.3, 0.5, '.', "", "12.50"},
        {"a comma file writes a comma", 12.3, 0.5, ',', "", "12,50"},
        {"no rounding", 12.3, 0, '.', "", "12.30"},
        {"no measurement in the file: the distance between the origins", 0, 0, '.', "", "100.00"},
        {"a measurement of -1 means none was written", -1, 0, '.', "", "100.00"},
        {"the override shown as it stands", 12.3, 0.5, '.', "<>", "<>"},
        {"the override without its format codes", 12.3, 0.5, '.', "\\A1;75", "75"},
    };
    for (const Case &c : cases) {
        Dim d;
        d.measurement = c.measurement;
        d.override = c.override;
        auto loaded = LoadDimension(d, c.separator, c.rounding);
        ASSERT_TRUE(loaded.report.Ok()) << c.what;
        const Calls calls = test::RecordDrawing(DrawDimensions, *loaded.db, View);
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ(calls.back(), "TextOut(60,40,\"" + std::string(c.text) + "\")") << c.what;
    }
}

TEST(DimensionDrawer, FormatMeasurement)
{
    struct Case {
        double value;
        float rounding;
        int decimals;
        char separator;
        const char *text;
    };
    const Case cases[] = {
        {12.3, 0.5f, 2, '.', "12.50"},
        {12.3, 0.5f, 2, ',', "12,50"},
        {12.3, -1, 2, '.', "12.30"},      // a rounding the style does not give
        {12.25, 0.5f, 1, '.', "12.5"},    // 24.5 steps: halves away from zero
        {-12.25, 0.5f, 1, '.', "-12.5"},
        {2.675, 0, 2, '.', "2.68"},       // 15 significant digits first, then the places
        {999.995, 0, 2, '.', "1000.00"},  // the carry runs through every digit
        {0.006, 0, 2, '.', "0.01"},
        {-0.004, 0, 2, '.', "0.00"},      // no minus sign on a zero
        {-1.25, 0, 1, '.', "-1.3"},
        {7, 0, 0, '.', "7"},
        {0.5, 0, 0, '.', "1"},
        {123456.789, 0, 4, '.', "123456.7890"},
        {1e-20, 0, 3, '.', "0.000"},
        {1.5, 0, -2, '.', "2"},           // places below 0 count as 0
        {1.5, 0, 40, '.', "1.500000000000000000"}, // and above 18 as 18
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatMeasurement(c.value, c.rounding, c.decimals, c.separator), c.text)
            << c.value << " / " << c.rounding << " / " << c.decimals;
}

TEST(DimensionDrawer, ColoursHiddenLayersBlocksAndMissingStyles)
{
    struct Case {
        const char *what;
        int colour;
        std::string layer;
        int colourMode;
        const char *fill; // the brush of the arrowheads; "" when nothing at all is drawn
    };
    const Case cases[] = {
        {"by layer", 256, "WALLS", 1, "Brush(#0000FF,Solid)"},
        {"by block counts as by layer", 0, "WALLS", 1, "Brush(#0000FF,Solid)"},
        {"own colour", 3, "WALLS", 1, "Brush(#00FF00,Solid)"},
        {"unknown layer", 256, "NOSUCH", 1, "Brush(#000000,Solid)"},
        {"black and white", 3, "WALLS", 0, "Brush(#000000,Solid)"},
        {"layer off", 3, "OFF", 1, ""},
        {"layer frozen", 3, "FROZEN", 1, ""},
    };
    for (const Case &c : cases) {
        Dim d;
        d.colour = c.colour;
        d.layer = c.layer;
        auto loaded = LoadDimension(d);
        RenderOptions settings;
        settings.colorMode = c.colourMode;
        const Calls calls = test::Record(DrawDimensions, *loaded.db, View, settings);
        const auto polygon = std::find_if(calls.begin(), calls.end(), [](const std::string &s) { return s.starts_with("Polygon"); });
        if (*c.fill == 0) {
            EXPECT_TRUE(calls.empty()) << c.what;
            continue;
        }
        ASSERT_NE(polygon, calls.end()) << c.what;
        const auto brush = std::find_if(std::make_reverse_iterator(polygon), calls.rend(),
                                        [](const std::string &s) { return s.starts_with("Brush("); });
        ASSERT_NE(brush, calls.rend()) << c.what;
        EXPECT_EQ(*brush, c.fill) << c.what;
    }

    // Without its dimension style a dimension draws nothing but leaves its pen and fill set.
    auto unstyled = LoadDimension({});
    unstyled.db->dimStyles[0].styleName = unstyled.db->names.Intern("Other");
    EXPECT_EQ(test::Record(DrawDimensions, *unstyled.db, View), (Calls{"Pen(#0000FF,Solid,1)", "Brush(#0000FF,Solid)"}));

    // A dimension inside a block is shown by the copies of its block made for the enclosing block.
    auto inBlock = test::Load(Tables() + DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "A"}}) +
                              DimensionEntity({}) +
                              DxfText({{"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                              test::EntitiesSection({{"0", "INSERT"}, {"2", "A"}, {"10", "0"}, {"20", "0"}}));
    ASSERT_EQ(inBlock.db->dimensions.Size(), 1u);
    EXPECT_TRUE(test::Record(DrawDimensions, *inBlock.db, View).empty());
}

// ---- LEADER ----

TEST(LeaderDrawer, ChainsThroughItsVertices)
{
    auto loaded = test::Load(Tables() + test::EntitiesSection({
                                            {"0", "LEADER"}, {"8", "WALLS"}, {"76", "3"},
                                            {"10", "0"}, {"20", "0"}, {"10", "10"}, {"20", "10"}, {"10", "20"}, {"20", "10"},
                                            {"0", "LEADER"}, {"8", "OFF"}, {"76", "2"},
                                            {"10", "0"}, {"20", "0"}, {"10", "10"}, {"20", "10"},
                                        }));
    ASSERT_TRUE(loaded.report.Ok());
    // Two straight segments; the arrowhead is not this drawer's (see the SOLID drawer).
    const Calls expected = {"Pen(#0000FF,Solid,1)", "Brush(#FFFFFF,Hollow)", "MoveTo(0,40)", "LineTo(0,40)",
                            "LineTo(20,20)",        "LineTo(40,20)",         "Brush(#FFFFFF,Solid)"};
    EXPECT_EQ(test::Record(DrawLeaders, *loaded.db, test::ScaledView(0, 20, 2)), expected);
}

TEST(LeaderDrawer, BlockLeadersOncePerInsert)
{
    auto loaded = test::Load(Tables() + DxfText({{"0", "EOF"}}));
    DrawingDatabase &db = *loaded.db;
    Leader &leader = test::AddRecord(db, db.leaders, "B");
    leader.vertices = {{0, 0, 0}, {10, 10, 0}, {20, 10, 0}};
    // Turned a quarter turn about (5, 5).
    test::AddInsert(db, "B", {5, 5, 1, 1, 90 * 3.1415926536 / 180}, "WALLS");
    test::AddInsert(db, "B", {0, 0, 1, 1, 0}, "OFF");
    test::AddInsert(db, "B", {0, 0, 1, 1, 0}, "WALLS");
    // The insert on a layer that is off ends the leader: the third insert is not visited.
    const Calls expected = {"Pen(#000000,Solid,1)", "Brush(#FFFFFF,Hollow)", "Pen(#0000FF,Solid,1)",
                            "MoveTo(30,50)",        "LineTo(30,50)",         "LineTo(10,30)",
                            "LineTo(10,10)",        "Pen(none,Solid,1)",     "Brush(#FFFFFF,Solid)"};
    EXPECT_EQ(test::Record(DrawLeaders, db, test::ScaledView(-10, 30, 2)), expected);
}

} // namespace
} // namespace corvane
