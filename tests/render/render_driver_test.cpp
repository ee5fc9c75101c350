/*
 * Tests for render planning, device rounding, pens and status text, each built from DXF text
 * turned into a DrawingDatabase by Load. PlanRender takes that database, RenderOptions and a
 * window description, and returns a bitmap size, a view window with its scales, or an error for
 * oversized bitmaps. The pen tests run LineTypeToPenStyle, LineWeightToPenWidth and SetEntityPen
 * through a DrawContext over a RecordingCanvas, whose logged calls are compared as strings.
 * Several tests reuse one RenderOptions across loop cases, so every field a case relies on is
 * reassigned before each call.
 */
#include "render/bitmap_limits.h"
#include "render/pens.h"
#include "render/recording_canvas.h"
#include "render/render_driver.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

using test::DxfText;
using test::EntitiesSection;
using test::Load;

// A drawing whose entities span (0, 0) to (100, 50).
std::string Drawing100x50()
{
    // The LINE's two endpoints are the only geometry, so the entity extents are exactly (0, 0) to
    // (100, 50), a 2:1 shape.
    return EntitiesSection({{"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "50"}});
}

// Mode 3 with 800 x 600: the window after margins is 106 x 53, width-limited, so the height is 53
// * 800 / 106 = 400. Mode 2 fits the height instead: 600 high, and the 2:1 shape gives 1200 wide.
TEST(PlanRender, SizeModesOfTheHundredByFiftyDrawing)
{
    auto loaded = Load(Drawing100x50());
    RenderOptions settings;
    settings.extents = 1;
    struct Case {
        int size;
        int width, height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {3, 800, 600, 800, 400}, // fits inside, proportions kept
        {4, 800, 600, 800, 600}, // stretched
        {5, 800, 600, 800, 600},
        {1, 800, 600, 800, 400}, // by width
        {2, 800, 600, 1200, 600}, // by height
        {0, 800, 600, 800, 400}, // no window: Width and Height stand in for it
    };
    // extents stays 1 for every case; only size, width and height change.
    for (const Case &c : cases) {
        settings.size = c.size;
        settings.width = c.width;
        settings.height = c.height;
        const RenderPlan plan = PlanRender(*loaded.db, settings, {});
        EXPECT_EQ(plan.width, c.expectedWidth) << "size mode " << c.size;
        EXPECT_EQ(plan.height, c.expectedHeight) << "size mode " << c.size;
        EXPECT_FALSE(plan.error);
    }

    settings.size = 3;
    const RenderPlan plan = PlanRender(*loaded.db, settings, {});
    // Margins are 3 % of each span on each side: 100 * 0.03 = 3 and 50 * 0.03 = 1.5, giving an
    // aspect of 106 / 53 = 2.
    EXPECT_DOUBLE_EQ(plan.view.viewLeft, -3);
    EXPECT_DOUBLE_EQ(plan.view.viewBottom, -1.5);
    EXPECT_DOUBLE_EQ(plan.view.viewRight, 103);
    EXPECT_DOUBLE_EQ(plan.view.viewTop, 51.5);
    EXPECT_NEAR(plan.view.viewScaleX, 800 / 106.0, 1e-5);
    EXPECT_EQ(plan.view.viewScaleX, plan.view.viewScaleY);
    EXPECT_FLOAT_EQ(plan.view.aspectRatio, 2.0f);

    // Mode 0 with a window uses the window's client size.
    settings.size = 0;
    // The third argument says a window exists and gives its client size; 400 x 400 caps the width
    // at 400, and the 2:1 shape makes it 200 high.
    const RenderPlan windowed = PlanRender(*loaded.db, settings, {true, DeviceSize{400, 400}});
    EXPECT_EQ(windowed.width, 400);
    EXPECT_EQ(windowed.height, 200);
}

TEST(PlanRender, ViewWindowSourcesAndFallbacks)
{
    RenderOptions settings;
    settings.size = 4;
    struct Case {
        const char *what;
        std::string text;
        int extents;
        double left, bottom, right, top; // before margins
    };
    // Header extents (-10, -10) to (50, 20) against entity extents (0, 0) to (100, 50); the
    // extents setting picks header, entities, their union or their intersection.
    const std::string header = DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$EXTMIN"}, {"10", "-10"}, {"20", "-10"},
                                        {"9", "$EXTMAX"}, {"10", "50"}, {"20", "20"}, {"0", "ENDSEC"}});
    // An $EXTMIN above $EXTMAX is treated like no header, so the entities decide the window.
    const Case cases[] = {
        {"header", header + Drawing100x50(), 0, -10, -10, 50, 20},
        {"entities", header + Drawing100x50(), 1, 0, 0, 100, 50},
        {"union", header + Drawing100x50(), 2, -10, -10, 100, 50},
        {"intersection", header + Drawing100x50(), 3, 0, 0, 50, 20},
        {"no header falls back to the entities", Drawing100x50(), 0, 0, 0, 100, 50},
        {"nothing at all", "", 0, 0, 0, 536, 325},
        {"inverted header of an empty drawing",
         DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$EXTMIN"}, {"10", "1e20"}, {"20", "1e20"}, {"9", "$EXTMAX"},
                  {"10", "-1e20"}, {"20", "-1e20"}, {"0", "ENDSEC"}}) +
             Drawing100x50(),
         0, 0, 0, 100, 50},
    };
    for (const Case &c : cases) {
        auto loaded = Load(c.text);
        settings.extents = c.extents;
        const ViewTransform v = PlanRender(*loaded.db, settings, {}).view;
        // Worked for the header case: spans 60 and 30 give margins 1.8 and 0.9, so the left edge
        // is -11.8.
        const double mx = (c.right - c.left) * 0.03;
        const double my = (c.top - c.bottom) * 0.03;
        EXPECT_DOUBLE_EQ(v.viewLeft, c.left - mx) << c.what;
        EXPECT_DOUBLE_EQ(v.viewBottom, c.bottom - my) << c.what;
        EXPECT_DOUBLE_EQ(v.viewRight, c.right + mx) << c.what;
        EXPECT_DOUBLE_EQ(v.viewTop, c.top + my) << c.what;
    }

    // A single point: a window 4 units wide and high around it.
    auto point = Load(EntitiesSection({{"0", "LINE"}, {"10", "5"}, {"20", "5"}, {"11", "5"}, {"21", "5"}}));
    settings.extents = 1;
    const ViewTransform v = PlanRender(*point.db, settings, {}).view;
    EXPECT_DOUBLE_EQ(v.viewLeft, 3);
    EXPECT_DOUBLE_EQ(v.viewRight, 7);
    EXPECT_DOUBLE_EQ(v.viewTop, 7);
}

