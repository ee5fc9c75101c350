#include "render/recording_canvas.h"
#include "render/render_driver.h"
#include "dxf/text_codes.h"
#include "render/text_drawer.h"
#include "render/watermark.h"

#include "dxf/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using test::DxfText;
using Calls = std::vector<std::string>;

TEST(TextCodes, StripFormatCodes)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"{\\fArial;Hello}", "Hello"},
        {"\\H2.5;Big\\W0.8;narrow", "Bignarrow"},
        {"a;b\\fX;c", "a;bc"},                       // a ";" before the code does not protect it
        {"\\LUnder\\l and \\Oover\\o \\Kstruck\\k", "Under and over struck"},
        {"a\\~b", "a\xC2\xA0" "b"},
        {"\\\\ \\{x\\}", "\\ {x}"},
        {"\\U+00B1;x", "\\U+00B1;x"},                // a unicode escape is not a code with ";"
        {"one\\Ptwo", "one\\Ptwo"},
        {"\\C1;red\\c", "red\\c"},                   // without a ";" a code is shown as written
        {"plain; text", "plain; text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StripFormatCodes(c.in), c.out) << c.in;
}

TEST(TextCodes, UnstackAndSpecialCharacters)
{
    EXPECT_EQ(UnstackFractions("\\S3^4;"), "3\\P4");
    EXPECT_EQ(UnstackFractions("a\\S1/2;b"), "a1/2b");
    EXPECT_EQ(UnstackFractions("\\S1#2; and \\S5^8;"), "1#2 and 5\\P8");

    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"%%c25", "\xC3\x98" "25"},
        {"50%%d", "50\xC2\xB0"},
        {"%%p0.1", "\xC2\xB1" "0.1"},
        {"%%%", "%"},
        {"%%065", "A"},
        {"%%000", "%%000"},
        {"%%uunder%%o", "under"},
        {"\\U+00B1", "\xC2\xB1"},
        {"\\U+XYZW", "\\U+XYZW"},
        {"Ab  \r\n", "Ab"},
        {"a\rb", "ab"},
        {"%%", "%%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeSpecialChars(c.in), c.out) << c.in;
}

struct Scene {
    explicit Scene(test::Loaded drawing) : loaded(std::move(drawing)) {}
    test::Loaded loaded;
    RenderOptions settings;
    ViewTransform view;
    RecordingCanvas canvas;
};

// Each TextOut with the text settings and the font in force when it was made.
Calls DrawTextsOf(Scene &scene, bool mtext = false)
{
    DrawContext ctx{*scene.loaded.db, scene.settings, scene.view, scene.canvas};
    if (mtext)
        DrawMtexts(ctx);
    else
        DrawTexts(ctx);
    Calls outs;
    std::string settings, font;
    for (const std::string &call : scene.canvas.Calls()) {
        if (call.starts_with("TextOut"))
            outs.push_back(settings + ' ' + font + ' ' + call);
        else if (call.starts_with("Text("))
            settings = call;
        else if (call.starts_with("Font("))
            font = call;
    }
    return outs;
}

void Configure(Scene &scene, double scale)
{
    scene.view.viewLeft = 0;
    scene.view.viewTop = 100;
    scene.view.viewScaleX = scene.view.viewScaleY = scale;
}

