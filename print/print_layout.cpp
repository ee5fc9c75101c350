/*
 * Turns the print settings into a layout in inches and places a drawing or a raster picture on the
 * page in device pixels. PrintLayoutFromSettings converts the margins and the specified size to
 * inches and splits the page position into a row and a column. PlaceDrawing and PlacePicture
 * choose a printed size by the size mode and scales that map the picture into it, then finish with
 * PlaceOnPage, which sets the offsets from the margins and that position. CountTiles and
 * TileLayout split a picture too large for one page into a grid; each tile reuses the same
 * placement with its margins moved back by whole pages.
 */
#include "print/print_layout.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Rounds halves away from zero, as the dialog's rounding does.
double RoundHalfAway(double value)
{
    return std::round(value);
}

double ToInches(double value, PrintUnit unit)
{
    // Only millimetres are converted; the other unit is already inches.
    return unit == PrintUnit::Millimetres ? value * InchesPerMillimetre : value;
}

// The offset of a printed length along one axis of the page, from the margins and the position
// (0 start, 1 centre, 2 end).
double AxisOffset(int position, double pageLength, double dpi, double startMargin, double endMargin, double printed)
{
    // Example for the centre: a 4800-pixel page at 600 dpi, 1-inch margins both sides and a
    // 2400-pixel picture give (4800 - 1200 - 2400) * 0.5 + 600 = 1200, leaving 600 pixels of room
    // on each side.
    switch (position) {
    case 1:
        return (pageLength - (startMargin + endMargin) * dpi - printed) * 0.5 + startMargin * dpi;
    case 2:
        // The far edge sits on the end margin, so a picture wider than its room starts before the
        // start margin.
        return pageLength - endMargin * dpi - printed;
    default:
        return startMargin * dpi;
    }
}

void PlaceOnPage(Placement &placement, const PrintLayout &layout, const PageGeometry &page)
{
    // The enums are cast to 0, 1 and 2 in their declared order, which AxisOffset reads as start,
    // centre and end.
    placement.offsetX = AxisOffset(static_cast<int>(layout.horizontal), page.width, page.dpiX, layout.marginLeft,
                                   layout.marginRight, placement.width);
    placement.offsetY = AxisOffset(static_cast<int>(layout.vertical), page.height, page.dpiY, layout.marginTop,
                                   layout.marginBottom, placement.height);
}

// 1 / max(rx, ry) for the ratios of the picture's span to the room it has; a zero span does not
// count, and without either the picture keeps one pixel per unit.
double UniformScale(double rx, double ry)
{
    // Example: rx 2 and ry 0.5 give a scale of 0.5, so the picture shrinks until its width fits;
    // with both ratios below 1 the scale exceeds 1 and the picture grows.
    const double largest = std::max(rx, ry);
    return largest > 0 ? 1.0 / largest : 1.0;
}

// The scales 1 / rx and 1 / ry, each axis on its own; an axis of zero span takes the other's.
void StretchScales(double rx, double ry, double &sx, double &sy)
{
    sx = rx > 0 ? 1.0 / rx : 0;
    sy = ry > 0 ? 1.0 / ry : 0;
    // Example: rx 0 and ry 0.25 give sx 0 and sy 4, then sx takes 4; with both zero, the last test
    // sets both to 1.
    if (sx == 0)
        sx = sy;
    if (sy == 0)
        sy = sx;
    if (sx == 0)
        sx = sy = 1.0;
}

} // namespace

PrintLayout PrintLayoutFromSettings(const PrintSettings &settings)
{
    // Unit 0 is millimetres and any other value inches.
    const PrintUnit unit = settings.unit == 0 ? PrintUnit::Millimetres : PrintUnit::Inches;
    PrintLayout layout;
    layout.marginLeft = ToInches(settings.marLeft, unit);
    layout.marginTop = ToInches(settings.marTop, unit);
    layout.marginRight = ToInches(settings.marRight, unit);
    layout.marginBottom = ToInches(settings.marBottom, unit);
    // Example: position 5 gives row 5 / 3 = 1 (Center) and column 5 % 3 = 2 (Right).
    const int position = std::clamp(settings.pagePos, 0, 8);
    layout.vertical = static_cast<VerticalPosition>(position / 3);
    layout.horizontal = static_cast<HorizontalPosition>(position % 3);
    layout.aspectRatio = settings.imgRatio ? AspectRatio::Keep : AspectRatio::Stretch;
    // Sizes below 1 read as Natural and above 3 as SpecifiedSize; only SpecifiedSize fills the
    // specified width and height.
    switch (std::clamp(settings.imgSize, 1, 3)) {
    case 1:
        layout.sizeMode = PrintSizeMode::Natural;
        break;
    case 2:
        // Fit to page without a kept aspect ratio becomes the stretching mode.
        layout.sizeMode = settings.imgRatio ? PrintSizeMode::FitToPage : PrintSizeMode::FitToPageStretch;
        break;
    default:
        layout.sizeMode = PrintSizeMode::SpecifiedSize;
        layout.specifiedWidth = ToInches(settings.imgWidth, unit);
        layout.specifiedHeight = ToInches(settings.imgHeight, unit);
        break;
    }
    layout.gamma = settings.gammaCorr;
    return layout;
}

double NaturalDrawingInches(double span, double viewScale)
{
    // Example: 100 units at 3 pixels per unit render 300 pixels, printed 300 * ... / 300 = 1 inch.
    return span * viewScale / NaturalResolution;
}