TEST(PlanRender, PaperSpaceUsesPaperExtents)
{
    RenderOptions settings;
    settings.extents = 1;
    // $TILEMODE 0 selects paper space, whose $PEXTMIN/$PEXTMAX replace the model extents; 420 plus
    // a 3 % margin of the 420 span is 432.6.
    const std::string paperHeader = DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"},
                                             {"9", "$PEXTMIN"}, {"10", "0"}, {"20", "0"}, {"9", "$PEXTMAX"},
                                             {"10", "420"}, {"20", "297"}, {"0", "ENDSEC"}});
    auto paper = Load(paperHeader + Drawing100x50());
    EXPECT_DOUBLE_EQ(PlanRender(*paper.db, settings, {}).view.viewRight, 420 * 1.03);

    // Without paper extents the model window stays.
    auto noPaper = Load(DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"}, {"0", "ENDSEC"}}) +
                        Drawing100x50());
    // Paper space without $PEXTMIN/$PEXTMAX keeps the entity window, 100 + 3.
    EXPECT_DOUBLE_EQ(PlanRender(*noPaper.db, settings, {}).view.viewRight, 103);
}

TEST(PlanRender, OversizedBitmapsAreRefused)
{
    auto loaded = Load(Drawing100x50());
    RenderOptions settings;
    settings.size = 4;
    struct Case {
        int width, height;
        bool refused;
    };
    // The cases show two limits: one side may reach 32767 but not 32768, and the area is limited
    // too, since 20000 x 20000 passes while 20001 x 20000 is refused.
    for (const Case &c : {Case{32767, 100, false}, Case{32768, 100, true}, Case{100, 40000, true},
                          Case{20000, 20000, false}, Case{20001, 20000, true}}) {
        settings.width = c.width;
        settings.height = c.height;
        EXPECT_EQ(PlanRender(*loaded.db, settings, {}).error.has_value(), c.refused) << c.width << 'x' << c.height;
    }
}