TEST(TextDrawer, FontHeightRotationAndColour)
{
    Scene scene{test::Load(test::EntitiesSection({
        {"0", "TEXT"}, {"10", "10"}, {"20", "20"}, {"40", "2.5"}, {"50", "44.6"}, {"62", "1"}, {"1", "{\\fArial;Hello}"},
        {"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"40", "0.1"}, {"1", "tiny%%d"},
    }))};
    Configure(scene, 4);
    const Calls expected = {
        "Text(24,#FF0000,transparent) Font(-13,0,450,400,---,Arial) TextOut(40,320,\"Hello\")",
        // 0.1 * 4 * 1.3 = 0.52 rounds to 1 pixel: height -1. A by-layer text on layer 0 is black.
        "Text(24,#000000,transparent) Font(-1,0,0,400,---,Arial) TextOut(0,400,\"tiny\xC2\xB0\")",
    };
    EXPECT_EQ(DrawTextsOf(scene), expected);
}

TEST(TextDrawer, JustificationTable)
{
    auto text = [](int h, int v, double rotation = 0) {
        Text1 t;
        t.insertX = 1;
        t.insertY = 2;
        t.alignX = 10;
        t.alignY = 20;
        t.height = 4;
        t.hJustify = h;
        t.vJustify = v;
        t.rotationDeg = static_cast<float>(rotation);
        return SingleLineAnchor(t);
    };
    struct Case {
        int h, v;
        float x, y;
        uint32_t align;
    };
    const Case cases[] = {
        {0, 0, 1, 2, TextAlignBaseline | TextAlignLeft},
        {1, 0, 10, 2, TextAlignBaseline | TextAlignCenter},
        {2, 0, 10, 2, TextAlignBaseline | TextAlignRight},
        {4, 0, 10, 2, TextAlignBaseline | TextAlignCenter},
        {0, 1, 1, 20, TextAlignBottom | TextAlignLeft},
        {2, 1, 10, 20, TextAlignBottom | TextAlignRight},
        {0, 3, 1, 20, TextAlignTop | TextAlignLeft},
        {1, 3, 10, 20, TextAlignTop | TextAlignCenter},
        {1, 2, 10, 22.6f, TextAlignTop | TextAlignCenter}, // middle: lifted by 0.65 of the height
        {3, 0, 1, 2, TextAlignBaseline},                   // aligned: the first point, like fit
        {5, 3, 1, 2, TextAlignBaseline},                   // fit: the first point, whatever V is
        {7, 0, 10, 20, TextAlignBaseline},                 // outside the table
    };
    for (const Case &c : cases) {
        const TextAnchor a = text(c.h, c.v);
        EXPECT_NEAR(a.x, c.x, 1e-5) << c.h << ',' << c.v;
        EXPECT_NEAR(a.y, c.y, 1e-5) << c.h << ',' << c.v;
        EXPECT_EQ(a.align, c.align) << c.h << ',' << c.v;
    }
    // At 90 degrees the lift goes to the left.
    const TextAnchor turned = text(1, 2, 90);
    EXPECT_NEAR(turned.x, 10 - 2.6, 1e-5);
    EXPECT_NEAR(turned.y, 20, 1e-5);
}

TEST(TextDrawer, FitWidthAndBlockColour)
{
    Scene fit{test::Load(test::EntitiesSection({
        {"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"}, {"40", "1"}, {"72", "5"}, {"1", "abc"},
        {"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"}, {"40", "1"}, {"72", "5"}, {"1", "{\\C1;}"},
    }))};
    Configure(fit, 2);
    const Calls calls = DrawTextsOf(fit);
    // Stretched to fill the 20 pixels between its points: three characters 7 wide, centred
    // between them on the baseline. A text of format codes alone shows nothing and is not kept.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "Text(30,#000000,transparent) Font(-3,7,0,400,---,Arial) TextOut(10,200,\"abc\")");

    const std::string blocks = DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "LAYER"}, {"2", "RED"}, {"62", "1"},
                                        {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"},
                                        {"0", "TEXT"}, {"8", "0"}, {"10", "1"}, {"20", "0"}, {"40", "1"}, {"1", "on0"},
                                        {"0", "TEXT"}, {"8", "OTHER"}, {"62", "3"}, {"10", "0"}, {"20", "0"}, {"40", "1"},
                                        {"1", "own"}, {"0", "ENDBLK"}, {"0", "ENDSEC"}});
    Scene block{test::Load(blocks + test::EntitiesSection({{"0", "INSERT"}, {"2", "B"}, {"8", "RED"}, {"10", "5"},
                                                            {"20", "5"}, {"50", "90"}, {"42", "2"}}))};
    Configure(block, 1);
    const Calls placed = DrawTextsOf(block);
    // Turned 90 degrees and scaled 2 in Y: the text on layer 0 takes the insert's red; the
    // other keeps its own green. Heights follow the Y scale; the letters, scaled 1 across,
    // are half as wide for their height (a 1-pixel width where 1.5 would be the face's own).
    const Calls expected = {
        "Text(24,#FF0000,transparent) Font(-3,1,900,400,---,Arial) TextOut(5,94,\"on0\")",
        "Text(24,#00FF00,transparent) Font(-3,1,900,400,---,Arial) TextOut(5,95,\"own\")",
    };
    EXPECT_EQ(placed, expected);
}

