#include "render/annotation_drawers.h"

#include "dxf/palette.h"
#include "render/curve_drawers.h"
#include "render/entity_entry.h"
#include "render/pens.h"
#include "dxf/text_codes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

namespace corvane {

namespace {

// The arrowhead's half-width over its length: an arrowhead is a long and a/3 wide. Held in
// extended precision so that a third of a pixel is not lost to rounding before the truncation.
constexpr long double Sixth = 1.0L / 6;

// Dimension geometry is computed in device doubles and truncated toward zero, not rounded.
// Values beyond the int range are clamped, so a far point stays far instead of wrapping around.
int Trunc(long double w)
{
    if (std::isnan(w))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(w), static_cast<long double>(INT_MIN), static_cast<long double>(INT_MAX)));
}

DevicePoint TruncPoint(long double x, long double y)
{
    return {Trunc(x), Trunc(y)};
}

int Sign(double w)
{
    return (w > 0) - (w < 0);
}

// A suppression flag of the style counts only when it is exactly 1.
bool Suppressed(int32_t flag)
{
    return flag == 1;
}

// The colour that fills a dimension's arrowheads and writes its text: its own colour number,
// or its layer's for "by block" and "by layer" (black when the layer is unknown).
Rgb DimensionColour(DrawContext &ctx, const Dimens &dim)
{
    if (ctx.options.colorMode == 0)
        return AciPalette(0);
    if (dim.trueColour != NoTrueColour)
        return TrueColourRgb(dim.trueColour);
    if (dim.colour == ColourByBlock || dim.colour == ColourByLayer) {
        const Layer *found = ctx.db.layers.Lookup(dim.layer);
        return found && found->name == dim.layer ? LayerColour(*found) : AciPalette(0);
    }
    return AciPalette(dim.colour);
}

// Where the dimension line runs, in device doubles, and where its extension lines start and end
// relative to their origins and to the line.
struct DimensionLine {
    enum class Kind { Horizontal, Vertical };
    Kind kind = Kind::Horizontal;
    double K = 0, J = 0; // first end, on the first extension line
    double r = 0, s = 0; // second end, on the second extension line
    double E = 0, F = 0; // the extension lines start this far from their origins
    double G = 0, H = 0; // and end this far beyond the dimension line
    double length = 0;   // between the origins, in drawing units
};

// Recognises a horizontal or a vertical linear dimension. A linear dimension (type 0) says so
// by its rotation; a dimension whose type has other flags, but none of the three kind bits, is
// recognised by its definition point lying on the second extension line. The first test that
// matches decides: a dimension line passing through the second origin would otherwise turn a
// horizontal dimension into a degenerate vertical one.
std::optional<DimensionLine> RecogniseLine(const Dimens &dim, const Dimstyle &style, DevicePoint d1, DevicePoint d2,
                                           DevicePoint d3)
{
    DimensionLine line;
    line.r = d1.x;
    line.s = d1.y;
    const double exo = style.extensionOffset;
    const double exe = style.extensionExtension;

    auto horizontal = [&] {
        line.kind = DimensionLine::Kind::Horizontal;
        line.K = d2.x;
        line.J = line.s;
        line.r = d3.x;
        line.length = std::abs(dim.defPoint3X - dim.defPoint2X);
        // Extension lines run from their origins towards the dimension line, up or down the
        // device.
        const double direction = line.s > d3.y ? 1 : -1;
        line.F = direction * exo;
        line.H = direction * exe;
        return line;
    };
    auto vertical = [&] {
        line.kind = DimensionLine::Kind::Vertical;
        line.K = line.r;
        line.J = d2.y;
        line.s = d3.y;
        line.length = std::abs(dim.defPoint3Y - dim.defPoint2Y);
        const double direction = line.r > d3.x ? 1 : -1;
        line.E = direction * exo;
        line.G = direction * exe;
        return line;
    };

    const bool linear = dim.dimType == 0;
    if (linear && std::trunc(dim.dimRotation) == 0)
        return horizontal();
    if (linear && std::trunc(dim.dimRotation - 90) == 0)
        return vertical();
    if ((dim.dimType & 7) == 0 && d3.x == d1.x)
        return horizontal();
    if ((dim.dimType & 7) == 0 && d3.y == d1.y)
        return vertical();
    return std::nullopt;
}

