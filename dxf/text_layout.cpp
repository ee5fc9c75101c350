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
// and downwards across it, grown into the box with the text's turn. Generation flags reflect the
// line along its baseline (backward) or across it (upside down) about the anchor.
void GrowLine(Box &box, double x, double y, double angle, double width, double height, HAlign h, VAlign v,
              int32_t generationFlags = 0)
{
    const double left = h == HAlign::Left ? 0 : h == HAlign::Center ? -width / 2 : -width;
    double top = 0; // downwards from the anchor
    double bottom = 0;
    switch (v) {
    case VAlign::Top: top = 0; bottom = (TextAscent + TextDescent) * height; break;
    case VAlign::Baseline: top = -TextAscent * height; bottom = TextDescent * height; break;
    case VAlign::Bottom: top = -(TextAscent + TextDescent) * height; bottom = 0; break;
    }
    const double alongSign = (generationFlags & TextBackward) ? -1 : 1;
    const double downSign = (generationFlags & TextUpsideDown) ? -1 : 1;
    const double ax = std::cos(angle);
    const double ay = std::sin(angle);
    // "Down" is a quarter turn clockwise from the text's direction.
    const double dx = ay;
    const double dy = -ax;
    for (const double along : {left, left + width}) {
        for (const double down : {top, bottom})
            box.Grow(x + alongSign * along * ax + downSign * down * dx, y + alongSign * along * ay + downSign * down * dy);
    }
}

} // namespace

double EstimatedTextMetrics::Advance(std::string_view utf8, std::string_view, const MtextFormat &)
{
    return static_cast<double>(CharacterCount(utf8));
}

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
    if (h == 3 || h == 5) {
        // Aligned and fit text run from the first point, on their baseline, whatever the
        // vertical choice.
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
    const double height = std::abs(t.height);
    const double dx = t.alignX - t.insertX, dy = t.alignY - t.insertY;
    if ((t.hJustify == 3 || t.hJustify == 5) && (dx != 0 || dy != 0)) {
        // Aligned and fit text fill the distance between their points, along it; aligned text
        // is as high as that width makes it.
        const double length = std::hypot(dx, dy);
        const double advance = metrics.LineWidth(t.text, {});
        const double shown = t.hJustify == 3 && advance > 0 ? length / advance : height;
        GrowLine(box, t.insertX, t.insertY, std::atan2(dy, dx), length, shown, HAlign::Left, VAlign::Baseline,
                 t.generationFlags & TextUpsideDown);
        return;
    }
    const TextPlacement p = SingleLinePlacement(t);
    const double widthFactor = t.widthFactor > 0 || t.widthFactor < 0 ? std::abs(t.widthFactor) : 1.0;
    const double width = metrics.LineWidth(t.text, {}) * height * widthFactor;
    GrowLine(box, p.x, p.y, t.rotationDeg * Pi / 180, width, height, p.horizontal, p.vertical, t.generationFlags);
}

namespace {

// A measured token placed on a line, x from the line's start.
struct Piece {
    const MtextToken *token = nullptr;
    double x = 0;
    double width = 0;
};

struct Line {
    std::vector<Piece> pieces;
    double width = 0;     // to the end of the last piece that is not a space
    double cap = 0;       // the tallest height on the line
    HAlign align = HAlign::Left;
    bool columnBreak = false; // "\N" after it
};

bool IsInk(const MtextToken &token)
{
    return token.kind == MtextToken::Kind::Word || token.kind == MtextToken::Kind::Stack;
}

class MtextLayouter {
public:
    MtextLayouter(const Mtext &m, const MtextMeasure &measure) : m_m(m), m_measure(measure)
    {
        m_height = std::abs(m.height);
    }