// Aligned (72 = 3) and fit (72 = 5) texts run from their first point towards their second and
// fill the distance, centred between them: aligned text grows its height with its width, fit
// text keeps its height and stretches its letters. The vertical choice does not matter.
TEST(TextDrawer, AlignedAndFitTextOnASlantedBaseline)
{
    Scene scene{test::Load(test::EntitiesSection({
        {"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"11", "30"}, {"21", "40"}, {"40", "2"}, {"72", "3"}, {"73", "2"},
        {"1", "abcd"},
        {"0", "TEXT"}, {"10", "0"}, {"20", "0"}, {"11", "30"}, {"21", "40"}, {"40", "2"}, {"72", "5"}, {"1", "abcd"},
    }))};
    Configure(scene, 2);
    // 50 units between the points are 100 pixels at 53.13 degrees; the middle (15, 20) is
    // device (30, 160). At height 2 (a 5-pixel font) "abcd" measures 10 pixels: aligned text
    // grows ten times, to a 52-pixel font; fit text gets letters 25 pixels wide.
    const Calls expected = {
        "Text(30,#000000,transparent) Font(-52,0,531,400,---,Arial) TextOut(30,160,\"abcd\")",
        "Text(30,#000000,transparent) Font(-5,25,531,400,---,Arial) TextOut(30,160,\"abcd\")",
    };
    EXPECT_EQ(DrawTextsOf(scene), expected);
    // The boxes follow the slant from the first point to the second.
    const Box &box = scene.loaded.db->drawingExtents;
    EXPECT_LT(box.minX, 0);
    EXPECT_GT(box.maxX, 30);
    EXPECT_LT(box.minY, 1);
    EXPECT_GT(box.maxY, 40);
    EXPECT_LT(box.maxY, 60);
}

TEST(MtextDrawer, LinesAttachmentsAndRotation)
{
    Scene scene{test::Load(test::EntitiesSection({
        {"0", "MTEXT"}, {"10", "0"}, {"20", "50"}, {"40", "10"}, {"71", "1"}, {"1", "one\\Ptwo\\P"},
        {"0", "MTEXT"}, {"10", "0"}, {"20", "50"}, {"40", "10"}, {"71", "7"}, {"50", "0.99695"}, {"1", "\\S3^4;"},
    }))};
    Configure(scene, 1);
    scene.settings.fontName = "Arial";
    const Calls calls = DrawTextsOf(scene, true);
    const Calls expected = {
        // Top-left: the first baseline lies one height (the capitals) below the insertion point,
        // the next 5/3 heights further; the final break adds no line.
        "Text(24,#000000,transparent) Font(-13,0,0,400,---,Arial) TextOut(0,60,\"one\")",
        "Text(24,#000000,transparent) Font(-13,0,0,400,---,Arial) TextOut(0,77,\"two\")",
        // Bottom-left, one line holding a stack: the baseline on the insertion point, the parts
        // at 0.7 of the height (a 9-pixel font) above and below the middle of the capitals;
        // 0.99695 degrees (0.0174 rad) are 9.97 tenths of a degree, truncated to 9.
        "Text(24,#000000,transparent) Font(-9,0,9,400,---,Arial) TextOut(0,44,\"3\")",
        "Text(24,#000000,transparent) Font(-9,0,9,400,---,Arial) TextOut(0,53,\"4\")",
    };
    EXPECT_EQ(calls, expected);
}

TEST(MtextDrawer, LinesWrapAtTheWidthTheFileGives)
{
    // The recording canvas makes each character half the font's em wide: 0.65 of the text
    // height, 6.5 units at height 10. "aa bb" is 32.5 units, within 35; "aa bb cc" is not.
    // Baselines lie 5/3 heights apart.
    Scene scene{test::Load(test::EntitiesSection({
        {"0", "MTEXT"}, {"10", "0"}, {"20", "50"}, {"40", "10"}, {"41", "35"}, {"71", "1"}, {"1", "aa bb cc\\Pdd"},
    }))};
    Configure(scene, 1);
    const Calls calls = DrawTextsOf(scene, true);
    ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
    EXPECT_NE(calls[0].find("TextOut(0,60,\"aa bb\")"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("TextOut(0,77,\"cc\")"), std::string::npos) << calls[1];
    EXPECT_NE(calls[2].find("TextOut(0,93,\"dd\")"), std::string::npos) << calls[2];
}

// Inline codes reach the fonts and colours of the runs; a background mask is filled before the
// text; an insert that mirrors its block mirrors the text in it.
TEST(MtextDrawer, FormatsMasksAndMirroredInserts)
{
    const std::string blocks = DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "BLOCK"}, {"2", "B"},
                                        {"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "10"}, {"1", "ab"},
                                        {"0", "ENDBLK"}, {"0", "ENDSEC"}});
    Scene scene{test::Load(blocks + test::EntitiesSection({
        {"0", "MTEXT"}, {"10", "0"}, {"20", "50"}, {"40", "10"}, {"90", "1"}, {"63", "3"}, {"45", "1.5"},
        {"1", "{\\C1;\\L\\fArial|b1;red}\\c16711680;blue"},
        {"0", "INSERT"}, {"2", "B"}, {"10", "100"}, {"20", "50"}, {"41", "-1"},
    }))};
    Configure(scene, 1);
    const Calls calls = DrawTextsOf(scene, true);
    const Calls expected = {
        // The block's text (first in the list), mirrored by the insert: it runs leftwards from
        // x = 100, its letters reflected.
        "Text(24,#000000,transparent) Font(-13,0,0,400,---,Arial,mirrored) TextOut(100,60,\"ab\")",
        "Text(24,#FF0000,transparent) Font(-13,0,0,700,-u-,Arial) TextOut(0,60,\"red\")",
        // \c gives blue in the high byte; characters are 6.5 units wide here.
        "Text(24,#0000FF,transparent) Font(-13,0,0,400,---,Arial) TextOut(20,60,\"blue\")",
    };
    EXPECT_EQ(calls, expected);
    // The mask: the frame of the text (45.5 units wide) grown by half a height on every side,
    // green, before the text.
    const Calls &all = scene.canvas.Calls();
    const auto polygon = std::find_if(all.begin(), all.end(), [](const std::string &c) { return c.starts_with("Polygon("); });
    ASSERT_NE(polygon, all.end());
    EXPECT_EQ(*polygon, "Polygon(-5,45 51,45 51,65 -5,65)");
    EXPECT_EQ(*(polygon - 1), "Brush(#00FF00,Solid)");
    EXPECT_LT(polygon, std::find(all.begin(), all.end(), "TextOut(0,60,\"red\")"));
}