// The extension lines, the dimension line in two halves from its middle, and the arrowheads with
// their tails. With q = 1 the arrowheads sit inside the line and point outward; with q = -1
// (no room between the extension lines) they sit outside, point inward and get a tail each.
void DrawDimensionLines(Canvas &canvas, const ViewTransform &view, const Dimstyle &style, const DimensionLine &l,
                        DevicePoint d2, DevicePoint d3)
{
    const double sx = view.viewScaleX;
    const double sy = view.viewScaleY;
    const double E = l.E * sx, G = l.G * sx, F = l.F * sy, H = l.H * sy;
    const double a = style.arrowSize;
    const int q = a * 2.5 > l.length ? -1 : 1;

    if (!Suppressed(style.suppressExtension1)) {
        canvas.MoveTo(TruncPoint(d2.x + E, d2.y + F));
        canvas.LineTo(TruncPoint(l.K + G, l.J + H));
    }
    if (!Suppressed(style.suppressExtension2)) {
        canvas.MoveTo(TruncPoint(d3.x + E, d3.y + F));
        canvas.LineTo(TruncPoint(l.r + G, l.s + H));
    }

    const bool first = !Suppressed(style.suppressDimLine1);
    const bool second = !Suppressed(style.suppressDimLine2);
    const DevicePoint firstEnd = TruncPoint(l.K, l.J);
    const DevicePoint secondEnd = TruncPoint(l.r, l.s);
    if (q == 1 || style.forceLineInside != 0) {
        const DevicePoint middle = TruncPoint((l.r + l.K) / 2, (l.s + l.J) / 2);
        if (first) {
            canvas.MoveTo(middle);
            canvas.LineTo(firstEnd);
        }
        if (second) {
            canvas.MoveTo(secondEnd);
            canvas.LineTo(middle);
        }
    }

    // The base of an arrowhead lies a along the line from its tip, towards the middle when q is
    // 1; its corners lie a/6 either side of the line.
    std::array<DevicePoint, 3> head;
    auto arrow = [&](DevicePoint tip, DevicePoint plus, DevicePoint minus, DevicePoint tailEnd) {
        head = {tip, plus, minus};
        canvas.Polygon(head);
        if (q == -1) {
            canvas.MoveTo(tip);
            canvas.LineTo(tailEnd);
        }
    };
    if (l.kind == DimensionLine::Kind::Horizontal) {
        const long double sq = static_cast<long double>(Sign(l.K - l.r)) * q;
        const long double halfWidth = a * sy * Sixth;
        const long double length = a * sx * sq;
        if (first)
            arrow(firstEnd, TruncPoint(l.K - length, l.J + halfWidth), TruncPoint(l.K - length, l.J - halfWidth),
                  TruncPoint(l.K - 2 * length, l.J));
        if (second)
            arrow(secondEnd, TruncPoint(l.r + length, l.s + halfWidth), TruncPoint(l.r + length, l.s - halfWidth),
                  TruncPoint(l.r + 2 * length, l.s));
    } else {
        const long double sq = static_cast<long double>(Sign(l.J - l.s)) * q;
        const long double halfWidth = a * sx * Sixth;
        const long double length = a * sy * sq;
        if (first)
            arrow(firstEnd, TruncPoint(l.K + halfWidth, l.J - length), TruncPoint(l.K - halfWidth, l.J - length),
                  TruncPoint(l.K, l.J - 2 * length));
        if (second)
            arrow(secondEnd, TruncPoint(l.r + halfWidth, l.s + length), TruncPoint(l.r - halfWidth, l.s + length),
                  TruncPoint(l.r, l.s + 2 * length));
    }
}

