/*
 * Checks that DrawLines turns loaded line entities into the expected pen, brush and path calls on
 * a recording canvas. Each test loads a drawing through the DXF test helpers, usually on top of
 * the shared layer table from Layers(). It then runs Draw, which builds a DrawContext with a main
 * canvas and a separate model canvas. The cases cover the view transform, hidden layers and
 * black-and-white mode, block lines under inserts, array inserts, and the split between paper
 * space and model space.
 */
#include "render/line_drawer.h"
#include "render/recording_canvas.h"
#include "render/render_driver.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::DxfText;
using Calls = std::vector<std::string>;

// Drawing units map 1:2 onto pixels, with (0, 50) at the top-left corner.
ViewTransform TestView()
{
    // Drawing x 0..100 maps to pixels 0..200, and y is flipped, so (0,0) lands at (0,100) and
    // (100,50) at (200,0).
    ViewTransform view;
    view.viewLeft = 0;
    view.viewBottom = 0;
    view.viewRight = 100;
    view.viewTop = 50;
    view.viewScaleX = view.viewScaleY = 2;
    return view;
}

std::string Layers()
{
    // WALLS comes out blue with a 2-pixel pen in the first test. FROZEN's flags and OFF's negative
    // colour are what make the hidden-layer test draw nothing.
    return DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                    {"0", "LAYER"}, {"2", "WALLS"}, {"62", "5"}, {"370", "50"},
                    {"0", "LAYER"}, {"2", "FROZEN"}, {"70", "5"}, {"62", "1"},
                    {"0", "LAYER"}, {"2", "OFF"}, {"62", "-1"},
                    {"0", "LAYER"}, {"2", "RED"}, {"62", "1"},
                    {"0", "ENDTAB"}, {"0", "ENDSEC"}});
}

// Model-canvas calls are appended after the main canvas's with a "model:" prefix, so one
// comparison shows which canvas each call went to.
Calls Draw(DrawingDatabase &db, const RenderOptions &settings, bool viewportPass = false)
{
    const ViewTransform view = TestView();
    RecordingCanvas canvas;
    RecordingCanvas model;
    DrawContext ctx{db, settings, view, canvas, &model};
    ctx.viewportPass = viewportPass;
    DrawLines(ctx);
    Calls calls = canvas.Calls();
    for (const std::string &call : model.Calls())
        calls.push_back("model:" + call);
    return calls;
}

TEST(LineDrawer, ModelLinesThroughTheViewTransform)
{
    auto loaded = test::Load(Layers() + test::EntitiesSection({
                                            {"0", "LINE"}, {"8", "WALLS"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "50"},
                                            {"0", "LINE"}, {"8", "WALLS"}, {"62", "1"}, {"370", "100"}, {"6", "DASHED"},
                                            {"10", "10.25"}, {"20", "10"}, {"11", "20"}, {"21", "10.25"},
                                        }));
    RenderOptions settings;
    // With this setting, weights become pen widths: the layer's 50 gives 2 px and the line's own
    // 100 gives 4 px in the expected calls.
    settings.lineWeightSelect = 0;
    // Each line ends with a repeated LineTo, then a solid brush and a 1-pixel pen in the line's
    // colour.
    const Calls expected = {
        "Pen(#0000FF,Solid,2)", "Brush(#FFFFFF,Hollow)", "MoveTo(0,100)", "LineTo(200,0)", "LineTo(200,0)",
        "Brush(#FFFFFF,Solid)", "Pen(#0000FF,Solid,1)",
        // Its own weight of 100 (4 px) overrides the layer's; 20.5 and 79.5 round away from zero.
        "Pen(#FF0000,Dash,2)", "Pen(#FF0000,Dash,4)", "Brush(#FFFFFF,Hollow)", "MoveTo(21,80)", "LineTo(40,80)",
        "LineTo(40,80)", "Brush(#FFFFFF,Solid)", "Pen(#FF0000,Dash,1)",
    };
    EXPECT_EQ(Draw(*loaded.db, settings), expected);
}