TEST(Watermark, PlacementsInsideThePicture)
{
    ViewTransform view;
    view.viewRight = 200;
    view.viewTop = 100;
    WatermarkOptions w;
    w.text = "ABCD";
    w.fontSize = 10;
    w.colour = Rgb{255, 0, 0};
    struct Case {
        int placement;
        double angle;
        const char *call;
    };
    // The recording canvas measures 4 characters of height 10 as 20 x 10.
    const Case cases[] = {
        {0, 0, "TextOut(0,0,\"ABCD\")"},
        {8, 0, "TextOut(200,100,\"ABCD\")"},
        {4, 30, "TextOut(100,50,\"ABCD\")"},
        {8, 90, "TextOut(200,80,\"ABCD\")"}, // reading upwards, its foot on the bottom edge
        {1, 0, "TextOut(100,0,\"ABCD\")"},
    };
    for (const Case &c : cases) {
        RecordingCanvas canvas;
        w.placement = c.placement;
        w.angle = c.angle;
        DrawWatermark(canvas, w, view);
        const Calls calls = canvas.DrawingCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.call) << c.placement << " at " << c.angle;
    }
    RecordingCanvas canvas;
    w.fontStyle = "1010";
    w.angle = 44.5;
    DrawWatermark(canvas, w, view);
    EXPECT_NE(std::find(canvas.Calls().begin(), canvas.Calls().end(), "Font(-10,0,450,700,-u-,Arial)"), canvas.Calls().end());
    EXPECT_NE(std::find(canvas.Calls().begin(), canvas.Calls().end(), "Text(0,#FF0000,transparent)"), canvas.Calls().end());
}

} // namespace
} // namespace corvane
