#include "dxf/text_layout.h"

#include "dxf/mtext.h"
#include "dxf/text.h"
#include "dxf/text_codes.h"
#include "dxf/text_encoding.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double LinePitch = 1.7; // MTEXT lines follow each other 1.7 heights apart

HAlign HorizontalOf(int hJustify)
{
    switch (hJustify) {
    case 1:
    case 4: return HAlign::Center;
    case 2: return HAlign::Right;
    default: return HAlign::Left;
    }
}

// The extent of a line of width `width` and height `height` about its anchor, along the text
// and downwards across it, grown into the box with the text's turn.
void GrowLine(Box &box, double x, double y, double angle, double width, double height, HAlign h, VAlign v)
{
    const double left = h == HAlign::Left ? 0 : h == HAlign::Center ? -width / 2 : -width;
    double top = 0; // downwards from the anchor
    double bottom = 0;
    switch (v) {
    case VAlign::Top: top = 0; bottom = (TextAscent + TextDescent) * height; break;
    case VAlign::Baseline: top = -TextAscent * height; bottom = TextDescent * height; break;
    case VAlign::Bottom: top = -(TextAscent + TextDescent) * height; bottom = 0; break;
    }
    const double ax = std::cos(angle);
    const double ay = std::sin(angle);
    // "Down" is a quarter turn clockwise from the text's direction.
    const double dx = ay;
    const double dy = -ax;
    for (const double along : {left, left + width}) {
        for (const double down : {top, bottom})
            box.Grow(x + along * ax + down * dx, y + along * ay + down * dy);
    }
}

// The lines of an MTEXT string before wrapping: cut at each "\P" after stacked fractions are
// unstacked, a remainder after the last break kept only when it holds something. `breaks` counts
// the breaks, a final one included.
// A shown line longer than a TEXT may be is cut there: no one reads it, and shaping it would
// take the text engine seconds.
std::string Shown(std::string_view piece)
{
    std::string line = DecodeSpecialChars(StripFormatCodes(piece));
    if (line.size() > MaxTextBytes) {
        size_t cut = MaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        line.resize(cut);
    }
    return line;
}

std::vector<std::string> DisplayLines(const std::string &text, size_t &breaks)
{
    const std::string unstacked = UnstackFractions(text);
    const std::string_view all = unstacked;
    std::vector<std::string> lines;
    breaks = 0;
    size_t start = 0;
    for (size_t end = all.find("\\P"); end != std::string::npos; end = all.find("\\P", start)) {
        lines.push_back(Shown(all.substr(start, end - start)));
        ++breaks;
        start = end + 2;
    }
    if (start < all.size())
        lines.push_back(Shown(all.substr(start)));
    return lines;
}

} // namespace

double EstimatedTextMetrics::LineWidth(std::string_view utf8, std::string_view)
{
    return static_cast<double>(CharacterCount(utf8));
}

TextPlacement SingleLinePlacement(const Text1 &t)
{
    const int h = t.hJustify;
    const int v = t.vJustify;
    TextPlacement placement{static_cast<float>(t.alignX), static_cast<float>(t.alignY), HorizontalOf(h),
                            VAlign::Baseline};
    if (h == 5) {
        // Fit text runs from the first point, on its baseline, whatever the vertical choice.
        placement.x = static_cast<float>(t.insertX);
        placement.y = static_cast<float>(t.insertY);
        placement.horizontal = HAlign::Left;
        return placement;
    }
    const bool inTable = (h == 0 || h == 1 || h == 2 || h == 4) && v >= 0 && v <= 3;
    if (inTable) {
        placement.vertical = v == 0 ? VAlign::Baseline : v == 1 ? VAlign::Bottom : VAlign::Top;
        // Left-justified text keeps the first point's X; baseline text its Y.
        if (h == 0)
            placement.x = static_cast<float>(t.insertX);
        if (v == 0)
            placement.y = static_cast<float>(t.insertY);
    } else {
        placement.horizontal = HAlign::Left;
    }
    if (v == 2) {
        // Middle: lifted by half the font's height, so the top-aligned text straddles the point.
        const double up = (t.rotationDeg + 90) * Pi / 180;
        placement.x = static_cast<float>(placement.x + std::cos(up) * 0.65 * t.height);
        placement.y = static_cast<float>(t.alignY + std::sin(up) * 0.65 * t.height);
    }
    return placement;
}

