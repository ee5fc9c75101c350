// Turning a picture's vectors: where points, boxes and clips land, and the turned frame.

#include "render/recording_canvas.h"
#include "render/rotated_canvas.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(RotatedCanvas, QuarterTurnsLandOnPixels)
{
    struct Case {
        double degrees;
        DeviceSize frame;
        std::vector<std::string> calls;
    };
    // An 8 x 4 picture: a line along the top, an ellipse in the left half, a clip of the right
    // half, the font upright.
    const Case cases[] = {
        {0, {8, 4}, {"MoveTo(0,0)", "LineTo(7,0)", "Ellipse(0,0,4,4)", "Clip(4,0,8,4)"}},
        {90, {4, 8}, {"MoveTo(0,7)", "LineTo(0,0)", "Ellipse(0,4,4,8)", "Clip(0,0,4,4)"}},
        {180, {8, 4}, {"MoveTo(7,3)", "LineTo(0,3)", "Ellipse(4,0,8,4)", "Clip(0,0,4,4)"}},
        {-90, {4, 8}, {"MoveTo(3,0)", "LineTo(3,7)", "Ellipse(0,0,4,4)", "Clip(0,4,4,8)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(RotatedCanvas::TurnedSize({8, 4}, c.degrees), c.frame);
        RecordingCanvas target;
        RotatedCanvas turned(target, {8, 4}, c.degrees);
        turned.MoveTo({0, 0});
        turned.LineTo({7, 0});
        turned.Ellipse({0, 0, 4, 4});
        turned.SetClipRect(DeviceRect{4, 0, 8, 4});
        EXPECT_EQ(target.DrawingCalls(), c.calls);
    }
}

TEST(RotatedCanvas, TextTurnsWithThePicture)
{
    RecordingCanvas target;
    RotatedCanvas turned(target, {100, 50}, 30);
    EXPECT_EQ(RotatedCanvas::TurnedSize({100, 50}, 30), (DeviceSize{112, 93}));
    turned.SetFont({-10, 0, 150, 400, false, false, false, "Arial"});
    EXPECT_EQ(target.CurrentFont().escapement, 450) << "the turn adds to the text's own";
    // The centre stays the centre.
    turned.TextOut({50, 25}, "x");
    EXPECT_EQ(target.DrawingCalls().back(), "TextOut(56,46,\"x\")");
    // An ellipse turned by other than quarters becomes a filled and outlined Bezier figure.
    turned.SetBrush({Rgb{}, BrushStyle::Solid});
    turned.Ellipse({0, 0, 20, 10});
    const std::vector<std::string> calls = target.DrawingCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string &c) { return c.starts_with("FillPath("); }));
    EXPECT_TRUE(calls.back().starts_with("PolyBezierTo("));
}

} // namespace
} // namespace corvane