TEST(ViewTransform, DeviceRoundHalvesAwayFromZero)
{
    struct Case {
        double value;
        int rounded;
    };
    // Halves go away from zero (2.5 to 3, -1.5 to -2, not to even); values past the int range
    // clamp to plus or minus 1000000000, and NaN gives 0.
    for (const Case &c : {Case{0.5, 1}, Case{-0.5, -1}, Case{1.49, 1}, Case{-1.5, -2}, Case{0, 0}, Case{2.5, 3},
                          Case{1e12, 1000000000}, Case{-1e12, -1000000000}, Case{std::nan(""), 0}})
        EXPECT_EQ(DeviceRound(c.value), c.rounded) << c.value;
}

TEST(Pens, LineTypesAndWeights)
{
    struct StyleCase {
        const char *name;
        PenStyle style;
    };
    // The cases show that a name containing "center" in any case gives DashDot, while "DASHED"
    // matches only in capitals: "Dashed" draws solid.
    for (const StyleCase &c : {StyleCase{"HIDDEN", PenStyle::Dash}, StyleCase{"DIVIDE", PenStyle::DashDotDot},
                               StyleCase{"DASHDOT", PenStyle::DashDot}, StyleCase{"CENTER2", PenStyle::DashDot},
                               StyleCase{"center", PenStyle::DashDot}, StyleCase{"MyCenterLine", PenStyle::DashDot},
                               StyleCase{"DOT", PenStyle::Dot},
                               StyleCase{"DASHED", PenStyle::Dash}, StyleCase{"Dashed", PenStyle::Solid},
                               StyleCase{"Continuous", PenStyle::Solid}, StyleCase{"BYBLOCK", PenStyle::Solid}})
        EXPECT_EQ(LineTypeToPenStyle(c.name), c.style) << c.name;

    DrawingDatabase db;
    RenderOptions settings;
    ViewTransform view;
    view.viewScaleX = 10;
    RecordingCanvas canvas;
    // ctx must see settings and db themselves, not copies: the changes made further down alter the
    // widths it returns.
    DrawContext ctx{db, settings, view, canvas};
    EXPECT_EQ(LineWeightToPenWidth(ctx, 50), 2) << "50 * 96 * 0.0005 = 2.4";
    // 211 * 96 * 0.0005 = 10.128, truncated to 10; doubling the scale factor turns 2.4 into 4.8,
    // truncated to 4.
    EXPECT_EQ(LineWeightToPenWidth(ctx, 211), 10);
    settings.lineWeightScaleFactor = 2;
    EXPECT_EQ(LineWeightToPenWidth(ctx, 50), 4);
    settings.lineWeightScaleFactor = 1;
    // With lineWeightZoom the width follows the view scale of 10 instead of 96 dpi.
    settings.lineWeightZoom = true;
    db.measurementFactor = 0;
    EXPECT_EQ(LineWeightToPenWidth(ctx, 500), 2) << "500 * 10 / 2000, a missing measurement taken as 1";
    db.measurementFactor = 0.03937008f;
    EXPECT_EQ(LineWeightToPenWidth(ctx, 50), 6) << "50 * 10 / (0.03937 * 2000) = 6.35";
}

