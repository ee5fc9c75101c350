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

// The width a font must be given (GDI's average character width) for `text` to come out
// `pixels` wide: the canvas measures the text at a trial width, widths scale in proportion.
int StretchedFontWidth(Canvas &canvas, FontDesc font, std::string_view text, double pixels)
{
    constexpr int TrialWidth = 100;
    font.width = TrialWidth;
    canvas.SetFont(font);
    const int measured = canvas.TextExtent(text).width;
    if (measured <= 0 || !(pixels > 0))
        return 0;
    return std::max(1, DeviceRound(TrialWidth * pixels / measured));
}

// A single-line text as drawn: where its letters run and which way is up, in drawing units,
// from its rotation or, for aligned and fit text, from its two points; the generation flags
// reverse either.
struct SingleLineFrame {
    double alongX = 1, alongY = 0; // unit vectors
    double upX = 0, upY = 1;
    double baseDegrees = 0;        // the escapement before the flags, degrees
    bool fitted = false;           // aligned (3) or fit (5) between two distinct points
    double length = 0;             // between those points
};

SingleLineFrame FrameOf(const Text1 &t)
{
    SingleLineFrame frame;
    const double dx = t.alignX - t.insertX, dy = t.alignY - t.insertY;
    frame.fitted = (t.hJustify == 3 || t.hJustify == 5) && (dx != 0 || dy != 0);
    if (frame.fitted) {
        frame.length = std::hypot(dx, dy);
        frame.baseDegrees = std::atan2(dy, dx) * DegreesPerRadian;
    } else {
        // The rotation is rounded to whole degrees.
        frame.baseDegrees = DeviceRound(t.rotationDeg);
    }
    const double r = frame.baseDegrees / DegreesPerRadian;
    frame.alongX = std::cos(r);
    frame.alongY = std::sin(r);
    frame.upX = -frame.alongY;
    frame.upY = frame.alongX;
    if (t.generationFlags & TextBackward) {
        frame.alongX = -frame.alongX;
        frame.alongY = -frame.alongY;
    }
    if (t.generationFlags & TextUpsideDown) {
        frame.upX = -frame.upX;
        frame.upY = -frame.upY;
    }
    return frame;
}

// A turn in tenths of a degree as an int, rounded to the nearest or cut toward zero. A turn beyond
// any int (a rotation of 1e9 degrees) is first taken modulo whole turns, which fmod does exactly:
// the text is drawn as the whole turns leave it.
int TenthsOfDegree(double tenths, bool nearest)
{
    if (!(std::abs(tenths) < 1e9))
        tenths = std::isfinite(tenths) ? std::fmod(tenths, 3600.0) : 0.0;
    return static_cast<int>(nearest ? std::round(tenths) : std::trunc(tenths));
}

// The turn (tenths of a degree, 0 to 3599) and reflection that draw a text whose letters run
// along `along` with their tops towards `up`, device Y pointing down as drawing Y points up.
void OrientFont(FontDesc &font, double alongX, double alongY, double upX, double upY)
{
    font.mirrored = alongX * upY - alongY * upX < 0;
    // A mirrored text runs against its escapement's direction.
    const double degrees = std::atan2(font.mirrored ? -alongY : alongY, font.mirrored ? -alongX : alongX) * DegreesPerRadian;
    int tenths = static_cast<int>(std::lround(degrees * 10)) % 3600;
    font.escapement = tenths < 0 ? tenths + 3600 : tenths;
}

// The reach of a text's ink as the reader measured it, doubled and two text heights added for
// faces wider than the ones it was measured in; not known for a text never measured.
BandSpan InkSpan(float low, float high, double height)
{
    const double slack = (static_cast<double>(high) - low) + 2 * std::abs(height);
    return {low - slack, high + slack};
}

