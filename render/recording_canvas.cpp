/*
 * Turns each canvas call into one line of text appended to m_calls in call order, so what was
 * drawn can be compared as strings without a real device. Changes of pen, brush, font and text
 * settings are recorded as Pen(, Brush(, Font( and Text( entries, and DrawingCalls returns the
 * list without them. Text is never rasterised: its extent comes only from the current font's
 * height and width, and face lookups are answered from m_fonts.
 */
#include "render/recording_canvas.h"

#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace corvane {

namespace {

const char *PenStyleName(PenStyle style)
{
    switch (style) {
    case PenStyle::Solid:
        return "Solid";
    case PenStyle::Dash:
        return "Dash";
    case PenStyle::Dot:
        return "Dot";
    case PenStyle::DashDot:
        return "DashDot";
    case PenStyle::DashDotDot:
        return "DashDotDot";
    }
    // A value outside the listed styles falls out of the switch and is written as "?".
    return "?";
}

const char *BrushStyleName(BrushStyle style)
{
    switch (style) {
    case BrushStyle::Solid:
        return "Solid";
    case BrushStyle::Hollow:
        return "Hollow";
    case BrushStyle::Horizontal:
        return "Horizontal";
    case BrushStyle::Vertical:
        return "Vertical";
    case BrushStyle::ForwardDiagonal:
        return "ForwardDiagonal";
    case BrushStyle::BackwardDiagonal:
        return "BackwardDiagonal";
    case BrushStyle::DiagonalCross:
        return "DiagonalCross";
    }
    return "?";
}

// Each point is written as "x,y", with single spaces between points, so (1,2),(3,4) gives "1,2
// 3,4"; an empty span gives an empty string.
std::string Points(std::span<const DevicePoint> points)
{
    std::string text;
    for (const DevicePoint &p : points) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(p.x) + ',' + std::to_string(p.y);
    }
    return text;
}

// Only these four prefixes count as settings; every other entry, including MoveTo, BeginPath, Clip
// and Background, is kept as a drawing call.
bool IsSettingCall(const std::string &call)
{
    static constexpr std::string_view Settings[] = {"Pen(", "Brush(", "Font(", "Text("};
    return std::any_of(std::begin(Settings), std::end(Settings),
                       [&](std::string_view prefix) { return call.starts_with(prefix); });
}

} // namespace

std::string FormatRgb(Rgb colour)
{
    // Seven characters plus the terminator, with each channel as two upper-case hex digits: r=255,
    // g=0, b=16 gives "#FF0010".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}

std::vector<std::string> RecordingCanvas::DrawingCalls() const
{
    std::vector<std::string> calls;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
                 [](const std::string &call) { return !IsSettingCall(call); });
    return calls;
}

void RecordingCanvas::DoPenChanged(const Pen &pen)
{
    // A pen without a colour records "none" where the #RRGGBB value would go.
    m_calls.push_back("Pen(" + (pen.colour ? FormatRgb(*pen.colour) : std::string("none")) + ',' +
                      PenStyleName(pen.style) + ',' + std::to_string(pen.width) + ')');
}

void RecordingCanvas::DoBrushChanged(const Brush &brush)
{
    m_calls.push_back("Brush(" + FormatRgb(brush.colour) + ',' + BrushStyleName(brush.style) + ')');
}

void RecordingCanvas::DoFontChanged(const FontDesc &font)
{
    // Each flag takes a fixed position, a letter when set and "-" when not, so an italic,
    // struck-out font without underline reads "i-s"; ",mirrored" is added only when set.
    m_calls.push_back("Font(" + std::to_string(font.height) + ',' + std::to_string(font.width) + ',' +
                      std::to_string(font.escapement) + ',' + std::to_string(font.weight) + ',' +
                      (font.italic ? "i" : "-") + (font.underline ? "u" : "-") + (font.strikeOut ? "s" : "-") + ',' +
                      font.face + (font.mirrored ? ",mirrored" : "") + ')');
}

void RecordingCanvas::DoTextSettingsChanged()
{
    // Any background mode other than Transparent is written as "opaque".
    m_calls.push_back("Text(" + std::to_string(CurrentTextAlign()) + ',' + FormatRgb(CurrentTextColour()) + ',' +
                      (CurrentBackgroundMode() == BackgroundMode::Transparent ? "transparent" : "opaque") + ')');
}

