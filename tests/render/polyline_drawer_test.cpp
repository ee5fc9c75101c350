#include "render/curve_drawers.h"

#include "render/drawer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

namespace corvane {
namespace {

using test::Calls;

// Polylines are appended as records: the drawer does not care how they were read.
Lwpoly &AddLwpoly(DrawingDatabase &db, std::vector<MyPoint> vertices, std::string_view block = NoBlock)
{
    Lwpoly &polyline = test::AddRecord(db, db.lwpolys, block);
    polyline.vertices = std::move(vertices);
    return polyline;
}

MPolyline &AddPolyline(DrawingDatabase &db, std::vector<MyPoint> vertices, std::string_view block = NoBlock)
{
    MPolyline &polyline = test::AddRecord(db, db.polylines, block);
    polyline.vertices = std::move(vertices);
    return polyline;
}

// The width of the pen in force when the first figure starts.
int PenWidthAtFirstMove(const Calls &calls)
{
    std::string pen;
    for (const std::string &call : calls) {
        if (call.starts_with("Pen("))
            pen = call;
        if (call.starts_with("MoveTo"))
            break;
    }
    return std::stoi(pen.substr(pen.rfind(',') + 1));
}

TEST(PolylineDrawers, ClosedSquareInFourSegments)
{
    // Closed polylines hold their first vertex again at the end; both kinds draw the same.
    const std::vector<MyPoint> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    const Calls expected = {"MoveTo(10,30)",  "LineTo(10,30)", "LineTo(30,30)",
                            "LineTo(30,10)",  "LineTo(10,10)", "LineTo(10,30)"};
    struct Case {
        const char *kind;
        test::DrawFn draw;
    };
    for (const Case c : {Case{"LWPOLYLINE", DrawLwpolylines}, Case{"POLYLINE", DrawPolylines}}) {
        DrawingDatabase db;
        AddLwpoly(db, square);
        AddPolyline(db, square);
        EXPECT_EQ(test::RecordDrawing(c.draw, db, test::ScaledView(-5, 15, 2)), expected) << c.kind;
    }
}

TEST(PolylineDrawers, BulgedSegmentsAreHalfCirclesOnTheRightSide)
{
    // The chord from (0, 0) to (10, 0). Bulge 1 runs counter-clockwise, through (5, -5), lower
    // on the device; bulge -1 clockwise, through (5, 5). The control points run from the first
    // vertex to the second either way.
    struct Case {
        double bulge;
        Calls expected;
    };
    const Case cases[] = {
        {1, {"MoveTo(20,20)", "LineTo(20,20)", "PolyBezierTo(20,26 24,30 30,30 36,30 40,26 40,20)"}},
        {-1, {"MoveTo(20,20)", "LineTo(20,20)", "PolyBezierTo(20,14 24,10 30,10 36,10 40,14 40,20)"}},
    };
    for (const Case &c : cases) {
        DrawingDatabase db;
        AddLwpoly(db, {{0, 0, c.bulge}, {10, 0, 0}});
        EXPECT_EQ(test::RecordDrawing(DrawLwpolylines, db, test::ScaledView(-10, 10, 2)), c.expected)
            << "bulge " << c.bulge;
    }
}

TEST(PolylineDrawers, TinyBulgesDrawStraight)
{
    struct Case {
        double bulge;
        Calls expected;
    };
    const Case cases[] = {
        {0.00005, {"MoveTo(20,20)", "LineTo(20,20)", "LineTo(40,20)", "LineTo(40,0)"}},
        {-0.00005, {"MoveTo(20,20)", "LineTo(20,20)", "LineTo(40,20)", "LineTo(40,0)"}},
        // The limit itself is straight too: the segment is drawn and the next one starts at its
        // end, not at the vertex before it.
        {0.0001, {"MoveTo(20,20)", "LineTo(20,20)", "LineTo(40,20)", "LineTo(40,0)"}},
        {-0.0001, {"MoveTo(20,20)", "LineTo(20,20)", "LineTo(40,20)", "LineTo(40,0)"}},
        // Just above it the segment is an arc, too flat to leave the chord's pixels.
        {0.0002, {"MoveTo(20,20)", "LineTo(20,20)", "PolyBezierTo(27,20 33,20 40,20)", "LineTo(40,0)"}},
    };
    for (const Case &c : cases) {
        DrawingDatabase db;
        AddLwpoly(db, {{0, 0, c.bulge}, {10, 0, 0}, {10, 10, 0}});
        EXPECT_EQ(test::RecordDrawing(DrawLwpolylines, db, test::ScaledView(-10, 10, 2)), c.expected)
            << "bulge " << c.bulge;
    }
}

TEST(PolylineDrawers, DegenerateVertexLists)
{
    DrawingDatabase db;
    AddLwpoly(db, {});
    AddLwpoly(db, {{3, 4, 1}});
    AddPolyline(db, {});
    const ViewTransform view = test::ScaledView(0, 10, 2);
    // Nothing for no vertices, only the current position for one.
    EXPECT_EQ(test::RecordDrawing(DrawLwpolylines, db, view), (Calls{"MoveTo(6,12)", "LineTo(6,12)"}));
    EXPECT_TRUE(test::Record(DrawPolylines, db, view).empty());
}

TEST(PolylineDrawers, WidthsAndLineWeightsSetThePen)
{
    struct Case {
        const char *what;
        bool lwpolyline;
        float width;
        int lineWeight;       // of an LWPOLYLINE record, hundredths of a millimetre
        int userWidth;        // "LineWeight"
        int lineWeightSelect; // 1 the user's width, 0 the file's weights
        InsertPlacement *insert;
        int expected;
    };
    InsertPlacement doubled{0, 0, 2, 1, 0};
    InsertPlacement mirrored{0, 0, -2, 1, 0};
    const Case cases[] = {
        {"width 2 at 3 pixels a unit", true, 2, -1, 1, 1, nullptr, 6},
        {"the user's width adds to it", true, 2, -1, 3, 1, nullptr, 8},
        {"the file's weight 50 at 96 dpi: trunc(2.4)", true, 2, 50, 1, 0, nullptr, 2},
        {"no weight of its own: the layer's, here none, so the user's", true, 2, -1, 3, 0, nullptr, 3},
        {"width 0 keeps the user's width", true, 0, -1, 3, 1, nullptr, 3},
        {"POLYLINE width 0 keeps the user's width", false, 0, -1, 1, 1, nullptr, 1},
        {"POLYLINE width 0 keeps a wider user width", false, 0, -1, 3, 1, nullptr, 3},
        {"POLYLINE width counts whatever the weight setting", false, 2, -1, 1, 0, nullptr, 6},
        {"an insert's X scale widens it", true, 2, -1, 1, 1, &doubled, 12},
        {"a mirroring insert too", true, 2, -1, 1, 1, &mirrored, 12},
        {"POLYLINE in a block", false, 2, -1, 1, 1, &doubled, 12},
    };
    for (const Case &c : cases) {
        DrawingDatabase db;
        const std::string_view block = c.insert ? "B" : NoBlock;
        const std::vector<MyPoint> vertices = {{0, 0, 0}, {1, 0, 0}};
        if (c.lwpolyline) {
            Lwpoly &polyline = AddLwpoly(db, vertices, block);
            polyline.constantWidth = c.width;
            polyline.lineWeight = c.lineWeight;
        } else {
            AddPolyline(db, vertices, block).width = c.width;
        }
        if (c.insert)
            test::AddInsert(db, "B", *c.insert);
        RenderOptions settings;
        settings.lineWeight = c.userWidth;
        settings.lineWeightSelect = c.lineWeightSelect;
        const Calls calls = test::Record(c.lwpolyline ? DrawLwpolylines : DrawPolylines, db,
                                         test::ScaledView(0, 10, 3), settings);
        EXPECT_EQ(PenWidthAtFirstMove(calls), c.expected) << c.what;
        const auto lastPen = std::find_if(calls.rbegin(), calls.rend(),
                                          [](const std::string &call) { return call.starts_with("Pen("); });
        ASSERT_NE(lastPen, calls.rend()) << c.what;
        EXPECT_TRUE(lastPen->ends_with(",1)")) << c.what << ": the width goes back to 1, not " << *lastPen;
    }
}

TEST(PolylineDrawers, BlockPolylineThroughATurnedInsert)
{
    // The half circle of bulge 1 from (0, 0) to (10, 0) in a block inserted at (20, 20) turned 90
    // degrees: the chord runs up from (20, 20) to (20, 30) and the arc bulges to its right, then a
    // straight segment goes back to the start.
    DrawingDatabase db;
    AddPolyline(db, {{0, 0, 1}, {10, 0, 0}, {0, 0, 0}}, "B");
    test::AddInsert(db, "B", {20, 20, 1, 1, std::numbers::pi / 2});
    const Calls expected = {"MoveTo(40,40)", "LineTo(40,40)",
                            "PolyBezierTo(46,40 50,36 50,30 50,24 46,20 40,20)", "LineTo(40,40)"};
    EXPECT_EQ(test::RecordDrawing(DrawPolylines, db, test::ScaledView(0, 40, 2)), expected);
}

} // namespace
} // namespace corvane