void DrawText(DrawContext &ctx, const Text1 &t)
{
    Canvas *canvas = SpaceFilter(ctx, t);
    if (!canvas || PassedOverByBand(ctx, *canvas, t, [&] { return InkSpan(t.inkLow, t.inkHigh, t.height); }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, t, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    // The reader has decoded the text already.
    const std::string &shown = t.text;
    const SingleLineFrame frame = FrameOf(t);
    // Aligned and fit texts are centred between their points and fill the distance: aligned
    // text scales its height with its width, fit text stretches its width.
    TextAnchor anchor = SingleLineAnchor(t);
    if (frame.fitted)
        anchor = {static_cast<float>((t.insertX + t.alignX) / 2), static_cast<float>((t.insertY + t.alignY) / 2),
                  TextAlignCenter | TextAlignBaseline};
    const bool flagged = (t.generationFlags & (TextBackward | TextUpsideDown)) != 0;
    const float widthFactor = std::abs(t.widthFactor);

    auto draw = [&](const InsertPlacement &placement, Rgb colour) {
        FontDesc font;
        font.face = ctx.options.fontName;
        const bool plain = placement.scaleX > 0 && placement.scaleY > 0 && !flagged;
        // The frame's vectors through the insert: scaled, then turned.
        auto place = [&](double x, double y, double &outX, double &outY) {
            InsertPlacement turn = placement;
            turn.insertX = turn.insertY = 0;
            InsertTransform(turn, x, y, outX, outY, ctx.turns);
        };
        double alongX = 0, alongY = 0, upX = 0, upY = 0;
        place(frame.alongX, frame.alongY, alongX, alongY);
        place(frame.upX, frame.upY, upX, upY);
        if (plain) {
            const double degrees = frame.baseDegrees + placement.rotation * DegreesPerRadian;
            font.escapement = frame.fitted ? TenthsOfDegree(degrees * 10, true)
                                           : TenthsOfDegree(frame.baseDegrees * 10 +
                                                                placement.rotation * 10 * DegreesPerRadian,
                                                            false);
        } else {
            OrientFont(font, alongX, alongY, upX, upY);
        }
        const double upScale = std::hypot(upX, upY);
        const double alongScale = std::hypot(alongX, alongY);
        double height = t.height * upScale;
        font.height = FontHeight(height, ctx.view.viewScaleY);
        if (frame.fitted && !shown.empty()) {
            const double pixels = frame.length * alongScale * ctx.view.viewScaleX;
            canvas->SetFont(font);
            const int measured = canvas->TextExtent(shown).width;
            if (t.hJustify == 3 && measured > 0) {
                height *= pixels / measured;
                font.height = FontHeight(height, ctx.view.viewScaleY);
            } else if (t.hJustify == 5) {
                font.width = StretchedFontWidth(*canvas, font, shown, pixels);
            }
        } else if (!shown.empty() && widthFactor > 0 &&
                   std::abs(widthFactor * alongScale / (upScale > 0 ? upScale : 1) - 1) > 0.01) {
            // A width factor other than 1, or an insert that scales the text's width apart from
            // its height, stretches the letters.
            canvas->SetFont(font);
            const double pixels = canvas->TextExtent(shown).width * widthFactor * alongScale / upScale;
            font.width = StretchedFontWidth(*canvas, font, shown, pixels);
        }
        double x = 0, y = 0;
        InsertTransform(placement, anchor.x, anchor.y, x, y, ctx.turns);
        SetTextState(*canvas, colour, font, anchor.align);
        canvas->TextOut(ctx.view.ToDevice(x, y), shown);
    };

    if (t.blockName == NoBlock) {
        draw(InsertPlacement{}, TextColour(ctx, t));
        return;
    }
    DrawBlockInstances(ctx, t, *canvas, [&](const InsertPlacement &placement) {
        draw(placement, canvas->CurrentPen().colour.value_or(Rgb{}));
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
        InsertTransform(placement, x, y, x, y, ctx.turns);
        return view.ToDevice(x, y);
    };
    const bool mirrored = (placement.scaleX < 0) != (placement.scaleY < 0);
    // The text's direction on the page, and its heights, after the placement.
    double dirX = std::cos(layout.angle) * placement.scaleX;
    double dirY = std::sin(layout.angle) * placement.scaleY;
    const double along = std::atan2(dirY, dirX) + placement.rotation;
    const double turn = mirrored ? along + 3.14159265358979323846 : along;
    int escapement = TenthsOfDegree(turn * 10 * DegreesPerRadian, false) % 3600;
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

CanvasTextMetrics &MetricsFor(DrawContext &ctx, Canvas &canvas)
{
    for (const std::shared_ptr<CanvasTextMetrics> &metrics : ctx.textMetrics)
        if (&metrics->MeasuringCanvas() == &canvas)
            return *metrics;
    return *ctx.textMetrics.emplace_back(std::make_shared<CanvasTextMetrics>(canvas, ctx.options.fontName));
}

void DrawMText(DrawContext &ctx, const Mtext &m)
{
    Canvas *canvas = SpaceFilter(ctx, m);
    if (!canvas || PassedOverByBand(ctx, *canvas, m, [&] { return InkSpan(m.inkLow, m.inkHigh, m.height); }))
        return;
    DrawerStateRestore restore(*canvas);
    if (!SetEntityPen(ctx, m, *canvas))
        return;
    canvas->SetBrush({canvas->CurrentBrush().colour, BrushStyle::Hollow});

    // Laid out once in drawing units, measured in the fonts the runs are drawn with, as the
    // reader measured the box.
    CanvasTextMetrics &metrics = MetricsFor(ctx, *canvas);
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
