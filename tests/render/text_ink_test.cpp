// Texts measured for their boxes with the fonts they are drawn with: the picture of a drawing
// holds all of its texts' ink, whatever their justification, and an escaped text gives the same
// picture as the same characters written out.

#include "dxf/test_support.h"
#include "render/qt/font_text_metrics.h"
#include "render/qt/render_image.h"
#include "render/recording_canvas.h"
#include "render/text_drawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using test::DxfText;
using test::Pair;

// Loads a drawing measured in the Arial the drawers use, and renders its entity extents to fit
// `size` pixels.
QImage RenderMeasured(const std::string &text, int size, int *loadedTexts = nullptr)
{
    // load keeps only the address of metrics, and metrics stays alive until the picture is
    // rendered.
    FontTextMetrics metrics("Arial");
    LoadOptions load;
    load.textMetrics = &metrics;
    DrawingDatabase db;
    const LoadReport report = LoadDxfText(text, "ink.dxf", db, load);
    EXPECT_TRUE(report.Ok());
    // TEXT and MTEXT entities are counted together, and only when the caller asks for the count.
    if (loadedTexts)
        *loadedTexts = static_cast<int>(db.texts.Size() + db.mtexts.Size());
    RenderOptions options;
    // A size of 3 gives the same 3 % margin that ExpectInkWithinMargins checks.
    options.size = 3;
    options.width = size;
    options.height = size;
    options.extents = 1;
    return RenderDrawing(db, options, {}).image;
}

// A value of -1 means no ink was found. FindInk sets all four edges at once, so Empty needs to
// test only left.
struct InkBounds {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool Empty() const { return left < 0; }
};

// Every pixel that is not pure white counts as ink. The bounds are inclusive pixel coordinates,
// and the first ink pixel sets all four of them.
InkBounds FindInk(const QImage &image)
{
    InkBounds ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            if (ink.Empty()) {
                ink = {x, y, x, y};
                continue;
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// Each pair is written as a code line followed by a value line, inside an ENTITIES section closed
// by EOF.
std::string Entities(const std::vector<Pair> &pairs)
{
    std::string text = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}});
    for (const Pair &pair : pairs)
        text += pair.first + '\n' + pair.second + '\n';
    return text + DxfText({{"0", "ENDSEC"}, {"0", "EOF"}});
}

// The picture's 3 % margins stay clear: a text cut at the edge, even between two letters, would
// bring its ink to within a letter's gap of it.
void ExpectInkWithinMargins(const QImage &image, const std::string &what)
{
    ASSERT_FALSE(image.isNull()) << what;
    const InkBounds ink = FindInk(image);
    ASSERT_FALSE(ink.Empty()) << what << ": nothing drawn";
    // The 3 % margin is split between the two sides with integer division: 120 px gives 1 pixel a
    // side and 600 px gives 9.
    const int marginX = image.width() * 3 / 100 / 2;
    EXPECT_GE(ink.left, marginX) << what;
    EXPECT_LE(ink.right, image.width() - 1 - marginX) << what;
    // Vertically, only the top row and the bottom two rows must stay free of ink.
    EXPECT_GE(ink.top, 1) << what;
    EXPECT_LE(ink.bottom, image.height() - 2) << what;
}

TEST(TextBoxes, TextInkInsideThePictureForEveryJustification)
{
    struct Justification {
        int h, v;
    };
    // Fourteen horizontal and vertical justification pairs, each tried with every text, both
    // rotations and both sizes.
    const Justification justifications[] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1},
                                            {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 0}};
    // A wide run, one wide letter, a run of narrow letters, and non-ASCII UTF-8 mixed with a %%
    // code.
    const char *texts[] = {"HELLOWORLDHELLO", "W", "iiiiiiiiii", "Gr\xC3\xBC\xC3\x9F" "e %%c25"};
    for (const Justification &j : justifications) {
        for (const char *text : texts) {
            for (const char *rotation : {"0", "30"}) {
                for (const int size : {120, 600}) {
                    // The insertion point and the alignment point are both (3, 4), so every
                    // justification anchors at the same place.
                    const std::string drawing = Entities({{"0", "TEXT"}, {"10", "3"}, {"20", "4"}, {"11", "3"},
                                                          {"21", "4"}, {"40", "10"}, {"50", rotation},
                                                          {"72", std::to_string(j.h)}, {"73", std::to_string(j.v)},
                                                          {"1", text}});
                    ExpectInkWithinMargins(RenderMeasured(drawing, size),
                                           std::string(text) + " justified " + std::to_string(j.h) + "," +
                                               std::to_string(j.v) + " at " + rotation + " degrees, " +
                                               std::to_string(size) + " px");
                }
            }
        }
    }
}

