// What the curve drawers share: the insert rules, the state they leave behind, cancelling, and
// their places in the render driver's order.

#include "render/curve_drawers.h"

#include "render/drawer_test_support.h"
#include "render/render_driver.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace corvane {
namespace {

using test::Calls;

// One record of a kind, filled in, inside `block` (or outside blocks) and with a colour number.
using AddOne = std::function<void(DrawingDatabase &db, std::string_view block, int colour)>;

struct Kind {
    const char *name;
    test::DrawFn draw;
    AddOne add;
};

const std::vector<Kind> &Kinds()
{
    static const std::vector<Kind> kinds = {
        {"CIRCLE", DrawCircles,
         [](DrawingDatabase &db, std::string_view block, int colour) {
             Circle &c = test::AddRecord(db, db.circles, block);
             c.colour = colour;
             c.centreX = 10.3;
             c.centreY = 10.2;
             c.radius = 4.1;
         }},
        {"ARC", DrawArcs,
         [](DrawingDatabase &db, std::string_view block, int colour) {
             Arc1 &a = test::AddRecord(db, db.arcs, block);
             a.colour = colour;
             a.centreX = 10.3;
             a.centreY = 10.2;
             a.radius = 4.1;
             a.startAngle = 0.3;
             a.endAngle = 4.1;
         }},
        {"LWPOLYLINE", DrawLwpolylines,
         [](DrawingDatabase &db, std::string_view block, int colour) {
             Lwpoly &p = test::AddRecord(db, db.lwpolys, block);
             p.colour = colour;
             p.vertices = {{1.1, 2.2, 0}, {7.3, 2.4, 0.7}, {9.1, 8.6, -0.3}, {1.1, 2.2, 0}};
         }},
        {"POLYLINE", DrawPolylines,
         [](DrawingDatabase &db, std::string_view block, int colour) {
             MPolyline &p = test::AddRecord(db, db.polylines, block);
             p.colour = colour;
             p.vertices = {{1.1, 2.2, 0.4}, {7.3, 2.4, 0}, {9.1, 8.6, 0}};
         }},
        {"ELLIPSE", DrawEllipses,
         [](DrawingDatabase &db, std::string_view block, int colour) {
             Ellipse1 &e = test::AddRecord(db, db.ellipses, block);
             e.colour = colour;
             e.centreX = 10.3;
             e.centreY = 10.2;
             e.majorX = 3.3;
             e.majorY = 2.1;
             e.axisRatio = 0.6;
             e.startParam = 0.2;
             e.endParam = 5.1;
         }},
        {"POINT", DrawPoints,
         [](DrawingDatabase &db, std::string_view block, int colour) {
             Point1 &p = test::AddRecord(db, db.points, block);
             p.colour = colour;
             p.pointX = 10.3;
             p.pointY = 10.2;
             db.pointMode = 99;
             db.pointSize = 1.3;
         }},
    };
    return kinds;
}

std::string LayerTable()
{
    return test::DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                          {"0", "LAYER"}, {"2", "0"}, {"62", "7"},
                          {"0", "LAYER"}, {"2", "OFF"}, {"62", "-1"},
                          {"0", "LAYER"}, {"2", "RED"}, {"62", "1"},
                          {"0", "ENDTAB"}, {"0", "ENDSEC"}, {"0", "EOF"}});
}

TEST(CurveDrawers, APlainInsertDrawsWhatTheModelRecordDraws)
{
    // Outside blocks and inside a block inserted at the origin without scale or turn, each record
    // lands on the same device points. Circles are the exception: the canvas draws the outline
    // of those outside blocks.
    for (const Kind &kind : Kinds()) {
        if (kind.draw == DrawCircles)
            continue;
        DrawingDatabase model, block;
        kind.add(model, NoBlock, 256);
        kind.add(block, "B", 256);
        test::AddInsert(block, "B", {0, 0, 1, 1, 0});
        const ViewTransform view = test::ScaledView(-2.5, 20.5, 7);
        const Calls expected = test::RecordDrawing(kind.draw, model, view);
        ASSERT_FALSE(expected.empty()) << kind.name;
        EXPECT_EQ(test::RecordDrawing(kind.draw, block, view), expected) << kind.name;
    }
}