TEST(Pens, SetEntityPenResolvesColourLayerAndMode)
{
    // RED has colour 1, DASHED and weight 50; OFF's negative colour switches it off; WIDE has
    // colour 300, outside the palette, and weight -3.
    const std::string layers = DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                                        {"0", "LAYER"}, {"2", "RED"}, {"62", "1"}, {"6", "DASHED"}, {"370", "50"},
                                        {"0", "LAYER"}, {"2", "OFF"}, {"62", "-7"},
                                        {"0", "LAYER"}, {"2", "WIDE"}, {"62", "300"}, {"370", "-3"},
                                        {"0", "ENDTAB"}, {"0", "ENDSEC"}, {"0", "EOF"}});
    auto loaded = Load(layers);
    RenderOptions settings;
    // Weights come from the file; the user's 3 is used where the file gives none usable, as for
    // the unknown layer and WIDE's -3.
    settings.lineWeightSelect = 0;
    settings.lineWeight = 3;
    ViewTransform view;
    RecordingCanvas canvas;
    DrawContext ctx{*loaded.db, settings, view, canvas};
    struct Case {
        const char *what;
        int colour;
        const char *layer;
        const char *lineType;
        int colourMode;
        const char *pen;
    };
    const Case cases[] = {
        {"by layer", 256, "RED", "BYLAYER", 1, "Pen(#FF0000,Dash,2)"},
        {"by block resolves through the layer too", 0, "RED", "BYLAYER", 1, "Pen(#FF0000,Dash,2)"},
        {"own colour and line type", 3, "RED", "CENTER", 1, "Pen(#00FF00,DashDot,2)"},
        {"layer switched off", 256, "OFF", "BYLAYER", 1, "Pen(none,Solid,3)"},
        {"unknown layer: black, default layer's weight", 256, "NOPE", "BYLAYER", 1, "Pen(#000000,Solid,3)"},
        {"colour above 256", 300, "RED", "BYLAYER", 1, "Pen(#FF0000,Dash,2)"},
        {"negative entity colour follows the layer", -5, "RED", "BYLAYER", 1, "Pen(#FF0000,Dash,2)"},
        {"layer colour outside the palette", 256, "WIDE", "BYLAYER", 1, "Pen(#000000,Solid,3)"},
        {"black and white", 1, "RED", "BYLAYER", 0, "Pen(#000000,Dash,2)"},
    };
    for (const Case &c : cases) {
        settings.colorMode = c.colourMode;
        canvas.ClearCalls();
        // SetEntityPen reports the entity as drawable only when the pen has a colour; the
        // switched-off layer gives colour "none" and false.
        const bool drawable = SetEntityPen(ctx, c.colour, c.layer, c.lineType, canvas);
        ASSERT_FALSE(canvas.Calls().empty()) << c.what;
        EXPECT_EQ(canvas.Calls().back(), c.pen) << c.what;
        EXPECT_EQ(drawable, std::string(c.pen).find("none") == std::string::npos) << c.what;
    }
    // In black and white the brush turns black as well.
    settings.colorMode = 0;
    // Black and white changes only the brush's colour; the hatch style stays.
    canvas.SetBrush({Rgb{255, 0, 0}, BrushStyle::Horizontal});
    SetEntityPen(ctx, 1, "RED", "BYLAYER", canvas);
    EXPECT_EQ(canvas.CurrentBrush(), (Brush{Rgb{}, BrushStyle::Horizontal}));

    // With lineWeightSelect 1 the layer's weight 50 is ignored and the user's width 3 is taken.
    settings.lineWeightSelect = 1;
    settings.colorMode = 1;
    SetEntityPen(ctx, 256, "RED", "BYLAYER", canvas);
    EXPECT_EQ(canvas.CurrentPen().width, 3) << "the user's width when weights do not come from the file";
}