void RecordingCanvas::DoMoveTo(DevicePoint p)
{
    m_calls.push_back("MoveTo(" + std::to_string(p.x) + ',' + std::to_string(p.y) + ')');
}

void RecordingCanvas::DoLineTo(DevicePoint, DevicePoint to)
{
    // Only the end point is recorded; the start point passed in does not appear in the entry.
    m_calls.push_back("LineTo(" + std::to_string(to.x) + ',' + std::to_string(to.y) + ')');
}

void RecordingCanvas::DoPolyBezierTo(DevicePoint, std::span<const DevicePoint> points)
{
    // Only the control and end points are listed; the start point passed in is left out.
    m_calls.push_back("PolyBezierTo(" + Points(points) + ')');
}

void RecordingCanvas::DoEllipse(const DeviceRect &box)
{
    m_calls.push_back("Ellipse(" + std::to_string(box.left) + ',' + std::to_string(box.top) + ',' +
                      std::to_string(box.right) + ',' + std::to_string(box.bottom) + ')');
}

void RecordingCanvas::DoPolygon(std::span<const DevicePoint> points)
{
    m_calls.push_back("Polygon(" + Points(points) + ')');
}

void RecordingCanvas::DoBeginPath()
{
    m_calls.push_back("BeginPath");
}

void RecordingCanvas::DoFillPath(const DevicePath &path)
{
    std::string text = "FillPath(";
    // Figures are separated by " | ", and each one opens with its start point, so a line to 5,0
    // followed by a curve reads "0,0 L 5,0 C 6,1 7,2 8,3".
    for (size_t f = 0; f < path.figures.size(); ++f) {
        const DevicePath::Figure &figure = path.figures[f];
        if (f > 0)
            text += " | ";
        text += Points(std::span(&figure.start, 1));
        // `point` walks figure.points in step with the segments, moving 1 for a line and 3 for a
        // cubic, so the point list has to match the segment list.
        size_t point = 0;
        for (const DevicePath::Segment segment : figure.segments) {
            const size_t count = segment == DevicePath::Segment::Line ? 1 : 3;
            text += segment == DevicePath::Segment::Line ? " L " : " C ";
            text += Points(std::span(figure.points).subspan(point, count));
            point += count;
        }
    }
    m_calls.push_back(text + ')');
}

void RecordingCanvas::DoFillBackground(Rgb colour)
{
    m_calls.push_back("Background(" + FormatRgb(colour) + ')');
}

void RecordingCanvas::DoTextOut(DevicePoint p, std::string_view utf8)
{
    m_calls.push_back("TextOut(" + std::to_string(p.x) + ',' + std::to_string(p.y) + ",\"" + std::string(utf8) +
                      "\")");
}

DeviceSize RecordingCanvas::DoTextExtent(std::string_view utf8)
{
    // A font of a given width makes every character that wide.
    const int height = std::abs(CurrentFont().height);
    // This counts UTF-8 bytes, not characters. With height -12, width 0 and "abc" the result is 3
    // * 12 / 2 = 18 by 12; with width 7 it is 21 by 12.
    const int count = static_cast<int>(utf8.size());
    return {CurrentFont().width > 0 ? count * CurrentFont().width : count * height / 2, height};
}

bool RecordingCanvas::DoIsFontAvailable(std::string_view face)
{
    // An empty m_fonts list makes every face unavailable.
    return std::any_of(m_fonts.begin(), m_fonts.end(), [&](const std::string &f) { return EqualsIgnoringCase(f, face); });
}

void RecordingCanvas::DoStretchBitmap(const RgbImageView &image, const DeviceRect &target)
{
    m_calls.push_back("StretchBitmap(" + std::to_string(image.width) + 'x' + std::to_string(image.height) + " to " +
                      std::to_string(target.left) + ',' + std::to_string(target.top) + ',' +
                      std::to_string(target.right) + ',' + std::to_string(target.bottom) + ')');
}

void RecordingCanvas::DoSetClipRect(const std::optional<DeviceRect> &clip)
{
    if (!clip) {
        // A removed clip is recorded as "Clip(none)", which no rectangle entry can look like.
        m_calls.push_back("Clip(none)");
        return;
    }
    m_calls.push_back("Clip(" + std::to_string(clip->left) + ',' + std::to_string(clip->top) + ',' +
                      std::to_string(clip->right) + ',' + std::to_string(clip->bottom) + ')');
}

} // namespace corvane