TEST(LineDrawer, HiddenLayersAndColourMode)
{
    // Each line carries its own colour 3, yet on FROZEN or OFF it still produces no calls at all.
    auto line = [](const char *layer) {
        return DxfText({{"0", "LINE"}, {"8", layer}, {"62", "3"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"}});
    };
    RenderOptions settings;
    for (const char *layer : {"FROZEN", "OFF"}) {
        auto loaded = test::Load(Layers() + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + line(layer) +
                                 DxfText({{"0", "ENDSEC"}}));
        EXPECT_TRUE(Draw(*loaded.db, settings).empty()) << layer;
    }
    auto loaded = test::Load(Layers() + DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + line("RED") +
                             DxfText({{"0", "ENDSEC"}}));
    // In colour mode 0 both brush and pen come out black, even though the layer is RED and the
    // line has colour 3.
    settings.colorMode = 0;
    EXPECT_EQ(Draw(*loaded.db, settings).front(), "Brush(#000000,Solid)") << "black and white turns the brush black";
    EXPECT_EQ(Draw(*loaded.db, settings)[1], "Pen(#000000,Solid,1)");
}

TEST(LineDrawer, BlockLinesOncePerInsert)
{
    auto loaded = test::Load(Layers() + DxfText({
                                            {"0", "SECTION"}, {"2", "BLOCKS"},
                                            {"0", "BLOCK"}, {"2", "B"}, {"10", "10"}, {"20", "5"},
                                            {"0", "LINE"}, {"8", "0"}, {"10", "10"}, {"20", "5"}, {"11", "20"}, {"21", "5"},
                                            {"0", "LINE"}, {"8", "WALLS"}, {"10", "10"}, {"20", "5"}, {"11", "10"}, {"21", "6"},
                                            {"0", "ENDBLK"}, {"0", "ENDSEC"}, {"0", "EOF"},
                                        }));
    DrawingDatabase &db = *loaded.db;
    Insert first;
    first.insertedBlock = db.names.Intern("B");
    first.layer = db.names.Intern("RED");
    first.lineType = db.names.Intern("BYLAYER");
    // A quarter turn (acos 0 is π/2) with scale 2. The block line (10,5)→(20,5) is relative to
    // base (10,5), so it becomes (0,0)→(20,0), then (0,0)→(0,20) after rotation, then
    // (10,10)→(10,30), which is pixels (20,80)→(20,40).
    first.placement = {10, 10, 2, 2, std::acos(0.0)};
    Insert other = first;
    // Block C has no definition in the BLOCKS section, so this insert contributes nothing to the
    // expected calls.
    other.insertedBlock = db.names.Intern("C");
    Insert second = first;
    second.layer = db.names.Intern("0");
    second.colour = 3;
    // With no scale or rotation, the same block line lands at (0,0)→(10,0), which is pixels
    // (0,100)→(20,100).
    second.placement = {0, 0, 1, 1, 0};
    db.inserts.Append(first);
    db.inserts.Append(other);
    db.inserts.Append(second);

    RenderOptions settings;
    const Calls calls = Draw(db, settings);
    // Only coordinates and pens are kept, so brush changes drop out of the comparison.
    const Calls drawing = [&] {
        Calls only;
        for (const std::string &c : calls)
            if (c.starts_with("MoveTo") || c.starts_with("LineTo") || c.starts_with("Pen(#"))
                only.push_back(c);
        return only;
    }();
    const Calls expected = {
        // Each line first sets the pen of its own fields, then one per insert. The line on layer 0
        // takes red from the insert on RED; the second insert is on layer 0 and passes nothing
        // on, so the line keeps its own colour (by layer "0": black).
        "Pen(#000000,Solid,1)", "Pen(#FF0000,Solid,1)", "MoveTo(20,80)", "LineTo(20,40)", "LineTo(20,40)",
        "Pen(#000000,Solid,1)", "MoveTo(0,100)", "LineTo(20,100)", "LineTo(20,100)",
        // Line on WALLS keeps its own layer's blue under both inserts.
        "Pen(#0000FF,Solid,1)", "Pen(#0000FF,Solid,1)", "MoveTo(20,80)", "LineTo(16,80)", "LineTo(16,80)",
        "Pen(#0000FF,Solid,1)", "MoveTo(0,100)", "LineTo(0,98)", "LineTo(0,98)",
    };
    EXPECT_EQ(drawing, expected);
}

TEST(LineDrawer, ArrayInsertsDrawEveryCell)
{
    // The insert's 70 and 71 codes ask for two columns and two rows. The block line has no layer
    // code.
    auto loaded = test::Load(DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"},
                                      {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"},
                                      {"0", "ENDBLK"}, {"0", "ENDSEC"}}) +
                             test::EntitiesSection({{"0", "INSERT"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                                                    {"70", "2"}, {"71", "2"}, {"44", "10"}, {"45", "5"}}));
    RenderOptions settings;
    Calls moves;
    for (const std::string &c : Draw(*loaded.db, settings))
        if (c.starts_with("MoveTo"))
            moves.push_back(c);
    // Columns 10 units apart to the right, rows 5 units apart upwards; 2 pixels a unit.
    EXPECT_EQ(moves, (Calls{"MoveTo(0,100)", "MoveTo(20,100)", "MoveTo(0,90)", "MoveTo(20,90)"}));
}

TEST(LineDrawer, PaperSpaceRule)
{
    // $TILEMODE 0 turns on paper-space layout. Code 67 set to 1 marks the first line as paper
    // space, and the second stays in model space.
    auto loaded = test::Load(DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"}, {"0", "ENDSEC"}}) +
                             test::EntitiesSection({
                                 {"0", "LINE"}, {"67", "1"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"},
                                 {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "2"}, {"21", "0"},
                             }));
    RenderOptions settings;
    // Keeps only the first call that contains LineTo, whichever canvas it came from.
    auto moves = [](const Calls &calls) {
        Calls only;
        for (const std::string &c : calls)
            if (c.find("LineTo") != std::string::npos && only.empty())
                only.push_back(c);
        return only;
    };
    EXPECT_EQ(moves(Draw(*loaded.db, settings, false)), Calls{"LineTo(2,100)"}) << "main pass: the paper-space line";
    // The model line's end x of 2 doubles to 4 pixels. The paper-space line's x of 1 gives the 2
    // in the main pass.
    EXPECT_EQ(moves(Draw(*loaded.db, settings, true)), Calls{"model:LineTo(4,100)"})
        << "viewport pass: the model-space line, on the model canvas";
}

} // namespace
} // namespace corvane
