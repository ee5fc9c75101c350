// Paper-space drawings: where a viewport shows which part of the model, the viewport pass with
// its model bitmap and stretched copy, which entities each pass draws, and the whole render on a
// real image.

#include "render/viewport_drawer.h"

#include "dxf/test_support.h"
#include "render/drawer_test_support.h"
#include "render/qt/render_image.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace corvane {
namespace {

using test::Calls;
using test::DxfText;

// A model bitmap that records what is drawn into it and hands out blank pixels of its size.
class RecordingModelBitmap : public ModelBitmap {
public:
    Canvas *Begin(int width, int height) override
    {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(width) * height * 3, 0);
        return &canvas;
    }
    RgbImageView Finish() override { return {m_width, m_height, m_width * 3, m_pixels.data()}; }

    RecordingCanvas canvas;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

Viewport SheetViewport(double viewCentreX, double viewCentreY)
{
    Viewport viewport;
    viewport.centreX = 50;
    viewport.centreY = 25;
    viewport.vpWidth = 100;
    viewport.vpHeight = 50;
    viewport.viewHeight = 500;
    viewport.viewCentreX = viewCentreX;
    viewport.viewCentreY = viewCentreY;
    return viewport;
}

TEST(ViewportLayout, ModelWindowRectangleAndBitmap)
{
    // A sheet viewport 100 x 50 showing 500 model units high about (1000, 2000): zoom 10, the
    // model window from x = 500 down from y = 2250. Two pixels a sheet unit.
    const ViewportLayout layout = LayOutViewport(test::ScaledView(0, 100, 2), SheetViewport(1000, 2000));
    EXPECT_EQ(layout.zoom, 10);
    EXPECT_EQ(layout.modelLeft, 500);
    EXPECT_EQ(layout.modelTop, 2250);
    EXPECT_EQ(layout.rect, (DeviceRect{1, 101, 199, 199})) << "one pixel inside the sheet edges 0, 100, 200, 200";
    EXPECT_EQ(layout.bitmapWidth, 200);
    EXPECT_EQ(layout.bitmapHeight, 100);

    // The window's edges are not moved to whole units: a viewport showing a few units of a
    // drawing would show its model off centre.
    struct Case {
        double viewCentreX, viewCentreY;
        double left, top;
    };
    for (const Case c : {Case{512.5, -237.5, 12.5, 12.5}, Case{487.5, -262.5, -12.5, -12.5}, Case{500.25, -249.75, 0.25, 0.25}}) {
        const ViewportLayout edges = LayOutViewport(test::ScaledView(0, 100, 2), SheetViewport(c.viewCentreX, c.viewCentreY));
        EXPECT_EQ(edges.modelLeft, c.left) << c.viewCentreX;
        EXPECT_EQ(edges.modelTop, c.top) << c.viewCentreY;
    }
}

// A paper-space drawing: a paper LINE along the bottom of the sheet, a model LINE across the
// viewport's model window, a LINE owned by the model space block but flagged as paper space, and
// the viewport of the layout above on layer VP (green).
std::string PaperDrawing(int tileMode, bool withViewport, const std::string &viewportExtra = "")
{
    std::string text = DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", std::to_string(tileMode)},
                                {"0", "ENDSEC"},
                                {"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                                {"0", "LAYER"}, {"2", "VP"}, {"62", "3"},
                                {"0", "LAYER"}, {"2", "FROZENVP"}, {"70", "1"}, {"62", "3"},
                                {"0", "LAYER"}, {"2", "LOCKEDVP"}, {"70", "4"}, {"62", "3"},
                                {"0", "LAYER"}, {"2", "OFFVP"}, {"62", "-3"},
                                {"0", "ENDTAB"}, {"0", "ENDSEC"},
                                {"0", "SECTION"}, {"2", "BLOCKS"},
                                {"0", "BLOCK"}, {"2", "*Model_Space"}, {"330", "1F"}, {"0", "ENDBLK"},
                                {"0", "BLOCK"}, {"2", "*Paper_Space"}, {"330", "1B"}, {"0", "ENDBLK"},
                                {"0", "ENDSEC"},
                                {"0", "SECTION"}, {"2", "ENTITIES"},
                                {"0", "LINE"}, {"67", "1"}, {"330", "1B"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"},
                                {"0", "LINE"}, {"330", "1F"}, {"10", "500"}, {"20", "2250"}, {"11", "1500"}, {"21", "1750"},
                                {"0", "LINE"}, {"67", "1"}, {"330", "1F"}, {"10", "0"}, {"20", "10"}, {"11", "10"}, {"21", "10"}});
    if (withViewport)
        text += DxfText({{"0", "VIEWPORT"}, {"67", "1"}, {"8", "VP"}, {"10", "50"}, {"20", "25"}, {"40", "100"},
                         {"41", "50"}, {"12", "1000"}, {"22", "2000"}, {"45", "500"}}) + viewportExtra;
    return text + DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
}

struct PassCalls {
    Calls target;
    Calls model;
};

PassCalls Redraw(DrawingDatabase &db, const RenderOptions &settings = {}, bool withModelBitmap = true,
                 const ViewTransform &view = test::ScaledView(0, 100, 2))
{
    RecordingCanvas canvas;
    RecordingModelBitmap bitmap;
    DrawContext ctx{db, settings, view, canvas};
    if (withModelBitmap)
        ctx.modelBitmap = &bitmap;
    RedrawDrawing(ctx);
    EXPECT_FALSE(ctx.viewportPass) << "the pass flag is cleared after the pass";
    return {canvas.Calls(), bitmap.canvas.Calls()};
}

TEST(ViewportPass, ModelIntoTheBitmapThenPaperOnTop)
{
    auto loaded = test::Load(PaperDrawing(0, true));
    ASSERT_TRUE(loaded.report.Ok());
    ASSERT_EQ(loaded.db->viewports.Size(), 1u);
    const PassCalls calls = Redraw(*loaded.db);
    const Calls target = {
        "Background(#FFFFFF)",
        // The viewport: its pen, the model bitmap stretched one pixel inside its edges, its
        // outline from the bottom left round to the bottom left.
        "Pen(#00FF00,Solid,1)", "Brush(#FFFFFF,Hollow)", "StretchBitmap(200x100 to 1,101,199,199)",
        "MoveTo(1,199)", "LineTo(199,199)", "LineTo(199,101)", "LineTo(1,101)", "LineTo(1,199)",
        "Brush(#FFFFFF,Solid)",
        // The ordinary pass: the paper-space line only.
        "Pen(#000000,Solid,1)", "Brush(#FFFFFF,Hollow)", "MoveTo(0,200)", "LineTo(20,200)", "LineTo(20,200)",
        "Brush(#FFFFFF,Solid)",
    };
    EXPECT_EQ(calls.target, target);
    // The model window (500, 2250) to (1500, 1750) fills the 200 x 100 bitmap.
    const Calls model = {
        "Background(#FFFFFF)", "Pen(#000000,Solid,1)", "Brush(#FFFFFF,Hollow)", "MoveTo(0,0)", "LineTo(200,100)",
        "LineTo(200,100)",     "Brush(#FFFFFF,Solid)",
    };
    EXPECT_EQ(calls.model, model);

    // Offsets that place a printed page move the viewport on the page, not the model inside it.
    ViewTransform placed = test::ScaledView(0, 100, 2);
    placed.deviceOffsetX = 7;
    placed.deviceOffsetY = 3;
    const PassCalls onPage = Redraw(*loaded.db, {}, true, placed);
    EXPECT_EQ(onPage.target[3], "StretchBitmap(200x100 to 8,104,206,202)");
    EXPECT_EQ(onPage.model, model);
}

TEST(ViewportPass, VectorTargetsDrawTheModelClippedToTheViewport)
{
    // A metafile keeps the model as vectors: drawn straight onto the target, clipped to the
    // viewport's rectangle, with the transform of the bitmap and its stretched copy; no
    // background and no bitmap.
    auto loaded = test::Load(PaperDrawing(0, true));
    ASSERT_TRUE(loaded.report.Ok());
    RecordingCanvas canvas;
    const RenderOptions options;
    DrawContext ctx{*loaded.db, options, test::ScaledView(0, 100, 2), canvas};
    DrawVectorPicture(ctx);
    Calls drawn;
    for (const std::string &call : canvas.DrawingCalls()) {
        if (call != "LineTo(199,199)" || drawn.empty() || drawn.back() != call) // the line drawer's second LineTo
            drawn.push_back(call);
    }
    const Calls expected = {
        "Clip(1,101,199,199)", "MoveTo(1,101)", "LineTo(199,199)", "Clip(none)",
        // The frame, then the paper-space line of the ordinary pass.
        "MoveTo(1,199)", "LineTo(199,199)", "LineTo(199,101)", "LineTo(1,101)", "LineTo(1,199)",
        "MoveTo(0,200)", "LineTo(20,200)", "LineTo(20,200)",
    };
    EXPECT_EQ(drawn, expected);
}

Calls MovesAndCopies(const Calls &calls)
{
    Calls only;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(only), [](const std::string &c) {
        return c.starts_with("MoveTo") || c.starts_with("StretchBitmap");
    });
    return only;
}