TEST(TextBoxes, MtextInkInsideThePictureForEveryAttachment)
{
    // A single line, a text with a \P break, and a paragraph long enough to wrap within the width
    // of 80 set by group 41.
    const char *texts[] = {"HELLOWORLDHELLO", "one\\Ptwo lines", "a wrapped paragraph of several words"};
    // Group 71 takes each attachment from 1 to 9.
    for (int attachment = 1; attachment <= 9; ++attachment) {
        for (const char *text : texts) {
            for (const int size : {120, 600}) {
                const std::string drawing =
                    Entities({{"0", "MTEXT"}, {"10", "0"}, {"20", "0"}, {"40", "10"}, {"41", "80"},
                              {"71", std::to_string(attachment)}, {"1", text}});
                ExpectInkWithinMargins(RenderMeasured(drawing, size), std::string(text) + " attached at " +
                                                                          std::to_string(attachment) + ", " +
                                                                          std::to_string(size) + " px");
            }
        }
    }
}

TEST(TextBoxes, EscapedAndWrittenOutTextDrawAlike)
{
    // Both versions of a case share the same header version and the same LINE at y = -20. Only the
    // text of the entity differs between them.
    auto drawing = [](const char *version, const char *text, const char *kind) {
        return DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$ACADVER"}, {"1", version}, {"0", "ENDSEC"}}) +
               Entities({{"0", kind}, {"10", "0"}, {"20", "0"}, {"40", "10"}, {"1", text}, {"0", "LINE"}, {"10", "0"},
                         {"20", "-20"}, {"11", "40"}, {"21", "-20"}});
    };
    struct Case {
        const char *what;
        const char *kind;
        const char *escaped;
        const char *written;
    };
    const Case cases[] = {
        {"unicode escapes in TEXT", "TEXT", "\\U+00C4\\U+00D6\\U+00DC\\U+00DF", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
        {"special characters in TEXT", "TEXT", "%%c50 %%p1 90%%d", "\xC3\x98" "50 \xC2\xB1" "1 90\xC2\xB0"},
        {"unicode escapes in MTEXT", "MTEXT", "\\U+00C4\\U+00D6\\PX\\U+00DF", "\xC3\x84\xC3\x96\\PX\xC3\x9F"},
    };
    for (const Case &c : cases) {
        FontTextMetrics metrics("Arial");
        LoadOptions load;
        load.textMetrics = &metrics;
        DrawingDatabase escaped;
        DrawingDatabase written;
        // Each database is loaded with its own copy of the Arial metrics for that case.
        ASSERT_TRUE(LoadDxfText(drawing("AC1027", c.escaped, c.kind), "escaped.dxf", escaped, load).Ok());
        ASSERT_TRUE(LoadDxfText(drawing("AC1027", c.written, c.kind), "written.dxf", written, load).Ok());
        // The extents must match exactly on their right and lower edges, so both texts are decoded
        // to the same characters before they are measured.
        EXPECT_EQ(escaped.drawingExtents.maxX, written.drawingExtents.maxX) << c.what;
        EXPECT_EQ(escaped.drawingExtents.minY, written.drawingExtents.minY) << c.what;

        RenderOptions options;
        options.size = 3;
        options.width = options.height = 400;
        options.extents = 1;
        const QImage a = RenderDrawing(escaped, options, {}).image;
        const QImage b = RenderDrawing(written, options, {}).image;
        ASSERT_FALSE(a.isNull()) << c.what;
        // Equal images mean every pixel matches, not only the extents.
        EXPECT_EQ(a, b) << c.what;
    }
}

} // namespace
} // namespace corvane
