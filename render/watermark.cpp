/*
 * Builds the watermark's font from its options and stamps its text onto the canvas at one of nine
 * places on a three-by-three grid of the picture. The text is measured before the font is turned;
 * the four corners of that box are then turned by the angle about the reference point, and the
 * point is moved so that the turned box touches the edges the placement names. The centre
 * placement skips the fitting and puts the baseline's middle at the picture's middle. The guard
 * restores the canvas state on return.
 */
#include "render/watermark.h"

#include "dxf/text_codes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {

FontDesc WatermarkFont(const WatermarkOptions &watermark)
{
    // A style is on only when its character in the string is '1'; a shorter string leaves the rest
    // off, so "10" gives bold and nothing else.
    auto styled = [&](size_t flag) { return watermark.fontStyle.size() > flag && watermark.fontStyle[flag] == '1'; };
    FontDesc font;
    font.face = watermark.fontName;
    // A negative height asks for the characters' own height rather than the cell's, in the GDI
    // manner.
    font.height = -watermark.fontSize;
    font.weight = styled(0) ? 700 : 400;
    font.italic = styled(1);
    font.underline = styled(2);
    font.strikeOut = styled(3);
    return font;
}

void DrawWatermark(Canvas &canvas, const WatermarkOptions &watermark, const ViewTransform &view)
{
    CanvasStateGuard guard(canvas);
    FontDesc font = WatermarkFont(watermark);
    // The box is measured on the text as typed, special-character codes included.
    canvas.SetFont(font);
    const DeviceSize extent = canvas.TextExtent(watermark.text);
    const double w = extent.width;
    const double h = extent.height;
    // Set only after measuring, so that the extent is of the unturned text; the escapement is in
    // tenths of a degree, 30 degrees giving 300.
    font.escapement = DeviceRound(watermark.angle) * 10;

    const int width = view.PixelWidth();
    const int height = view.PixelHeight();
    // Out-of-range placements clamp to a corner; placement 5, for example, gives column 2 and row
    // 1, right and middle.
    const int placement = std::clamp(watermark.placement, 0, 8);
    const int column = placement % 3; // left, centre, right
    const int row = placement / 3;    // top, middle, bottom

    static constexpr uint32_t Horizontal[] = {TextAlignLeft, TextAlignCenter, TextAlignRight};
    static constexpr uint32_t Vertical[] = {TextAlignTop, TextAlignBaseline, TextAlignBottom};
    uint32_t align = Horizontal[column] | Vertical[row];
    double px = width / 2.0;
    double py = height / 2.0;
    if (placement != 4) {
        // The text's box about its reference point, turned as the text will appear (device Y
        // grows downwards, so counter-clockwise is a turn by minus the angle).
        const double left = column == 0 ? 0 : column == 1 ? -w / 2 : -w;
        const double top = row == 0 ? 0 : row == 1 ? -h / 2 : -h;
        const double angle = watermark.angle * 3.14159265358979323846 / 180;
        std::array<int, 4> xs{}, ys{};
        const double corners[4][2] = {{left, top}, {left + w, top}, {left, top + h}, {left + w, top + h}};
        for (int i = 0; i < 4; ++i) {
            const double cx = corners[i][0];
            const double cy = corners[i][1];
            xs[i] = DeviceRound(cx * std::cos(angle) + cy * std::sin(angle));
            ys[i] = DeviceRound(-cx * std::sin(angle) + cy * std::cos(angle));
        }
        const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
        const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
        // Each edge is met by the turned box's extreme: column 2 with a box reaching from -120 to
        // 0 in x puts px at width, so the text ends at the right edge.
        px = column == 0 ? -*minX : column == 1 ? width / 2 - (*minX + *maxX) / 2 : width - *maxX;
        py = row == 0 ? -*minY : row == 1 ? height / 2 - (*minY + *maxY) / 2 : height - *maxY;
    } else {
        // The centre placement anchors the baseline's middle, not the turned box's middle.
        align = TextAlignBaseline | TextAlignCenter;
    }

    canvas.SetTextColour(watermark.colour);
    canvas.SetBackgroundMode(BackgroundMode::Transparent);
    canvas.SetFont(font);
    canvas.SetTextAlign(align);
    // The decoded text is drawn at the place worked out from the raw text's size.
    canvas.TextOut({DeviceRound(px + view.deviceOffsetX), DeviceRound(py + view.deviceOffsetY)},
                   DecodeSpecialChars(watermark.text));
}

} // namespace corvane