    MtextLayout Run()
    {
        MtextFormat initial;
        initial.height = m_height;
        const int column = m_m.attachment >= 1 && m_m.attachment <= 9 ? (m_m.attachment - 1) % 3 : 0;
        initial.align = column == 0 ? HAlign::Left : column == 1 ? HAlign::Center : HAlign::Right;
        m_tokens = ParseMtextContent(m_m.text, initial);
        const bool columns = m_m.columnType != MtextColumns::None && m_m.columnWidth > 0;
        m_limit = columns ? m_m.columnWidth : m_m.refWidth;
        BreakLines(initial);

        MtextLayout layout;
        layout.insertX = m_m.insertX;
        layout.insertY = m_m.insertY;
        layout.angle = m_m.rotationRad;
        double columnWidth = columns ? m_m.columnWidth : m_limit;
        if (columnWidth <= 0) {
            for (const Line &line : m_lines)
                columnWidth = std::max(columnWidth, line.width);
        }
        const double gutter = columns ? std::max(0.0, m_m.columnGutter) : 0;
        PlaceLines(layout, columnWidth, gutter);

        const size_t used = std::max<size_t>(layout.columns.size(), 1);
        layout.width = static_cast<double>(used) * columnWidth + static_cast<double>(used - 1) * gutter;
        for (const MtextColumnBox &box : layout.columns)
            layout.height = std::max(layout.height, box.height);
        layout.anchorX = column == 0 ? 0 : column == 1 ? layout.width / 2 : layout.width;
        const int row = m_m.attachment >= 1 && m_m.attachment <= 9 ? (m_m.attachment - 1) / 3 : 0;
        layout.anchorY = row == 0 ? 0 : row == 1 ? layout.height / 2 : layout.height;
        return layout;
    }

private:
    double Measure(std::string_view text, const MtextFormat &format) const
    {
        const double unit = m_measure ? m_measure(text, format) : static_cast<double>(CharacterCount(text));
        return unit * format.height;
    }

    // The widths of a stack's parts and its whole advance.
    struct StackSize {
        double upper = 0;
        double lower = 0;
        double width = 0;
    };
    StackSize MeasureStack(const MtextToken &token) const
    {
        MtextFormat small = token.format;
        small.height *= MtextStackScale;
        StackSize size;
        size.upper = Measure(token.text, small);
        size.lower = Measure(token.lower, small);
        size.width = token.stackKind == '#' ? size.upper + 0.3 * token.format.height + size.lower
                                            : std::max(size.upper, size.lower);
        return size;
    }

    double Width(const MtextToken &token) const
    {
        switch (token.kind) {
        case MtextToken::Kind::Word: return Measure(token.text, token.format);
        case MtextToken::Kind::Space: return Measure(" ", token.format);
        case MtextToken::Kind::Stack: return MeasureStack(token).width;
        default: return 0;
        }
    }

    void FinishLine(Line &line, const MtextFormat &format, bool columnBreak)
    {
        while (!line.pieces.empty() && !IsInk(*line.pieces.back().token))
            line.pieces.pop_back();
        line.width = line.pieces.empty() ? 0 : line.pieces.back().x + line.pieces.back().width;
        line.cap = format.height;
        for (const Piece &piece : line.pieces)
            line.cap = std::max(line.cap, piece.token->format.height);
        line.align = format.align;
        line.columnBreak = columnBreak;
        m_lines.push_back(std::move(line));
        line = Line();
    }

    // Splits the tokens into lines: at paragraph and column breaks, and before a word (with the
    // words and stacks glued to it) that would reach beyond the width limit on a line that
    // already holds one. A word wider than the limit stands alone on its line.
    void BreakLines(const MtextFormat &initial)
    {
        Line line;
        double x = 0;
        bool wrapped = false; // the line continues a paragraph: it does not start with spaces
        MtextFormat format = initial;
        for (size_t i = 0; i < m_tokens.size();) {
            const MtextToken &token = m_tokens[i];
            format = token.format;
            switch (token.kind) {
            case MtextToken::Kind::Paragraph:
            case MtextToken::Kind::Column:
                FinishLine(line, format, token.kind == MtextToken::Kind::Column);
                x = 0;
                wrapped = false;
                ++i;
                continue;
            case MtextToken::Kind::Space:
            case MtextToken::Kind::Tab: {
                if (!(wrapped && line.pieces.empty())) {
                    double width = Width(token);
                    if (token.kind == MtextToken::Kind::Tab) {
                        // Tab stops every four text heights.
                        const double stop = 4 * std::max(m_height, 1e-9);
                        width = (std::floor(x / stop + 1e-9) + 1) * stop - x;
                    }
                    line.pieces.push_back({&token, x, width});
                    x += width;
                }
                ++i;
                continue;
            }
            default:
                break;
            }
            // A run of words and stacks with nothing between them breaks as one.
            size_t end = i;
            double width = 0;
            while (end < m_tokens.size() && IsInk(m_tokens[end]))
                width += Width(m_tokens[end++]);
            const bool hasInk = std::any_of(line.pieces.begin(), line.pieces.end(),
                                            [](const Piece &p) { return IsInk(*p.token); });
            if (m_limit > 0 && hasInk && x + width > m_limit * (1 + 1e-9)) {
                FinishLine(line, format, false);
                x = 0;
                wrapped = true;
            }
            for (; i < end; ++i) {
                const double w = Width(m_tokens[i]);
                line.pieces.push_back({&m_tokens[i], x, w});
                x += w;
            }
        }
        if (!line.pieces.empty())
            FinishLine(line, format, false);
    }