// True colours (group 420) on layers and entities win over colour numbers, "by layer" and "by
// block" included, for pens, fills and text; black and white still turns them black.
TEST(Pens, TrueColoursWinOverColourNumbers)
{
    // The 420 values are packed RGB numbers, as the expected pens show: 65408 gives #00FF80,
    // 16744448 gives #FF8000, 8421504 gives #808080.
    const std::string drawing =
        DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                 {"0", "LAYER"}, {"2", "TC"}, {"62", "1"}, {"420", "1193046"},  // #123456
                 {"0", "LAYER"}, {"2", "PLAIN"}, {"62", "3"},
                 {"0", "ENDTAB"}, {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "ENTITIES"}}) +
        DxfText({{"0", "LINE"}, {"8", "TC"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                 {"0", "LINE"}, {"8", "TC"}, {"62", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                 {"0", "LINE"}, {"8", "TC"}, {"62", "5"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                 {"0", "LINE"}, {"8", "PLAIN"}, {"420", "65408"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                 {"0", "LINE"}, {"8", "PLAIN"}, {"62", "5"}, {"420", "16744448"}, {"10", "0"}, {"20", "0"},
                 {"11", "1"}, {"21", "1"}}) +
        DxfText({{"0", "SOLID"}, {"8", "PLAIN"}, {"420", "8421504"}, {"10", "0"}, {"20", "0"}, {"11", "1"},
                 {"21", "0"}, {"12", "0"}, {"22", "1"}, {"13", "1"}, {"23", "1"},
                 {"0", "TEXT"}, {"8", "TC"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"1", "T"},
                 {"0", "ENDSEC"}, {"0", "EOF"}});
    auto loaded = Load(drawing);
    ASSERT_FALSE(loaded.report.error);
    // Each colour mode gets fresh settings, view and canvas, so nothing logged in the first pass
    // leaks into the second.
    for (const int mode : {1, 0}) {
        RenderOptions settings;
        settings.colorMode = mode;
        ViewTransform view;
        view.viewScaleX = view.viewScaleY = 10;
        RecordingCanvas canvas;
        DrawContext ctx{*loaded.db, settings, view, canvas};
        DrawAllEntities(ctx);
        // The pens of the lines (by layer, by block, own number, own true colour, both), the
        // text's and the solid's; the solid's fill and the text's colour.
        std::vector<std::string> pens;
        std::string textCall;
        bool greyFill = false;
        for (const std::string &call : canvas.Calls()) {
            // Black pens are skipped, so in black and white nothing should be collected; only the
            // colour part before the first comma is kept.
            if (call.starts_with("Pen(#") && !call.starts_with("Pen(#000000"))
                pens.push_back(call.substr(0, call.find(',')));
            if (call.starts_with("Text("))
                textCall = call;
            greyFill = greyFill || call == "Brush(#808080,Solid)";
        }
        if (mode == 1) {
            // In order: by layer and by block take TC's #123456; the entity's own number 5 on TC
            // gives blue; PLAIN lines with a true colour use it, even next to number 5; then the
            // text on TC and the solid.
            EXPECT_EQ(pens, (std::vector<std::string>{"Pen(#123456", "Pen(#123456", "Pen(#0000FF", "Pen(#00FF80",
                                                      "Pen(#FF8000", "Pen(#123456", "Pen(#808080"}));
            EXPECT_TRUE(greyFill);
            EXPECT_NE(textCall.find("#123456"), std::string::npos) << textCall;
        } else {
            EXPECT_TRUE(pens.empty()) << "black and white";
            EXPECT_FALSE(greyFill);
            EXPECT_NE(textCall.find("#000000"), std::string::npos) << textCall;
        }
    }
}

TEST(Status, SizeZoomAndZoomByRerender)
{
    ViewTransform view;
    view.viewRight = 106;
    view.viewTop = 53;
    view.viewScaleX = view.viewScaleY = 800 / 106.0;
    // 106 units at 800 / 106 pixels a unit give 800 wide, and 53 units give 400 high.
    EXPECT_EQ(SizeStatus(view), "Size: 800 x 400");
    EXPECT_EQ(ZoomStatus(100.0f), "Zoom: 100 %");
    // Rerendering at 1.5 times multiplies the scales, so the size becomes 1200 x 600.
    ZoomByRerender(view, 100.0f, 1.5);
    EXPECT_EQ(SizeStatus(view), "Size: 1200 x 600");
    // The result matches keeping the client centre (200, 150) fixed: 200 * 1.5 - 200 = 100 and 150
    // * 1.5 - 150 = 75.
    EXPECT_EQ(ZoomedScrollPosition({0, 0}, {400, 300}, 1.5), (DevicePoint{100, 75}));
}

TEST(CheckBitmapSize, MessageNamesTheSize)
{
    // A width of 40000 is over the single-side limit, so a message comes back; an accepted size
    // gives none.
    const auto message = CheckBitmapSize(40000, 10);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("40000 x 10"), std::string::npos);
}

} // namespace
} // namespace corvane
