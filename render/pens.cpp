#include "render/pens.h"

#include "common/text.h"
#include "dxf/palette.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace corvane {

PenStyle LineTypeToPenStyle(std::string_view name)
{
    if (name == "HIDDEN")
        return PenStyle::Dash;
    if (name == "DIVIDE")
        return PenStyle::DashDotDot;
    if (name == "DASHDOT" || ContainsIgnoringCase(name, "CENTER"))
        return PenStyle::DashDot;
    if (name == "DOT")
        return PenStyle::Dot;
    if (name == "DASHED")
        return PenStyle::Dash;
    return PenStyle::Solid;
}

// The pen of a polyline `width` drawing units wide, on top of the user's pen width; an insert
// multiplies the width by the size of its X scale. Widths are not filled bands: a wide polyline
// is a thick outline. A width that rounds to no pixel keeps the user's width instead of one pixel
// less, so that polylines without width look like the lines beside them.
int WidthPen(const DrawContext &ctx, float width, double insertScale)
{
    const int userWidth = ctx.options.lineWeight;
    return std::max(DeviceRound(width * ctx.view.viewScaleX * insertScale) + userWidth - 1, userWidth);
}

int LineWeightToPenWidth(const DrawContext &ctx, int weight)
{
    const float factor = static_cast<float>(ctx.options.lineWeightScaleFactor);
    if (ctx.options.lineWeightZoom) {
        // Weights scale with the drawing: hundredths of a millimetre in drawing units. A drawing
        // without $MEASUREMENT is taken as imperial rather than dividing by zero.
        const double measurement = ctx.db.measurementFactor == 0 ? 1.0 : ctx.db.measurementFactor;
        return static_cast<int>(std::trunc(weight * ctx.view.viewScaleX * factor / (measurement * 2000.0)));
    }
    // Weights are hundredths of a millimetre. The factor 1/2000 rather than the exact 1/2540 draws
    // them a little bolder, the look users know: weight 50 is 2 pixels at 96 dpi.
    const long long dots = static_cast<long long>(weight) * ctx.screenDpi;
    return static_cast<int>(std::trunc(static_cast<double>(dots) * factor * 0.0005));
}

Rgb LayerColour(const Layer &layer)
{
    return layer.trueColour != NoTrueColour ? TrueColourRgb(layer.trueColour) : AciPalette(layer.colour);
}

bool SetEntityPen(DrawContext &ctx, const EntityCommon &record, Canvas &canvas)
{
    return SetEntityPen(ctx, record.colour, record.layer, record.lineType, canvas, record.trueColour);
}

bool SetEntityPen(DrawContext &ctx, int colour, std::string_view layer, std::string_view lineType, Canvas &canvas,
                  int32_t trueColour)
{
    const LayerList &layers = ctx.db.layers;
    Pen pen;

    // A negative colour number is not valid on an entity (only layers use the sign); such an
    // entity follows its layer rather than reading outside the palette.
    if (colour < 0)
        colour = ColourByLayer;
    if (colour > 256) {
        pen.colour = Rgb{};
        colour = ColourByBlock;
    } else {
        pen.colour = AciPalette(colour);
    }

    const Layer *found = layers.Lookup(layer);
    const bool known = found && found->name == layer;
    if (colour == ColourByBlock || colour == ColourByLayer) {
        if (!known)
            pen.colour = Rgb{};
        else if (found->IsOff())
            pen.colour.reset();
        else
            pen.colour = LayerColour(*found);
    }
    // The entity's own true colour wins; a layer switched off still hides the entity.
    if (trueColour != NoTrueColour && pen.colour)
        pen.colour = TrueColourRgb(trueColour);

    // Unknown layers fall back to the last layer entry, the default layer after every load.
    if (lineType == "BYLAYER")
        pen.style = found ? LineTypeToPenStyle(found->lineType) : PenStyle::Solid;
    else
        pen.style = LineTypeToPenStyle(lineType);

    if (ctx.options.colorMode == 0 && pen.colour) {
        pen.colour = Rgb{};
        canvas.SetBrush({Rgb{}, canvas.CurrentBrush().style});
    }

    if (ctx.options.lineWeightSelect == 1 || !found || found->lineWeight < 0)
        pen.width = ctx.options.lineWeight;
    else
        pen.width = LineWeightToPenWidth(ctx, found->lineWeight);

    canvas.SetPen(pen);
    return pen.colour.has_value();
}

} // namespace corvane