    // The height of column `index`, or 0 for one without a limit.
    double ColumnLimit(size_t index, bool &more) const
    {
        more = false;
        switch (m_m.columnType) {
        case MtextColumns::Static:
            more = index + 1 < static_cast<size_t>(std::max(m_m.columnCount, 1));
            return more ? m_m.definedHeight : 0;
        case MtextColumns::Dynamic:
            if (!m_m.columnAutoHeight && !m_m.columnHeights.empty()) {
                more = index + 1 < m_m.columnHeights.size();
                return more ? m_m.columnHeights[index] : 0;
            }
            more = m_m.definedHeight > 0;
            return m_m.definedHeight;
        case MtextColumns::None:
            break;
        }
        return 0;
    }

    void PlaceLines(MtextLayout &layout, double columnWidth, double gutter)
    {
        const double factor = m_m.lineSpacingFactor > 0 ? m_m.lineSpacingFactor : 1;
        const double pitch = MtextLinePitch * factor * m_height;
        const bool exact = m_m.lineSpacingStyle == 2;
        size_t column = 0;
        bool more = false;
        double limit = ColumnLimit(0, more);
        double baseline = 0;
        bool empty = true; // the column holds no line yet
        bool breakColumn = false;
        layout.columns.push_back({0, columnWidth, 0});
        auto nextColumn = [&] {
            ++column;
            limit = ColumnLimit(column, more);
            layout.columns.push_back({static_cast<double>(column) * (columnWidth + gutter), columnWidth, 0});
            empty = true;
        };
        for (const Line &line : m_lines) {
            if (breakColumn && (more || m_m.columnType != MtextColumns::None))
                nextColumn();
            breakColumn = line.columnBreak;
            double next = empty ? line.cap : baseline + pitch + (exact ? 0 : std::max(0.0, line.cap - m_height));
            if (!empty && limit > 0 && more && next > limit * (1 + 1e-9)) {
                nextColumn();
                next = line.cap;
            }
            baseline = next;
            empty = false;
            MtextColumnBox &box = layout.columns.back();
            box.height = baseline;
            const double left = box.x + (line.align == HAlign::Left     ? 0
                                         : line.align == HAlign::Center ? (columnWidth - line.width) / 2
                                                                        : columnWidth - line.width);
            EmitLine(layout, line, left, baseline);
        }
    }

    void EmitLine(MtextLayout &layout, const Line &line, double left, double baseline)
    {
        for (const Piece &piece : line.pieces) {
            const MtextToken &token = *piece.token;
            const double x = left + piece.x;
            if (token.kind == MtextToken::Kind::Stack) {
                EmitStack(layout, token, x, baseline);
                continue;
            }
            if (token.kind == MtextToken::Kind::Tab)
                continue;
            // Pieces of one format that follow each other without a gap become one run.
            MtextRun *last = layout.runs.empty() ? nullptr : &layout.runs.back();
            if (last && last->kind == MtextRun::Kind::Text && last->format == token.format && last->y == baseline &&
                std::abs(last->x + last->width - x) < 1e-9 * std::max(1.0, std::abs(x))) {
                last->text += token.kind == MtextToken::Kind::Space ? std::string(" ") : token.text;
                last->width = x + piece.width - last->x;
                continue;
            }
            if (token.kind == MtextToken::Kind::Space)
                continue;
            MtextRun run;
            run.text = token.text;
            run.x = x;
            run.y = baseline;
            run.width = piece.width;
            run.format = token.format;
            layout.runs.push_back(std::move(run));
        }
        // Overlines are rules above the capitals of their runs; a space that ends a run before
        // a change of format carries no line.
        const size_t count = layout.runs.size();
        for (size_t i = 0; i < count; ++i) {
            MtextRun &run = layout.runs[i];
            if (run.kind != MtextRun::Kind::Text || run.y != baseline || !run.format.overline)
                continue;
            while (!run.text.empty() && run.text.back() == ' ') {
                run.text.pop_back();
                run.width = Measure(run.text, run.format);
            }
            MtextRun rule;
            rule.kind = MtextRun::Kind::Rule;
            rule.format = run.format;
            rule.x = run.x;
            rule.x2 = run.x + run.width;
            rule.y = rule.y2 = baseline - 1.2 * run.format.height;
            run.format.overline = false;
            // Appending may move the runs: `run` is not used after this.
            layout.runs.push_back(std::move(rule));
        }
    }

