#include "render/text_drawer.h"

#include "dxf/palette.h"
#include "dxf/text_encoding.h"
#include "render/canvas_text_metrics.h"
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

void SetFontIfChanged(Canvas &canvas, const FontDesc &font)
{
    if (!(canvas.CurrentFont() == font))
        canvas.SetFont(font);
}

// The colour of a run: the text's own unless an inline code changed it; "by layer" is the
// text's layer's colour, "by block" the text's own.
Rgb RunColour(DrawContext &ctx, const Mtext &m, const MtextColour &colour, Rgb own)
{
    if (ctx.options.colorMode == 0)
        return AciPalette(0);
    switch (colour.kind) {
    case MtextColour::Kind::Entity:
        return own;
    case MtextColour::Kind::True:
        return TrueColourRgb(colour.value);
    case MtextColour::Kind::Number:
        if (colour.value == ColourByLayer) {
            const Layer *found = ctx.db.layers.FindLayer(m.layer);
            return found ? LayerColour(*found) : AciPalette(0);
        }
        if (colour.value == ColourByBlock || colour.value < 0 || colour.value > 256)
            return own;
        return AciPalette(colour.value);
    }
    return own;
}

// The colour that fills an MTEXT's background mask: the drawing's background when the text asks
// for it (or gives no colour, or the picture is black and white), else its own fill colour.
Rgb MaskColour(DrawContext &ctx, const Mtext &m)
{
    if ((m.backgroundFlags & MtextBackgroundWindow) || ctx.options.colorMode == 0)
        return ctx.options.background;
    if (m.backgroundTrueColour != NoTrueColour)
        return TrueColourRgb(m.backgroundTrueColour);
    if (m.backgroundColour >= 1 && m.backgroundColour <= 255)
        return AciPalette(m.backgroundColour);
    return ctx.options.background;
}

// Draws one laid-out MTEXT placed by `placement` (the identity outside blocks): the background
// mask, then every run at its baseline, turned with the text and mirrored when the placement
// mirrors it.
void DrawMtextLayout(DrawContext &ctx, Canvas &canvas, const Mtext &m, const MtextLayout &layout,
                     const FontDesc &base, Rgb own, const InsertPlacement &placement)
{
    const ViewTransform &view = ctx.view;
    struct PenRestore {
        Canvas &canvas;
        Pen pen;
        ~PenRestore()
        {
            if (!(canvas.CurrentPen() == pen))
                canvas.SetPen(pen);
        }
    } penRestore{canvas, canvas.CurrentPen()};
    auto device = [&](double fx, double fy) {
        double x = 0, y = 0;
        layout.ToDrawing(fx, fy, x, y);
        InsertTransform(placement, x, y, x, y);
        return view.ToDevice(x, y);
    };
    const bool mirrored = (placement.scaleX < 0) != (placement.scaleY < 0);
    // The text's direction on the page, and its heights, after the placement.
    double dirX = std::cos(layout.angle) * placement.scaleX;
    double dirY = std::sin(layout.angle) * placement.scaleY;
    const double along = std::atan2(dirY, dirX) + placement.rotation;
    const double turn = mirrored ? along + 3.14159265358979323846 : along;
    int escapement = static_cast<int>(std::trunc(turn * 10 * DegreesPerRadian)) % 3600;
    if (escapement < 0)
        escapement += 3600;
    const double scaleY = std::abs(placement.scaleY);

    if (m.backgroundFlags & (MtextBackgroundColour | MtextBackgroundWindow)) {
        const Rgb fill = MaskColour(ctx, m);
        const double margin = std::abs(m.height) * (m.backgroundScale - 1);
        for (const MtextColumnBox &column : layout.columns) {
            const double left = column.x - margin, right = column.x + column.width + margin;
            const double top = -margin, bottom = column.height + margin;
            const DevicePoint corners[] = {device(left, top), device(right, top), device(right, bottom),
                                           device(left, bottom)};
            Pen pen = canvas.CurrentPen();
            pen.colour = (m.backgroundFlags & MtextBackgroundFrame) ? std::optional<Rgb>(own) : fill;
            canvas.SetPen(pen);
            canvas.SetBrush({fill, BrushStyle::Solid});
            canvas.Polygon(corners);
        }
        canvas.SetBrush({canvas.CurrentBrush().colour, BrushStyle::Hollow});
    }

    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.SetTextAlign(TextAlignLeft | TextAlignBaseline);
    for (const MtextRun &run : layout.runs) {
        const Rgb colour = RunColour(ctx, m, run.format.colour, own);
        if (run.kind == MtextRun::Kind::Rule) {
            Pen pen = canvas.CurrentPen();
            pen.colour = colour;
            pen.style = PenStyle::Solid;
            canvas.SetPen(pen);
            canvas.MoveTo(device(run.x, run.y));
            canvas.LineTo(device(run.x2, run.y2));
            continue;
        }
        FontDesc font = CanvasTextMetrics::RunFont(canvas, base, run.format);
        font.height = FontHeight(run.format.height, view.viewScaleY * scaleY);
        font.escapement = escapement;
        font.mirrored = mirrored;
        SetFontIfChanged(canvas, font);
        if (!(canvas.CurrentTextColour() == colour))
            canvas.SetTextColour(colour);
        canvas.TextOut(device(run.x, run.y), run.text);
    }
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

    // Laid out once in drawing units, measured in the fonts the runs are drawn with, as the
    // reader measured the box.
    CanvasTextMetrics metrics(*canvas, ctx.options.fontName);
    const TextStyle *style = FindTextStyle(ctx.db.textStyles, m.style);
    const std::string styleFace = style ? style->fontFile : std::string();
    FontDesc base;
    base.face = metrics.StyleFace(styleFace);
    const MtextLayout layout = LayOutMtext(m, [&](std::string_view text, const MtextFormat &format) {
        return metrics.Advance(text, styleFace, format);
    });

    if (m.blockName == NoBlock) {
        DrawMtextLayout(ctx, *canvas, m, layout, base, TextColour(ctx, m), InsertPlacement{});
        return;
    }
    // Inside blocks the text takes the pen of each insert, as single-line texts do: a text on
    // layer "0" or "by block" shows the insert's colour.
    DrawBlockInstances(ctx, m, *canvas, [&](const InsertPlacement &placement) {
        DrawMtextLayout(ctx, *canvas, m, layout, base, canvas->CurrentPen().colour.value_or(Rgb{}), placement);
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
