#include "render/curve_drawers.h"

#include "render/drawer_test_support.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::Calls;
using test::DxfText;

TEST(CircleDrawer, OutsideBlocksTheCanvasDrawsTheOutlineInItsBox)
{
    auto loaded = test::Load(test::EntitiesSection({{"0", "CIRCLE"}, {"10", "10"}, {"20", "10"}, {"40", "5"}}));
    // Left 0, top 20, two pixels a unit: the box from (5, 15) to (15, 5) in the drawing.
    const Calls expected = {"Pen(#000000,Solid,1)", "Brush(#FFFFFF,Hollow)", "Ellipse(10,10,30,30)",
                            "Brush(#FFFFFF,Solid)"};
    EXPECT_EQ(test::Record(DrawCircles, *loaded.db, test::ScaledView(0, 20, 2)), expected);
}

TEST(CircleDrawer, InsideABlockScaledTwiceAsWideItIsABezierEllipse)
{
    auto loaded = test::Load(DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"},
                                      {"0", "CIRCLE"}, {"10", "10"}, {"20", "10"}, {"40", "5"},
                                      {"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                             test::EntitiesSection({{"0", "INSERT"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                                                    {"41", "2"}, {"42", "1"}}));
    // Starting at the instance of the circle's point at angle 0, (30, 10), four quarters
    // counter-clockwise through (20, 15), (10, 10) and (20, 5): 40 pixels wide, 20 high.
    const Calls expected = {
        "MoveTo(60,20)", "LineTo(60,20)",
        "PolyBezierTo(60,14 51,10 40,10 29,10 20,14 20,20 20,26 29,30 40,30 51,30 60,26 60,20)"};
    EXPECT_EQ(test::RecordDrawing(DrawCircles, *loaded.db, test::ScaledView(0, 20, 2)), expected);
}

TEST(ArcDrawer, ModelArcsRunCounterClockwiseFromTheirStart)
{
    struct Case {
        const char *what;
        const char *start;
        const char *end;
        Calls expected;
    };
    // Centre (10, 10), radius 5; left 0, top 20, ten pixels a unit.
    const Case cases[] = {
        {"0 to 90: one quarter from the right end to the top end", "0", "90",
         {"MoveTo(150,100)", "LineTo(150,100)", "PolyBezierTo(150,72 128,50 100,50)"}},
        {"350 to 10: one piece of 20 degrees through angle 0", "350", "10",
         {"MoveTo(149,109)", "LineTo(149,109)", "PolyBezierTo(150,103 150,97 149,91)"}},
        {"180 to 270: the lower left quarter", "180", "270",
         {"MoveTo(50,100)", "LineTo(50,100)", "PolyBezierTo(50,128 72,150 100,150)"}},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(test::EntitiesSection(
            {{"0", "ARC"}, {"10", "10"}, {"20", "10"}, {"40", "5"}, {"50", c.start}, {"51", c.end}}));
        EXPECT_EQ(test::RecordDrawing(DrawArcs, *loaded.db, test::ScaledView(0, 20, 10)), c.expected) << c.what;
    }
}

TEST(ArcDrawer, EqualAnglesDrawTheFullCircleFromTheStart)
{
    auto loaded = test::Load(test::EntitiesSection(
        {{"0", "ARC"}, {"10", "10"}, {"20", "10"}, {"40", "5"}, {"50", "30"}, {"51", "30"}}));
    // From the point at 30 degrees, (14.33, 12.5), four quarters ending at 120, 210, 300 and
    // 390 degrees, back where the arc began.
    const Calls expected = {
        "MoveTo(143,75)", "LineTo(143,75)",
        "PolyBezierTo(129,51 99,43 75,57 51,71 43,101 57,125 71,149 101,157 125,143 149,129 157,99 143,75)"};
    EXPECT_EQ(test::RecordDrawing(DrawArcs, *loaded.db, test::ScaledView(0, 20, 10)), expected);
}

TEST(CircleAndArcDrawers, BlockContentsThroughARotatedScaledInsert)
{
    // A unit circle and the quarter arc from 0 to 90 degrees about the block's base point,
    // inserted at (5, 5) twice as large and turned 90 degrees: both start at the top of the
    // instance, (5, 7) in the drawing, and run counter-clockwise through its left end (3, 5).
    auto loaded = test::Load(DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"},
                                      {"0", "CIRCLE"}, {"10", "0"}, {"20", "0"}, {"40", "1"},
                                      {"0", "ARC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "0"}, {"51", "90"},
                                      {"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                             test::EntitiesSection({{"0", "INSERT"}, {"2", "B"}, {"10", "5"}, {"20", "5"},
                                                    {"41", "2"}, {"42", "2"}, {"50", "90"}}));
    const ViewTransform view = test::ScaledView(0, 20, 10);
    EXPECT_EQ(test::RecordDrawing(DrawCircles, *loaded.db, view),
              (Calls{"MoveTo(50,130)", "LineTo(50,130)",
                     "PolyBezierTo(39,130 30,139 30,150 30,161 39,170 50,170 61,170 70,161 70,150 70,139 61,130 50,130)"}));
    EXPECT_EQ(test::RecordDrawing(DrawArcs, *loaded.db, view),
              (Calls{"MoveTo(50,130)", "LineTo(50,130)", "PolyBezierTo(39,130 30,139 30,150)"}));
}

} // namespace
} // namespace corvane
