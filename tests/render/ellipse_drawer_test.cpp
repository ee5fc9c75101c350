/*
 * Checks where the ellipse drawer puts its Bezier path: each case writes an ELLIPSE as DXF text,
 * loads it, and compares the recorded drawing calls. Model ellipses are checked against fixed
 * device points. Block ellipses are checked against the calls of a model ellipse that should land
 * in the same place.
 */
#include "render/curve_drawers.h"

#include "render/drawer_test_support.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <numbers>

namespace corvane {
namespace {

using test::Calls;

// Values stay as DXF text so a case overrides only the fields it changes. The defaults give a full
// ellipse at (20, 20) with a 10-unit major axis along x and a minor axis half as long.
struct EllipseText {
    std::string centreX = "20", centreY = "20";
    std::string majorX = "10", majorY = "0";
    std::string ratio = "0.5";
    std::string start = "0", end = "6.283185307179586";
};

// Group codes 10/20 hold the centre and 11/21 the major axis as an offset from the centre. 40
// holds the ratio, and 41/42 the start and end parameters.
std::string Ellipse(const EllipseText &e)
{
    return test::DxfText({{"0", "ELLIPSE"}, {"10", e.centreX}, {"20", e.centreY}, {"11", e.majorX}, {"21", e.majorY},
                          {"40", e.ratio}, {"41", e.start}, {"42", e.end}});
}

// EOF follows ENDSEC so each string loads as a whole file.
std::string InSection(const char *section, const std::string &body)
{
    return test::DxfText({{"0", "SECTION"}, {"2", section}}) + body + test::DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
}

TEST(EllipseDrawer, ModelEllipsesFollowTheirParameters)
{
    struct Case {
        const char *what;
        EllipseText ellipse;
        Calls expected;
    };
    // Centre (20, 20) at device (40, 40), two pixels a unit, ratio 0.5.
    const Case cases[] = {
        {"full, major axis (10, 0): from (10, 0) through (0, 5), (-10, 0) and (0, -5)",
         {},
         {"MoveTo(60,40)", "LineTo(60,40)",
          "PolyBezierTo(60,34 51,30 40,30 29,30 20,34 20,40 20,46 29,50 40,50 51,50 60,46 60,40)"}},
        {"full, major axis (0, -10): the major angle is 3 pi / 2; from (0, -10) through (5, 0)",
         {.majorX = "0", .majorY = "-10"},
         {"MoveTo(40,60)", "LineTo(40,60)",
          "PolyBezierTo(46,60 50,51 50,40 50,29 46,20 40,20 34,20 30,29 30,40 30,51 34,60 40,60)"}},
        {"parameters 0 to pi / 2: one piece from (10, 0) to (0, 5)",
         {.end = "1.5707963267948966"},
         {"MoveTo(60,40)", "LineTo(60,40)", "PolyBezierTo(60,34 51,30 40,30)"}},
        {"parameters 3 pi / 2 to pi / 2: the right half, through parameter 0",
         {.start = "4.71238898038469", .end = "1.5707963267948966"},
         {"MoveTo(40,50)", "LineTo(40,50)", "PolyBezierTo(51,50 60,46 60,40 60,34 51,30 40,30)"}},
        {"equal parameters: the full ellipse",
         {.start = "0", .end = "0"},
         {"MoveTo(60,40)", "LineTo(60,40)",
          "PolyBezierTo(60,34 51,30 40,30 29,30 20,34 20,40 20,46 29,50 40,50 51,50 60,46 60,40)"}},
        {"a zero major axis collapses onto the centre",
         {.majorX = "0", .majorY = "0"},
         {"MoveTo(40,40)", "LineTo(40,40)",
          "PolyBezierTo(40,40 40,40 40,40 40,40 40,40 40,40 40,40 40,40 40,40 40,40 40,40 40,40)"}},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(InSection("ENTITIES", Ellipse(c.ellipse)));
        // The default major end (30, 20) becomes device (30 * 2, (40 - 20) * 2) = (60, 40), the
        // first MoveTo point.
        EXPECT_EQ(test::RecordDrawing(DrawEllipses, *loaded.db, test::ScaledView(0, 40, 2)), c.expected) << c.what;
    }
}

TEST(EllipseDrawer, BlockEllipsesLandWhereTheEquivalentModelEllipseDoes)
{
    struct Case {
        const char *what;
        EllipseText inBlock;
        InsertPlacement insert;
        EllipseText model;
    };
    const double quarterTurn = std::numbers::pi / 2;
    // Placements are x, y, x scale, y scale and a turn in radians. In the scaled case, a block
    // major axis of 5 doubles to the model's default 10.
    const Case cases[] = {
        {"a plain insert at the origin", {}, {0, 0, 1, 1, 0}, {}},
        {"turned 90 degrees: the major axis points up",
         {.centreX = "0", .centreY = "0"}, {20, 20, 1, 1, quarterTurn}, {.majorX = "0", .majorY = "10"}},
        {"scaled 2: twice the axes",
         {.centreX = "0", .centreY = "0", .majorX = "5"}, {20, 20, 2, 2, 0}, {}},
        {"a partial ellipse turned 90 degrees",
         {.centreX = "0", .centreY = "0", .end = "1.5707963267948966"}, {20, 20, 1, 1, quarterTurn},
         {.majorX = "0", .majorY = "10", .end = "1.5707963267948966"}},
    };
    for (const Case &c : cases) {
        // This text has no ENTITIES section, so only the insert appended below places the block's
        // ellipse.
        auto block = test::Load(InSection(
            "BLOCKS", test::DxfText({{"0", "BLOCK"}, {"2", "B"}}) + Ellipse(c.inBlock) + test::DxfText({{"0", "ENDBLK"}})));
        test::AddInsert(*block.db, "B", c.insert);
        auto model = test::Load(InSection("ENTITIES", Ellipse(c.model)));
        const ViewTransform view = test::ScaledView(0, 40, 2);
        const Calls expected = test::RecordDrawing(DrawEllipses, *model.db, view);
        // MoveTo, LineTo and PolyBezierTo must all be present, so two empty drawings cannot pass
        // as equal.
        ASSERT_EQ(expected.size(), 3u) << c.what;
        EXPECT_EQ(test::RecordDrawing(DrawEllipses, *block.db, view), expected) << c.what;
    }
}

} // namespace
} // namespace corvane
