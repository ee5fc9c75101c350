#include "render/text_drawer.h"

#include "dxf/palette.h"
#include "dxf/text_encoding.h"
#include "render/entity_entry.h"
#include "render/pens.h"
#include "render/text_codes.h"

#include <cmath>

namespace corvane {

namespace {

constexpr double DegreesPerRadian = 180 / 3.14159265358979323846;

// The colour of a text outside blocks: its own colour number, or its layer's for "by layer";
// black in black-and-white mode and for numbers outside the palette.
Rgb TextColour(DrawContext &ctx, int colour, std::string_view layer)
{
    if (ctx.options.colorMode == 0)
        return AciPalette(0);
    if (colour == ColourByLayer)
    {
        const Layer *found = ctx.db.layers.FindLayer(layer);
        return found ? AciPalette(found->colour) : AciPalette(0);
    }
    if (colour < 0 || colour > 256)
        return AciPalette(0);
    return AciPalette(colour);
}

// A text height in drawing units as a font's character height in pixels: 1.3 times the scaled
// height (the cap height of a DXF text is about 0.77 of the font's em), never 0.
int FontHeight(double height, double scale)
{
    const int pixels = DeviceRound(height * scale * 1.3);
    return pixels == 0 ? 1 : -pixels;
}

uint32_t HorizontalFlag(int hJustify)
{
    switch (hJustify) {
    case 1:
    case 4: return TextAlignCenter;
    case 2: return TextAlignRight;
    default: return TextAlignLeft;
    }
}

void SetTextState(Canvas &canvas, Rgb colour, const FontDesc &font, uint32_t align)
{
    canvas.SetTextColour(colour);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.SetFont(font);
    canvas.SetTextAlign(align);
}

void DrawText(DrawContext &ctx, const Text1 &t)
{
    Canvas *canvas = SpaceFilter(ctx, t);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, t.colour, t.layer, t.lineType, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const std::string text = StripFormatCodes(t.text);
    const std::string shown = DecodeSpecialChars(text);
    const TextAnchor anchor = SingleLineAnchor(t);
    FontDesc font;
    font.face = ctx.options.fontName;
    // The rotation is rounded to whole degrees; the anchor stays where it is.
    font.escapement = DeviceRound(t.rotationDeg) * 10;
    if (t.hJustify == 5 && !text.empty()) {
        // Fit text: characters as wide as the two alignment points allow.
        const double distance = std::hypot(t.alignX - t.insertX, t.alignY - t.insertY) * ctx.view.viewScaleX;
        font.width = DeviceRound(distance / (static_cast<double>(CharacterCount(text)) + 2.2));
    }

    if (t.blockName == NoBlock) {
        font.height = FontHeight(t.height, ctx.view.viewScaleY);
        SetTextState(*canvas, TextColour(ctx, t.colour, t.layer), font, anchor.align);
        canvas->TextOut(ctx.view.ToDevice(anchor.x, anchor.y), shown);
        return;
    }
    DrawBlockInstances(ctx, t, *canvas, [&](const InsertPlacement &placement) {
        FontDesc placed = font;
        placed.escapement = static_cast<int>(
            std::trunc(DeviceRound(t.rotationDeg) * 10 + placement.rotation * 10 * DegreesPerRadian));
        placed.height = FontHeight(t.height, ctx.view.viewScaleY * std::abs(placement.scaleY));
        double x = 0, y = 0;
        InsertTransform(placement, anchor.x, anchor.y, x, y);
        SetTextState(*canvas, canvas->CurrentPen().colour.value_or(Rgb{}), placed, anchor.align);
        canvas->TextOut(ctx.view.ToDevice(x, y), shown);
    });
}

// The lines of an MTEXT after its stacked fractions are unstacked: cut at each "\P", a
// remainder after the last break kept only when it holds something.
struct MtextLayout {
    std::vector<std::string> lines;
    size_t breaks = 0;
};

// Breaks a line at spaces so that no piece is wider than `limit` pixels with the canvas's
// current font; a single word wider than that stays whole.
void WrapLine(Canvas &canvas, const std::string &line, double limit, std::vector<std::string> &out)
{
    if (limit <= 0 || canvas.TextExtent(line).width <= limit) {
        out.push_back(line);
        return;
    }
    std::string current;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string word = line.substr(start, end - start);
        const std::string candidate = current.empty() ? word : current + ' ' + word;
        if (!current.empty() && canvas.TextExtent(candidate).width > limit) {
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        start = end + 1;
    }
    out.push_back(current);
}

MtextLayout LayOutMtext(const std::string &text)
{
    const std::string unstacked = UnstackFractions(text);
    const std::string_view all = unstacked;
    MtextLayout layout;
    size_t start = 0;
    for (size_t end = all.find("\\P"); end != std::string::npos; end = all.find("\\P", start)) {
        layout.lines.push_back(DecodeSpecialChars(StripFormatCodes(all.substr(start, end - start))));
        ++layout.breaks;
        start = end + 2;
    }
    if (start < all.size())
        layout.lines.push_back(DecodeSpecialChars(StripFormatCodes(all.substr(start))));
    return layout;
}

uint32_t AttachmentFlags(int attachment)
{
    static constexpr uint32_t Flags[] = {
        TextAlignTop | TextAlignLeft,          TextAlignTop | TextAlignCenter,          TextAlignTop | TextAlignRight,
        TextAlignBaseline | TextAlignLeft,     TextAlignBaseline | TextAlignCenter,     TextAlignBaseline | TextAlignRight,
        TextAlignBottom | TextAlignLeft,       TextAlignBottom | TextAlignCenter,       TextAlignBottom | TextAlignRight,
    };
    return attachment >= 1 && attachment <= 9 ? Flags[attachment - 1] : 0;
}

void DrawMText(DrawContext &ctx, const Mtext &m)
{
    Canvas *canvas = SpaceFilter(ctx, m);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, m.colour, m.layer, m.lineType, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    const MtextLayout layout = LayOutMtext(m.text);

    // Lines follow one another a quarter turn clockwise from the text's direction.
    const double r = m.rotationRad - 1.5707963268;
    float x = static_cast<float>(m.insertX);
    float y = static_cast<float>(m.insertY);
    if (m.attachment >= 4 && m.attachment <= 6) {
        x = static_cast<float>(x + std::cos(r) * 0.4 * m.height);
        y = static_cast<float>(y + std::sin(r) * 0.4 * m.height);
    } else if (m.attachment >= 7 && m.attachment <= 9) {
        const double k = static_cast<double>(layout.breaks);
        x = static_cast<float>(x - std::cos(r) * k * 1.6 * m.height);
        y = static_cast<float>(y - std::sin(r) * k * 1.6 * m.height);
    }

    FontDesc font;
    font.face = ctx.options.fontName;
    if (const TextStyle *style = FindTextStyle(ctx.db.textStyles, m.style);
        style && !style->fontFile.empty() && canvas->IsFontAvailable(style->fontFile))
        font.face = style->fontFile;
    const uint32_t align = AttachmentFlags(m.attachment);

    // Lines longer than the width the file gives wrap at spaces, measured in the font they are
    // drawn with.
    auto wrapped = [&](double scaleX) {
        std::vector<std::string> out;
        for (const std::string &line : layout.lines)
            WrapLine(*canvas, line, m.wrapWidth * ctx.view.viewScaleX * scaleX, out);
        return out;
    };
    const size_t extraLines = [&] {
        if (m.wrapWidth <= 0)
            return size_t{0};
        canvas->SetFont([&] {
            FontDesc measure = font;
            measure.height = FontHeight(m.height, ctx.view.viewScaleY);
            return measure;
        }());
        return wrapped(1).size() - layout.lines.size();
    }();
    if (m.attachment >= 7 && m.attachment <= 9 && extraLines > 0) {
        x = static_cast<float>(x - std::cos(r) * static_cast<double>(extraLines) * 1.7 * m.height);
        y = static_cast<float>(y - std::sin(r) * static_cast<double>(extraLines) * 1.7 * m.height);
    }

    if (m.blockName == NoBlock) {
        font.escapement = static_cast<int>(std::trunc(m.rotationRad * 10 * DegreesPerRadian));
        font.height = FontHeight(m.height, ctx.view.viewScaleY);
        SetTextState(*canvas, TextColour(ctx, m.colour, m.layer), font, align);
        const std::vector<std::string> lines = wrapped(1);
        for (size_t i = 0; i < lines.size(); ++i) {
            const double step = static_cast<double>(i) * 1.7 * m.height;
            canvas->TextOut(ctx.view.ToDevice(x + std::cos(r) * step, y + std::sin(r) * step), lines[i]);
        }
        return;
    }
    // Inside blocks the colour stays the text's own; an insert's pen only decides whether the
    // text is drawn at all.
    const Rgb colour = TextColour(ctx, m.colour, m.layer);
    DrawBlockInstances(ctx, m, *canvas, [&](const InsertPlacement &placement) {
        const double rotation = m.rotationRad + placement.rotation;
        const double lineDirection = rotation - 1.5707963268;
        FontDesc placed = font;
        placed.escapement = static_cast<int>(std::trunc(rotation * 10 * DegreesPerRadian));
        placed.height = FontHeight(m.height, ctx.view.viewScaleY * std::abs(placement.scaleY));
        double baseX = 0, baseY = 0;
        InsertTransform(placement, x, y, baseX, baseY);
        SetTextState(*canvas, colour, placed, align);
        const std::vector<std::string> lines = wrapped(std::abs(placement.scaleX));
        for (size_t i = 0; i < lines.size(); ++i) {
            const double step = static_cast<double>(i) * 1.7 * m.height;
            canvas->TextOut(ctx.view.ToDevice(baseX + std::cos(lineDirection) * step * placement.scaleX,
                                              baseY + std::sin(lineDirection) * step * placement.scaleY),
                            lines[i]);
        }
    });
}

} // namespace

TextAnchor SingleLineAnchor(const Text1 &t)
{
    const int h = t.hJustify;
    const int v = t.vJustify;
    TextAnchor anchor{static_cast<float>(t.alignX), static_cast<float>(t.alignY), TextAlignBaseline};
    if (h == 5) {
        // Fit text runs from the first point, on its baseline, whatever the vertical choice.
        anchor.x = static_cast<float>(t.insertX);
        anchor.y = static_cast<float>(t.insertY);
        return anchor;
    }
    const bool inTable = (h == 0 || h == 1 || h == 2 || h == 4) && v >= 0 && v <= 3;
    if (inTable) {
        const uint32_t vertical = v == 0 ? TextAlignBaseline : v == 1 ? TextAlignBottom : TextAlignTop;
        anchor.align = vertical | HorizontalFlag(h);
        // Left-justified text keeps the first point's X; baseline text its Y.
        if (h == 0)
            anchor.x = static_cast<float>(t.insertX);
        if (v == 0)
            anchor.y = static_cast<float>(t.insertY);
    }
    if (v == 2) {
        // Middle: lifted by half the font's height, so the top-aligned text straddles the point.
        const double up = (t.rotationDeg + 90) * 3.14159265358979323846 / 180;
        anchor.x = static_cast<float>(anchor.x + std::cos(up) * 0.65 * t.height);
        anchor.y = static_cast<float>(t.alignY + std::sin(up) * 0.65 * t.height);
    }
    return anchor;
}

void DrawTexts(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.texts, DrawText);
}

void DrawMtexts(DrawContext &ctx)
{
    DrawEachRecord(ctx, ctx.db.mtexts, DrawMText);
}

} // namespace corvane