// The measurement, or the dimension's own text when it has one. Writers may leave the measured
// value (group 42) out or write -1 for it; a linear distance is never negative, so a dimension
// without a positive measurement shows the distance between its origins, which is what a
// horizontal or vertical dimension measures. The text is always level:
// a horizontal dimension centres it on its line between the extension lines, a vertical one
// ends it at its line, halfway between the origins; other placements use the text's middle
// point.
void DrawDimensionText(DrawContext &ctx, Canvas &canvas, const Dimens &dim, const Dimstyle &style,
                       const DimensionLine &line, DevicePoint d1, Rgb colour)
{
    const ViewTransform &view = ctx.view;
    const double measured = dim.measurement > 0 ? dim.measurement : line.length;
    const std::string text = dim.textOverride.empty()
                                 ? FormatMeasurement(measured, style.rounding, style.decimals, ctx.db.decimalSeparator)
                                 : StripFormatCodes(dim.textOverride);

    DevicePoint anchor = view.ToDevice(dim.textMidX, dim.textMidY);
    uint32_t align = TextAlignBottom | TextAlignCenter;
    if (dim.dimType == 0 && std::trunc(dim.dimRotation) == 0) {
        anchor = {DeviceRound(((dim.defPoint2X + dim.defPoint3X) / 2 - view.viewLeft) * view.viewScaleX +
                              view.deviceOffsetX),
                  d1.y};
    } else if (dim.dimType == 0 && std::trunc(dim.dimRotation - 90) == 0) {
        anchor = {d1.x, DeviceRound((view.viewTop - (dim.defPoint2Y + dim.defPoint3Y) / 2) * view.viewScaleY +
                                    view.deviceOffsetY)};
        align = TextAlignBaseline | TextAlignRight;
    }

    // 1.3 times the text height: the capitals of a DXF text are about 0.77 of the font's em.
    FontDesc font;
    font.height = -DeviceRound(style.textHeight * view.viewScaleY * 1.3);
    font.face = ctx.options.fontName;
    const FontDesc previous = canvas.CurrentFont();
    canvas.SetBrush({canvas.CurrentBrush().colour, BrushStyle::Hollow});
    canvas.SetFont(font);
    canvas.SetTextAlign(align);
    // The text takes the dimension's colour, like its lines and arrowheads, rather than whatever
    // colour the text drawn before it left behind.
    canvas.SetTextColour(colour);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.TextOut(anchor, text);
    canvas.SetFont(previous);
}

void DrawDimension(DrawContext &ctx, const Dimens &dim)
{
    // A dimension inside a block already reaches the picture through the copies of its
    // anonymous block that were made for the enclosing block; its own coordinates are block
    // coordinates and would put a second picture in the wrong place.
    if (!(dim.blockName == NoBlock))
        return;
    // Dimensions on hidden layers, and dimensions of the other space, are passed over like every
    // other entity.
    Canvas *canvas = SpaceFilter(ctx, dim);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, dim, *canvas))
        return;
    const Rgb colour = DimensionColour(ctx, dim);
    canvas->SetBrush({colour, BrushStyle::Solid});

    const ViewTransform &view = ctx.view;
    const DevicePoint d1 = view.ToDevice(dim.defPointX, dim.defPointY);
    const DevicePoint d2 = view.ToDevice(dim.defPoint2X, dim.defPoint2Y);
    const DevicePoint d3 = view.ToDevice(dim.defPoint3X, dim.defPoint3Y);
    const Dimstyle *found = FindDimStyle(ctx.db.dimStyles, dim.dimStyleName);
    if (!found)
        return;
    const Dimstyle &style = *found;
    const std::optional<DimensionLine> line = RecogniseLine(dim, style, d1, d2, d3);
    if (!line)
        return;
    DrawDimensionLines(*canvas, view, style, *line, d2, d3);
    DrawDimensionText(ctx, *canvas, dim, style, *line, d1, colour);
}