    // A stacked fraction: the parts at a smaller height, one over the other about the middle of
    // the capitals (with a bar between them for "/"), or side by side across a slash for "#".
    void EmitStack(MtextLayout &layout, const MtextToken &token, double x, double baseline)
    {
        const double h = token.format.height;
        const StackSize size = MeasureStack(token);
        MtextFormat small = token.format;
        small.height *= MtextStackScale;
        small.overline = false;
        auto part = [&](const std::string &text, double px, double py, double width) {
            if (text.empty())
                return;
            MtextRun run;
            run.text = text;
            run.x = px;
            run.y = py;
            run.width = width;
            run.format = small;
            layout.runs.push_back(std::move(run));
        };
        auto rule = [&](double x1, double y1, double x2, double y2) {
            MtextRun run;
            run.kind = MtextRun::Kind::Rule;
            run.format = token.format;
            run.x = x1;
            run.y = y1;
            run.x2 = x2;
            run.y2 = y2;
            layout.runs.push_back(std::move(run));
        };
        if (token.stackKind == '#') {
            part(token.text, x, baseline - 0.45 * h, size.upper);
            part(token.lower, x + size.upper + 0.3 * h, baseline, size.lower);
            rule(x + size.upper + 0.05 * h, baseline + 0.1 * h, x + size.upper + 0.25 * h, baseline - 1.0 * h);
            return;
        }
        // The middle of the capitals, and a gap above and below it.
        const double middle = baseline - 0.5 * h;
        const double gap = 0.12 * h;
        part(token.text, x + (size.width - size.upper) / 2, middle - gap, size.upper);
        part(token.lower, x + (size.width - size.lower) / 2, middle + gap + small.height, size.lower);
        if (token.stackKind == '/')
            rule(x, middle, x + size.width, middle);
    }

    const Mtext &m_m;
    const MtextMeasure &m_measure;
    double m_height = 0;
    double m_limit = 0;
    std::vector<MtextToken> m_tokens;
    std::vector<Line> m_lines;
};

} // namespace

void MtextLayout::ToDrawing(double fx, double fy, double &x, double &y) const
{
    const double along = fx - anchorX;
    const double down = fy - anchorY;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // "Down" is a quarter turn clockwise from the text's direction.
    x = insertX + along * c + down * s;
    y = insertY + along * s - down * c;
}

MtextLayout LayOutMtext(const Mtext &m, const MtextMeasure &measure)
{
    return MtextLayouter(m, measure).Run();
}

void GrowMtextBox(Box &box, const Mtext &m, std::string_view styleFace, TextMetrics &metrics)
{
    const MtextMeasure measure = [&](std::string_view text, const MtextFormat &format) {
        return metrics.Advance(text, styleFace, format);
    };
    const MtextLayout layout = LayOutMtext(m, measure);
    auto grow = [&](double fx, double fy) {
        double x = 0, y = 0;
        layout.ToDrawing(fx, fy, x, y);
        box.Grow(x, y);
    };
    for (const MtextRun &run : layout.runs) {
        if (run.kind == MtextRun::Kind::Rule) {
            grow(run.x, run.y);
            grow(run.x2, run.y2);
            continue;
        }
        // The ink may reach a little beyond the advance, as single lines allow for.
        const double h = run.format.height;
        const double right = run.x + run.width * TextWidthAllowance + TextOverhangAllowance * h;
        for (const double fx : {run.x, right}) {
            grow(fx, run.y - TextAscent * h);
            grow(fx, run.y + TextDescent * h);
        }
    }
    if (m.backgroundFlags & (MtextBackgroundColour | MtextBackgroundWindow)) {
        const double margin = std::abs(m.height) * (m.backgroundScale - 1);
        for (const MtextColumnBox &column : layout.columns) {
            grow(column.x - margin, -margin);
            grow(column.x + column.width + margin, column.height + margin);
        }
    }
}

} // namespace corvane