Placement PlaceDrawing(const PrintLayout &layout, double width, double height, double viewScaleX, double viewScaleY,
                       const PageGeometry &page)
{
    Placement placement;
    switch (layout.sizeMode) {
    case PrintSizeMode::Natural: {
        placement.width = NaturalDrawingInches(width, viewScaleX) * page.dpiX;
        placement.height = NaturalDrawingInches(height, viewScaleY) * page.dpiY;
        // The rendered picture's scales, carried to the printer's resolution.
        placement.scaleX = viewScaleX * page.dpiX / NaturalResolution;
        placement.scaleY = viewScaleY * page.dpiY / NaturalResolution;
        break;
    }
    case PrintSizeMode::FitToPage:
    case PrintSizeMode::FitToPageStretch: {
        // Margins that meet or pass each other leave no room; the ratio is then 0 and that axis
        // does not count in the scale.
        const double availableWidth = page.width - (layout.marginLeft + layout.marginRight) * page.dpiX;
        const double availableHeight = page.height - (layout.marginTop + layout.marginBottom) * page.dpiY;
        const double rx = availableWidth > 0 ? width / availableWidth : 0;
        const double ry = availableHeight > 0 ? height / availableHeight : 0;
        if (layout.sizeMode == PrintSizeMode::FitToPage) {
            placement.scaleX = placement.scaleY = UniformScale(rx, ry);
            placement.width = width * placement.scaleX;
            placement.height = height * placement.scaleY;
        } else {
            StretchScales(rx, ry, placement.scaleX, placement.scaleY);
            // Stretching fills the room on both axes, so the printed size is the available room
            // itself.
            placement.width = availableWidth;
            placement.height = availableHeight;
        }
        break;
    }
    case PrintSizeMode::SpecifiedSize: {
        placement.width = page.dpiX * layout.specifiedWidth;
        placement.height = page.dpiY * layout.specifiedHeight;
        // The printed box is the specified size; the scales map the drawing's window into it,
        // uniformly or per axis by the aspect ratio.
        const double rx = placement.width > 0 ? width / placement.width : 0;
        const double ry = placement.height > 0 ? height / placement.height : 0;
        if (layout.aspectRatio == AspectRatio::Keep)
            placement.scaleX = placement.scaleY = UniformScale(rx, ry);
        else
            StretchScales(rx, ry, placement.scaleX, placement.scaleY);
        break;
    }
    }
    // Each size mode ends here, so the offsets always follow from the final printed size.
    PlaceOnPage(placement, layout, page);
    return placement;
}

Placement PlacePicture(const PrintLayout &layout, double naturalWidth, double naturalHeight, const PageGeometry &page)
{
    Placement placement;
    // The room between the margins is needed by two of the four modes.
    const double availableWidth = page.width - (layout.marginLeft + layout.marginRight) * page.dpiX;
    const double availableHeight = page.height - (layout.marginTop + layout.marginBottom) * page.dpiY;
    switch (layout.sizeMode) {
    case PrintSizeMode::Natural:
        placement.width = naturalWidth * page.dpiX;
        placement.height = naturalHeight * page.dpiY;
        break;
    case PrintSizeMode::FitToPage: {
        // The natural size is taken to device pixels first. Example: a 10 x 5 inch picture at 600
        // dpi in 7.5 x 10 inches of room gives ratios 1.33 and 0.5, scale 0.75, printed 7.5 x 3.75
        // inches.
        const double nw = naturalWidth * page.dpiX;
        const double nh = naturalHeight * page.dpiY;
        const double scale = UniformScale(availableWidth > 0 ? nw / availableWidth : 0,
                                          availableHeight > 0 ? nh / availableHeight : 0);
        placement.width = nw * scale;
        placement.height = nh * scale;
        break;
    }
    case PrintSizeMode::FitToPageStretch:
        // Negative room is clamped to zero here.
        placement.width = std::max(availableWidth, 0.0);
        placement.height = std::max(availableHeight, 0.0);
        break;
    case PrintSizeMode::SpecifiedSize:
        placement.width = layout.specifiedWidth * page.dpiX;
        placement.height = layout.specifiedHeight * page.dpiY;
        break;
    }
    // The scales are derived afterwards as device pixels per inch of natural size; a zero natural
    // size keeps 1.
    placement.scaleX = naturalWidth > 0 ? placement.width / naturalWidth : 1;
    placement.scaleY = naturalHeight > 0 ? placement.height / naturalHeight : 1;
    PlaceOnPage(placement, layout, page);
    return placement;
}

TileGrid CountTiles(double naturalWidth, double naturalHeight, const PageGeometry &page)
{
    const double pageWidth = page.WidthInches();
    const double pageHeight = page.HeightInches();
    TileGrid grid;
    // A grid beyond MaxTiles along an axis is no print anyone wants; the cap keeps the count an int.
    auto count = [](double natural, double page) {
        // A NaN or non-positive size fails these tests and counts as one tile.
        if (!(page > 0) || !(natural > 0))
            return 1;
        // Example: 1.2 pages wide gives round(1.7) = 2 columns, and 0.4 of a page gives round(0.9)
        // = 1.
        return static_cast<int>(std::clamp(RoundHalfAway(natural / page + 0.5), 1.0, static_cast<double>(MaxTiles)));
    };
    grid.columns = count(naturalWidth, pageWidth);
    grid.rows = count(naturalHeight, pageHeight);
    return grid;
}

PrintLayout TileLayout(const PrintLayout &layout, int column, int row, const PageGeometry &page)
{
    PrintLayout tile = layout;
    tile.vertical = VerticalPosition::Top;
    tile.horizontal = HorizontalPosition::Left;
    // Example: column 2 on an 8-inch printable width gives a left margin of -16 inches, so the
    // picture starts 16 inches left of the page and its third page-width lands on it; top-left
    // placement makes the offset depend on this margin alone.
    tile.marginLeft = -column * page.WidthInches();
    tile.marginTop = -row * page.HeightInches();
    return tile;
}

} // namespace corvane