TEST(ViewportPass, WhichEntitiesEachPassDraws)
{
    struct Case {
        const char *what;
        int tileMode;
        bool withViewport;
        bool onViewport;
        Calls target;
        Calls model;
    };
    const Case cases[] = {
        // A model drawing draws everything once, paper-space entities included, and has no
        // viewport pass.
        {"model drawing with a viewport", 1, true, true, {"MoveTo(0,200)", "MoveTo(1000,-4300)", "MoveTo(0,180)"}, {}},
        {"paper drawing without viewports", 0, false, true, {"MoveTo(0,200)"}, {}},
        {"paper drawing with a viewport", 0, true, true,
         {"StretchBitmap(200x100 to 1,101,199,199)", "MoveTo(1,199)", "MoveTo(0,200)"}, {"MoveTo(0,0)"}},
        {"viewports switched off", 0, true, false, {"MoveTo(0,200)"}, {}},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(PaperDrawing(c.tileMode, c.withViewport));
        RenderOptions settings;
        settings.onViewport = c.onViewport;
        const PassCalls calls = Redraw(*loaded.db, settings);
        EXPECT_EQ(MovesAndCopies(calls.target), c.target) << c.what;
        EXPECT_EQ(MovesAndCopies(calls.model), c.model) << c.what;
    }
}