void DrawLeader(DrawContext &ctx, const Leader &leader)
{
    const std::vector<MyPoint> &vertices = leader.vertices;
    // A leader inside a block that no insert places is never drawn.
    if (vertices.empty() || (!(leader.blockName == NoBlock) && ctx.db.inserts.InsertsOf(leader.blockName).empty()))
        return;
    Canvas *canvas = SpaceFilter(ctx, leader);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, leader, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const ViewTransform &view = ctx.view;
    if (leader.blockName == NoBlock) {
        // Positions relative to the view window pass through single precision, as the polyline
        // drawers place their vertices.
        const float startU = static_cast<float>((vertices[0].x - view.viewLeft) * view.viewScaleX + view.deviceOffsetX);
        const float startV = static_cast<float>((view.viewTop - vertices[0].y) * view.viewScaleY + view.deviceOffsetY);
        StartCurveAt(*canvas, {DeviceRound(startU), DeviceRound(startV)});
        for (size_t i = 1; i < vertices.size(); ++i) {
            const float u = static_cast<float>(vertices[i].x - view.viewLeft);
            const float v = static_cast<float>(view.viewTop - vertices[i].y);
            canvas->LineTo({DeviceRound(u * view.viewScaleX + view.deviceOffsetX),
                            DeviceRound(v * view.viewScaleY + view.deviceOffsetY)});
        }
        return;
    }
    DrawBlockInstances(ctx, leader, *canvas, [&](const InsertPlacement &placement) {
        StartCurveAt(*canvas, InsertedDevicePoint(view, placement, vertices[0].x, vertices[0].y, ctx.turns));
        for (size_t i = 1; i < vertices.size(); ++i)
            canvas->LineTo(InsertedDevicePoint(view, placement, vertices[i].x, vertices[i].y, ctx.turns));
    });
}

} // namespace

std::string FormatMeasurement(double measurement, float rounding, int decimals, char separator)
{
    double value = measurement;
    if (rounding > 0)
        value = std::round(value / static_cast<double>(rounding)) * static_cast<double>(rounding);
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    decimals = std::clamp(decimals, 0, 18);

    // Fifteen significant digits: d.dddddddddddddde+XX.
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.14e", std::abs(value));
    std::string digits(1, scientific[0]);
    digits.append(scientific + 2, 14);
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);

    // The digits of |value| x 10^decimals rounded to a whole number, halves up: digit i of
    // `digits` weighs 10^(exponent - i).
    const int keep = exponent + 1 + decimals;
    std::string whole;
    if (keep >= 0) {
        whole = digits.substr(0, static_cast<size_t>(std::min(keep, 15)));
        whole.append(static_cast<size_t>(std::max(keep - 15, 0)), '0');
        if (keep < 15 && digits[static_cast<size_t>(keep)] >= '5') {
            int i = static_cast<int>(whole.size()) - 1;
            for (; i >= 0 && whole[static_cast<size_t>(i)] == '9'; --i)
                whole[static_cast<size_t>(i)] = '0';
            if (i >= 0)
                ++whole[static_cast<size_t>(i)];
            else
                whole.insert(whole.begin(), '1');
        }
    }
    if (whole.size() <= static_cast<size_t>(decimals))
        whole.insert(0, static_cast<size_t>(decimals) + 1 - whole.size(), '0');

    const size_t point = whole.size() - static_cast<size_t>(decimals);
    size_t firstDigit = 0;
    while (firstDigit + 1 < point && whole[firstDigit] == '0')
        ++firstDigit;
    const bool zero = whole.find_first_not_of('0') == std::string::npos;
    std::string text = value < 0 && !zero ? "-" : "";
    text.append(whole, firstDigit, point - firstDigit);
    if (decimals > 0) {
        text += separator;
        text.append(whole, point, std::string::npos);
    }
    return text;
}

void DrawDimensions(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.dimensions, DrawDimension);
}

void DrawLeaders(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.leaders, DrawLeader);
}

} // namespace corvane
