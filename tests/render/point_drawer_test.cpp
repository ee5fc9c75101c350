#include "render/curve_drawers.h"

#include "render/drawer_test_support.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::Calls;

Calls Symbols(int mode, double pu, double pv, double size, double rotation = 0)
{
    RecordingCanvas canvas;
    DrawPointSymbols(canvas, mode, pu, pv, size, rotation);
    return canvas.Calls();
}

TEST(PointSymbols, EveryModeAboutOneCentre)
{
    // Centre (100, 100), size 10. Arms are `size` long, the tick half that, the circle and the
    // square `size` across; angles run counter-clockwise on the screen.
    const Calls dot = {"MoveTo(100,100)", "LineTo(101,100)"};
    const Calls plus = {"MoveTo(100,100)", "LineTo(110,100)", "MoveTo(100,100)", "LineTo(100,90)",
                        "MoveTo(100,100)", "LineTo(90,100)",  "MoveTo(100,100)", "LineTo(100,110)"};
    const Calls cross = {"MoveTo(100,100)", "LineTo(107,93)", "MoveTo(100,100)", "LineTo(93,93)",
                         "MoveTo(100,100)", "LineTo(93,107)", "MoveTo(100,100)", "LineTo(107,107)"};
    const Calls tick = {"MoveTo(100,100)", "LineTo(100,95)"};
    const Calls circle = {"Ellipse(95,95,105,105)"};
    const Calls square = {"MoveTo(105,95)", "LineTo(95,95)", "LineTo(95,105)", "LineTo(105,105)", "LineTo(105,95)"};
    auto join = [](std::initializer_list<Calls> parts) {
        Calls all;
        for (const Calls &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        int mode;
        Calls expected;
    };
    const Case cases[] = {
        {0, dot},
        {1, {}},
        {2, plus},
        {3, cross},
        {4, tick},
        {32, join({dot, circle})},
        {33, circle},
        {34, join({plus, circle})},
        {65, square},
        {67, join({cross, square})},
        {97, join({circle, square})},
        {100, join({tick, circle, square})},
        // Values the format does not define draw a dot.
        {5, dot},
        {37, dot},
        {101, dot},
        {128, dot},
        {-1, dot},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Symbols(c.mode, 100, 100, 10), c.expected) << "mode " << c.mode;
}

TEST(PointSymbols, SizeFromPdsize)
{
    struct Case {
        double scale;
        double pointSize;
        double expected;
    };
    // The view window is 400 x 300 pixels whatever the scale.
    for (const Case c : {Case{1, 0, 7.5},    // 5 % of the smaller side, halved
                         Case{2, 0, 7.5},    //
                         Case{1, -10, 15},   // 10 % of it, halved
                         Case{1, 4, 4},      // drawing units
                         Case{2, 4, 8}}) {
        EXPECT_DOUBLE_EQ(PointSymbolSize(test::ScaledView(0, 0, c.scale), c.pointSize), c.expected)
            << "scale " << c.scale << ", size " << c.pointSize;
    }
    ViewTransform stretched = test::ScaledView(0, 0, 2);
    stretched.viewScaleY = 3;
    EXPECT_DOUBLE_EQ(PointSymbolSize(stretched, 4), 8) << "the smaller of the two scales";
}

TEST(PointDrawer, PlusAndCircleOfMode34InTheDefaultSize)
{
    auto loaded = test::Load(test::EntitiesSection({{"0", "POINT"}, {"10", "200"}, {"20", "150"}}));
    loaded.db->pointMode = 34;
    loaded.db->pointSize = 0;
    // A 400 x 300 window: arms of 7.5 pixels and a circle 7.5 across; halves round away from 0.
    const Calls expected = {"Pen(#000000,Solid,1)", "Brush(#FFFFFF,Hollow)",
                            "MoveTo(200,150)", "LineTo(208,150)", "MoveTo(200,150)", "LineTo(200,143)",
                            "MoveTo(200,150)", "LineTo(193,150)", "MoveTo(200,150)", "LineTo(200,158)",
                            "Ellipse(196,146,204,154)", "Brush(#FFFFFF,Solid)"};
    EXPECT_EQ(test::Record(DrawPoints, *loaded.db, test::ScaledView(0, 300, 1)), expected);
}

TEST(PointDrawer, BlockPointsTurnAndScaleWithTheInsert)
{
    // A POINT at the block's base point, inserted at (20, 15); $PDSIZE 5 at two pixels a unit is
    // a size of 10 pixels. A plus turned by 45 degrees is the cross of mode 3.
    struct Case {
        double scaleX, scaleY, rotationDegrees;
        int lookalikeMode;
        double size;
    };
    const Case cases[] = {
        {1, 1, 0, 2, 10},
        {1, 1, 45, 3, 10},
        {2, 3, 45, 3, 20},  // the smaller scale
        {-2, 3, 45, 3, 20}, // a mirroring insert mirrors the place, not the symbol's size
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(
            test::DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"},
                           {"0", "POINT"}, {"10", "0"}, {"20", "0"}, {"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
            test::EntitiesSection({{"0", "INSERT"}, {"2", "B"}, {"10", "20"}, {"20", "15"},
                                   {"41", std::to_string(c.scaleX)}, {"42", std::to_string(c.scaleY)},
                                   {"50", std::to_string(c.rotationDegrees)}}));
        loaded.db->pointMode = 2;
        loaded.db->pointSize = 5;
        EXPECT_EQ(test::RecordDrawing(DrawPoints, *loaded.db, test::ScaledView(0, 50, 2)),
                  Symbols(c.lookalikeMode, 40, 70, c.size))
            << c.scaleX << ' ' << c.scaleY << ' ' << c.rotationDegrees;
    }
}

} // namespace
} // namespace corvane