TEST(ViewportPass, WhichViewportsAreShownAndFramed)
{
    struct Case {
        const char *what;
        std::function<void(DrawingDatabase &, Viewport &)> change;
        bool modelBitmap;
        bool shown;
        bool framed;
    };
    auto layer = [](const char *name) {
        return [name](DrawingDatabase &db, Viewport &v) { v.layer = db.names.Intern(name); };
    };
    const Case cases[] = {
        {"plain", [](DrawingDatabase &, Viewport &) {}, true, true, true},
        {"frozen layer: shown without a frame", layer("FROZENVP"), true, true, false},
        {"locked layer: shown without a frame", layer("LOCKEDVP"), true, true, false},
        {"unknown layer: shown without a frame", layer("NOSUCH"), true, true, false},
        {"layer off: not shown", layer("OFFVP"), true, false, false},
        {"model space viewport", [](DrawingDatabase &, Viewport &v) { v.paperSpace = false; }, true, false, false},
        {"owned by the paper space block",
         [](DrawingDatabase &db, Viewport &v) { v.ownerHandle = db.names.Intern("1B"); }, true, true, true},
        {"owned by another layout",
         [](DrawingDatabase &db, Viewport &v) { v.ownerHandle = db.names.Intern("2C"); }, true, false, false},
        {"no model bitmap: the frame only", [](DrawingDatabase &, Viewport &) {}, false, false, true},
    };
    for (const Case &c : cases) {
        auto loaded = test::Load(PaperDrawing(0, true));
        c.change(*loaded.db, loaded.db->viewports[0]);
        const PassCalls calls = Redraw(*loaded.db, {}, c.modelBitmap);
        const Calls moves = MovesAndCopies(calls.target);
        EXPECT_EQ(std::count(moves.begin(), moves.end(), "StretchBitmap(200x100 to 1,101,199,199)"), c.shown) << c.what;
        EXPECT_EQ(std::count(moves.begin(), moves.end(), "MoveTo(1,199)"), c.framed) << c.what;
        EXPECT_EQ(MovesAndCopies(calls.model) == Calls{"MoveTo(0,0)"}, c.shown) << c.what;
    }
}