TEST(CurveDrawers, InsertPensAndTheStopAtNoColour)
{
    const ViewTransform view = test::ScaledView(0, 20, 5);
    for (const Kind &kind : Kinds()) {
        // The record lies on layer 0 of block B; an insert on another layer passes its layer on.
        auto drawWithInsertsOn = [&](std::initializer_list<const char *> layers) {
            auto loaded = test::Load(LayerTable());
            kind.add(*loaded.db, "B", 256);
            double x = 0;
            for (const char *layer : layers)
                test::AddInsert(*loaded.db, "B", {x += 10, 0, 1, 1, 0}, layer);
            return test::Record(kind.draw, *loaded.db, view);
        };
        auto drawingOnly = [](const Calls &calls) {
            Calls only;
            for (const std::string &call : calls)
                if (!call.starts_with("Pen(") && !call.starts_with("Brush("))
                    only.push_back(call);
            return only;
        };
        const Calls once = drawWithInsertsOn({"0"});
        ASSERT_FALSE(drawingOnly(once).empty()) << kind.name;
        // An insert whose layer is switched off stops the record at once: later inserts are not
        // visited either.
        EXPECT_TRUE(drawingOnly(drawWithInsertsOn({"OFF", "0"})).empty()) << kind.name;
        EXPECT_EQ(drawingOnly(drawWithInsertsOn({"0", "OFF", "0"})), drawingOnly(once)) << kind.name;
        // Under an insert on RED the record on layer 0 turns red.
        const Calls red = drawWithInsertsOn({"RED"});
        EXPECT_NE(std::find(red.begin(), red.end(), "Pen(#FF0000,Solid,1)"), red.end()) << kind.name;
    }
}

TEST(CurveDrawers, LeaveBrushStyleAndPenWidthAsFoundAndStopWhenCancelled)
{
    for (const Kind &kind : Kinds()) {
        DrawingDatabase db;
        kind.add(db, NoBlock, 3);
        kind.add(db, "B", 3);
        test::AddInsert(db, "B", {1, 1, 2, 2, 0});
        RenderOptions settings;
        settings.lineWeight = 4; // every pen of the drawer is 4 wide
        const ViewTransform view = test::ScaledView(0, 20, 5);
        RecordingCanvas canvas;
        canvas.SetBrush({Rgb{1, 2, 3}, BrushStyle::DiagonalCross});
        DrawContext ctx{db, settings, view, canvas};
        kind.draw(ctx);
        EXPECT_EQ(canvas.CurrentBrush().style, BrushStyle::DiagonalCross) << kind.name;
        EXPECT_EQ(canvas.CurrentPen().width, 1) << kind.name;

        std::atomic<bool> cancel = true;
        ctx.cancel = &cancel;
        EXPECT_THROW(kind.draw(ctx), RenderCancelled) << kind.name;
    }
}

TEST(CurveDrawers, RenderDriverOrderAndSwitches)
{
    // One record of each kind, each in its own colour; the pens in force while drawing give the
    // order: circles, arcs, LWPOLYLINEs, POLYLINEs, ellipses, points.
    DrawingDatabase db;
    int colour = 1;
    for (const Kind &kind : Kinds())
        kind.add(db, NoBlock, colour++);
    const std::vector<std::string> order = {"#FF0000", "#FFFF00", "#00FF00", "#00FFFF", "#0000FF", "#FF00FF"};
    auto coloursDrawn = [&](const RenderOptions &settings) {
        const ViewTransform view = test::ScaledView(0, 20, 5);
        RecordingCanvas canvas;
        DrawContext ctx{db, settings, view, canvas};
        DrawAllEntities(ctx);
        std::vector<std::string> colours;
        std::string pen;
        for (const std::string &call : canvas.Calls()) {
            if (call.starts_with("Pen("))
                pen = call.substr(4, 7);
            else if (!call.starts_with("Brush(") && (colours.empty() || colours.back() != pen))
                colours.push_back(pen);
        }
        return colours;
    };
    RenderOptions settings;
    EXPECT_EQ(coloursDrawn(settings), order);

    struct Switch {
        bool RenderOptions::*member;
        size_t kindIndex;
    };
    for (const Switch s : {Switch{&RenderOptions::onCircle, 0}, Switch{&RenderOptions::onArc, 1},
                           Switch{&RenderOptions::onLwpolyline, 2}, Switch{&RenderOptions::onPolyline, 3},
                           Switch{&RenderOptions::onEllipse, 4}, Switch{&RenderOptions::onPoint, 5}}) {
        RenderOptions off;
        off.*(s.member) = false;
        std::vector<std::string> expected = order;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(s.kindIndex));
        EXPECT_EQ(coloursDrawn(off), expected) << Kinds()[s.kindIndex].name << " switched off";
    }
}

} // namespace
} // namespace corvane
