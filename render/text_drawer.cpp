#include "render/text_drawer.h"

#include "dxf/palette.h"
#include "dxf/text_encoding.h"
#include "render/entity_entry.h"
#include "render/pens.h"
#include "dxf/text_layout.h"

#include <cmath>

namespace corvane {

namespace {

constexpr double DegreesPerRadian = 180 / 3.14159265358979323846;

// The colour of a text outside blocks: its true colour, its own colour number, or its layer's for
// "by layer"; black in black-and-white mode and for numbers outside the palette.
Rgb TextColour(DrawContext &ctx, const EntityCommon &text)
{
    if (ctx.options.colorMode == 0)
        return AciPalette(0);
    if (text.trueColour != NoTrueColour)
        return TrueColourRgb(text.trueColour);
    const int colour = text.colour;
    if (colour == ColourByLayer)
    {
        const Layer *found = ctx.db.layers.FindLayer(text.layer);
        return found ? LayerColour(*found) : AciPalette(0);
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

uint32_t AlignFlags(HAlign horizontal, VAlign vertical)
{
    const uint32_t h = horizontal == HAlign::Center ? TextAlignCenter
                       : horizontal == HAlign::Right ? TextAlignRight
                                                     : TextAlignLeft;
    const uint32_t v = vertical == VAlign::Baseline ? TextAlignBaseline
                       : vertical == VAlign::Bottom ? TextAlignBottom
                                                    : TextAlignTop;
    return h | v;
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
    if (!SetEntityPen(ctx, t, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    // The reader has decoded the text already.
    const std::string &text = t.text;
    const std::string &shown = t.text;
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
        SetTextState(*canvas, TextColour(ctx, t), font, anchor.align);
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

void DrawMText(DrawContext &ctx, const Mtext &m)
{
    Canvas *canvas = SpaceFilter(ctx, m);
    if (!canvas)
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, m, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    FontDesc font;
    font.face = ctx.options.fontName;
    if (const TextStyle *style = FindTextStyle(ctx.db.textStyles, m.style);
        style && !style->fontFile.empty() && canvas->IsFontAvailable(style->fontFile))
        font.face = style->fontFile;

    // Lines longer than the width the file gives wrap at spaces, measured in the font they are
    // drawn with; the reader measured its box the same way.
    auto layOut = [&](double scaleX, double scaleY) {
        if (m.refWidth <= 0)
            return LayOutMtext(m, {});
        FontDesc measure = font;
        measure.height = FontHeight(m.height, ctx.view.viewScaleY * scaleY);
        canvas->SetFont(measure);
        const double pixelsPerUnit = ctx.view.viewScaleX * scaleX;
        return LayOutMtext(m, [&](std::string_view line) { return canvas->TextExtent(line).width / pixelsPerUnit; });
    };
    const MtextLayout layout = layOut(1, 1);
    const uint32_t align = AlignFlags(layout.horizontal, layout.vertical);
    const double r = layout.downAngle;
    const float x = layout.startX;
    const float y = layout.startY;

    if (m.blockName == NoBlock) {
        font.escapement = static_cast<int>(std::trunc(m.rotationRad * 10 * DegreesPerRadian));
        font.height = FontHeight(m.height, ctx.view.viewScaleY);
        SetTextState(*canvas, TextColour(ctx, m), font, align);
        const std::vector<std::string> &lines = layout.lines;
        for (size_t i = 0; i < lines.size(); ++i) {
            const double step = static_cast<double>(i) * 1.7 * m.height;
            canvas->TextOut(ctx.view.ToDevice(x + std::cos(r) * step, y + std::sin(r) * step), lines[i]);
        }
        return;
    }
    // Inside blocks the colour stays the text's own; an insert's pen only decides whether the
    // text is drawn at all.
    const Rgb colour = TextColour(ctx, m);
    DrawBlockInstances(ctx, m, *canvas, [&](const InsertPlacement &placement) {
        const double rotation = m.rotationRad + placement.rotation;
        const double lineDirection = rotation - 1.5707963268;
        FontDesc placed = font;
        placed.escapement = static_cast<int>(std::trunc(rotation * 10 * DegreesPerRadian));
        placed.height = FontHeight(m.height, ctx.view.viewScaleY * std::abs(placement.scaleY));
        double baseX = 0, baseY = 0;
        InsertTransform(placement, x, y, baseX, baseY);
        const std::vector<std::string> lines = layOut(std::abs(placement.scaleX), std::abs(placement.scaleY)).lines;
        SetTextState(*canvas, colour, placed, align);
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
    const TextPlacement p = SingleLinePlacement(t);
    return {p.x, p.y, AlignFlags(p.horizontal, p.vertical)};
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