void GrowTextBox(Box &box, const Text1 &t, TextMetrics &metrics)
{
    const TextPlacement p = SingleLinePlacement(t);
    const double height = std::abs(t.height);
    // Fit text is squeezed or stretched between its two points.
    const double width = t.hJustify == 5 ? std::hypot(t.alignX - t.insertX, t.alignY - t.insertY)
                                         : metrics.LineWidth(t.text, {}) * height;
    GrowLine(box, p.x, p.y, t.rotationDeg * Pi / 180, width, height, p.horizontal, p.vertical);
}

void WrapLine(const std::string &line, double limit, const LineMeasure &measure, std::vector<std::string> &out)
{
    if (limit <= 0 || !measure || measure(line) <= limit) {
        out.push_back(line);
        return;
    }
    std::string current;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string_view word = std::string_view(line).substr(start, end - start);
        std::string candidate = current;
        if (!candidate.empty())
            candidate += ' ';
        candidate += word;
        if (!current.empty() && measure(candidate) > limit) {
            out.push_back(std::move(current));
            current = std::string(word);
        } else {
            current = std::move(candidate);
        }
        start = end + 1;
    }
    out.push_back(std::move(current));
}

MtextLayout LayOutMtext(const Mtext &m, const LineMeasure &measure)
{
    MtextLayout layout;
    size_t breaks = 0;
    const std::vector<std::string> lines = DisplayLines(m.text, breaks);
    for (const std::string &line : lines)
        WrapLine(line, m.refWidth, measure, layout.lines);
    const size_t extraLines = layout.lines.size() - lines.size();

    // Lines follow one another a quarter turn clockwise from the text's direction.
    const double r = m.rotationRad - 1.5707963268;
    layout.downAngle = r;
    float x = static_cast<float>(m.insertX);
    float y = static_cast<float>(m.insertY);
    const int column = m.attachment >= 1 && m.attachment <= 9 ? (m.attachment - 1) % 3 : 0;
    const int row = m.attachment >= 1 && m.attachment <= 9 ? (m.attachment - 1) / 3 : 0;
    layout.horizontal = column == 0 ? HAlign::Left : column == 1 ? HAlign::Center : HAlign::Right;
    layout.vertical = row == 0 ? VAlign::Top : row == 1 ? VAlign::Baseline : VAlign::Bottom;
    if (row == 1) {
        x = static_cast<float>(x + std::cos(r) * 0.4 * m.height);
        y = static_cast<float>(y + std::sin(r) * 0.4 * m.height);
    } else if (row == 2) {
        // Bottom-attached text grows upwards: the first line starts above by every break and
        // every wrapped line.
        const double k = static_cast<double>(breaks);
        x = static_cast<float>(x - std::cos(r) * k * 1.6 * m.height);
        y = static_cast<float>(y - std::sin(r) * k * 1.6 * m.height);
        if (extraLines > 0) {
            x = static_cast<float>(x - std::cos(r) * static_cast<double>(extraLines) * LinePitch * m.height);
            y = static_cast<float>(y - std::sin(r) * static_cast<double>(extraLines) * LinePitch * m.height);
        }
    }
    layout.startX = x;
    layout.startY = y;
    return layout;
}

void GrowMtextBox(Box &box, const Mtext &m, std::string_view styleFace, TextMetrics &metrics)
{
    const double height = std::abs(m.height);
    const LineMeasure measure = [&](std::string_view line) { return metrics.LineWidth(line, styleFace) * height; };
    const MtextLayout layout = LayOutMtext(m, measure);
    const double ux = std::cos(layout.downAngle);
    const double uy = std::sin(layout.downAngle);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const double step = static_cast<double>(i) * LinePitch * m.height;
        GrowLine(box, layout.startX + ux * step, layout.startY + uy * step, m.rotationRad, measure(layout.lines[i]),
                 height, layout.horizontal, layout.vertical);
    }
}

} // namespace corvane