// A viewport's frozen-layer list (group 341, layer handles) hides those layers in that viewport
// only: their entities, and the inserts that lie on them with their whole block.
TEST(ViewportPass, FrozenLayersAreHiddenInTheirViewportOnly)
{
    const std::string drawing =
        DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"}, {"0", "ENDSEC"},
                 {"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                 {"0", "LAYER"}, {"5", "A1"}, {"2", "WALLS"}, {"62", "1"},
                 {"0", "LAYER"}, {"5", "A2"}, {"2", "FURNITURE"}, {"62", "5"},
                 {"0", "ENDTAB"}, {"0", "ENDSEC"},
                 {"0", "SECTION"}, {"2", "BLOCKS"},
                 {"0", "BLOCK"}, {"2", "*Model_Space"}, {"330", "1F"}, {"0", "ENDBLK"},
                 {"0", "BLOCK"}, {"2", "*Paper_Space"}, {"330", "1B"}, {"0", "ENDBLK"},
                 {"0", "BLOCK"}, {"2", "CHAIR"}, {"10", "0"}, {"20", "0"},
                 {"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "0"},
                 {"0", "ENDBLK"}, {"0", "ENDSEC"},
                 {"0", "SECTION"}, {"2", "ENTITIES"},
                 {"0", "LINE"}, {"8", "WALLS"}, {"330", "1F"}, {"10", "500"}, {"20", "2250"}, {"11", "1500"},
                 {"21", "1750"},
                 {"0", "LINE"}, {"8", "FURNITURE"}, {"330", "1F"}, {"10", "500"}, {"20", "1750"}, {"11", "1500"},
                 {"21", "2250"},
                 {"0", "INSERT"}, {"8", "FURNITURE"}, {"330", "1F"}, {"2", "CHAIR"}, {"10", "1000"}, {"20", "2000"},
                 // The first viewport freezes FURNITURE (and names a handle of no layer); the second
                 // shows everything.
                 {"0", "VIEWPORT"}, {"67", "1"}, {"10", "50"}, {"20", "25"}, {"40", "100"}, {"41", "50"},
                 {"12", "1000"}, {"22", "2000"}, {"45", "500"}, {"341", "A2"}, {"341", "FF"},
                 {"0", "VIEWPORT"}, {"67", "1"}, {"10", "50"}, {"20", "25"}, {"40", "100"}, {"41", "50"},
                 {"12", "1000"}, {"22", "2000"}, {"45", "500"},
                 {"0", "ENDSEC"}, {"0", "EOF"}});
    auto loaded = test::Load(drawing);
    ASSERT_TRUE(loaded.report.Ok());
    ASSERT_EQ(loaded.db->viewports.Size(), 2u);
    const PassCalls calls = Redraw(*loaded.db);
    // The model drawn for each viewport, cut at each bitmap's background.
    std::vector<Calls> perViewport;
    for (const std::string &call : calls.model) {
        if (call.starts_with("Background"))
            perViewport.emplace_back();
        else if (call.starts_with("MoveTo"))
            perViewport.back().push_back(call);
    }
    ASSERT_EQ(perViewport.size(), 2u);
    EXPECT_EQ(perViewport[0], (Calls{"MoveTo(0,0)"})) << "the walls only";
    EXPECT_EQ(perViewport[1], (Calls{"MoveTo(100,50)", "MoveTo(0,0)", "MoveTo(0,100)"}))
        << "the chair (its block's line comes first in the list), the walls and the furniture";
}

TEST(ViewportPass, RenderedImageShowsTheModelInsideTheViewport)
{
    // A red model SOLID covering the viewport's model window and a blue paper SOLID over part of
    // the viewport, on a sheet from (0, 0) to (100, 50).
    auto solid = [](const char *paper, const char *colour, double x0, double y0, double x1, double y1) {
        return DxfText({{"0", "SOLID"}, {"67", paper}, {"62", colour}, {"10", std::to_string(x0)}, {"20", std::to_string(y0)},
                        {"11", std::to_string(x1)}, {"21", std::to_string(y0)}, {"12", std::to_string(x0)},
                        {"22", std::to_string(y1)}, {"13", std::to_string(x1)}, {"23", std::to_string(y1)}});
    };
    auto loaded = test::Load(
        DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$TILEMODE"}, {"70", "0"}, {"9", "$PEXTMIN"}, {"10", "0"},
                 {"20", "0"}, {"9", "$PEXTMAX"}, {"10", "100"}, {"20", "50"}, {"0", "ENDSEC"},
                 {"0", "SECTION"}, {"2", "TABLES"}, {"0", "TABLE"}, {"2", "LAYER"},
                 {"0", "LAYER"}, {"2", "VP"}, {"62", "3"}, {"0", "ENDTAB"}, {"0", "ENDSEC"},
                 {"0", "SECTION"}, {"2", "ENTITIES"}}) +
        solid("0", "1", 500, 1750, 1500, 2250) + solid("1", "5", 60, 30, 70, 40) +
        DxfText({{"0", "VIEWPORT"}, {"67", "1"}, {"8", "VP"}, {"10", "50"}, {"20", "25"}, {"40", "100"}, {"41", "50"},
                 {"12", "1000"}, {"22", "2000"}, {"45", "500"}, {"0", "ENDSEC"}, {"0", "EOF"}}));
    ASSERT_TRUE(loaded.report.Ok());
    RenderOptions settings;
    settings.size = 1;
    settings.width = 1000;
    const RenderedImage rendered = RenderDrawing(*loaded.db, settings, {});
    ASSERT_FALSE(rendered.image.isNull());
    const ViewTransform &view = rendered.plan.view;
    auto at = [&](double x, double y) {
        const DevicePoint p = view.ToDevice(x, y);
        return rendered.image.pixel(p.x, p.y);
    };
    EXPECT_EQ(at(20, 10), 0xFFFF0000u) << "the model, through the viewport";
    EXPECT_EQ(at(65, 35), 0xFF0000FFu) << "the paper on top of it";
    EXPECT_EQ(at(-1, 25), 0xFFFFFFFFu) << "outside the sheet";
    const DevicePoint corner = view.ToDevice(0, 0);
    EXPECT_EQ(rendered.image.pixel(corner.x + 1, corner.y - 20), 0xFF00FF00u) << "the frame, one pixel inside";
}

} // namespace
} // namespace corvane
