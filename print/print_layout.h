#pragma once

#include "print/print_settings.h"

namespace corvane {

// Where on the page a picture goes: "PagePos" is the row (its value div 3) and the column
// (its value mod 3) of a three-by-three grid.
enum class VerticalPosition { Top, Center, Bottom };
enum class HorizontalPosition { Left, Center, Right };

// How large a picture is printed.
enum class PrintSizeMode {
    Natural,          // at its own size ("ImgSize" 1, Default)
    FitToPage,        // as large as the page between the margins allows, proportions kept
    FitToPageStretch, // filling the page between the margins ("ImgSize" 2 without "ImgRatio")
    SpecifiedSize,    // at the width and height of the settings ("ImgSize" 3)
};

// Whether a drawing printed at the specified size keeps its proportions.
enum class AspectRatio { Keep, Stretch };

// The layout values the page printer works with, all lengths in inches.
struct PrintLayout {
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;
    VerticalPosition vertical = VerticalPosition::Top;
    HorizontalPosition horizontal = HorizontalPosition::Left;
    PrintSizeMode sizeMode = PrintSizeMode::Natural;
    AspectRatio aspectRatio = AspectRatio::Keep;
    // The specified size; 0 x 0 unless the size mode is SpecifiedSize, as raster printing takes it.
    double specifiedWidth = 0;
    double specifiedHeight = 0;
    double gamma = 1;
};

// Millimetres to inches, the factor of the print dialog.
inline constexpr double InchesPerMillimetre = 0.039370078740157482516;

// The layout the settings describe. Page positions outside 0..8 and unknown size modes are taken
// as the nearest valid ones.
PrintLayout PrintLayoutFromSettings(const PrintSettings &settings);

// The printable area of a page and the device's resolution. Device pixels count from the
// printable area's top-left corner, as on a printer's own canvas.
struct PageGeometry {
    int width = 0;  // device pixels
    int height = 0;
    double dpiX = 600;
    double dpiY = 600;

    double WidthInches() const { return width / dpiX; }
    double HeightInches() const { return height / dpiY; }
};

// The resolution at which a picture's natural size is taken: a rendered drawing of P pixels is
// printed P / 300 inches wide in the Default size mode, as the print preview has always shown it.
inline constexpr double NaturalResolution = 300;

// Where a picture lands on the page and how large, in device pixels.
struct Placement {
    // Device pixels per drawing unit, the view scales for the pass that prints a drawing.
    double scaleX = 1;
    double scaleY = 1;
    // The printed size (for a drawing at the specified size with its proportions kept, the
    // specified box: the drawing fills it along one axis).
    double width = 0;
    double height = 0;
    // The device offset of the picture's top-left corner.
    double offsetX = 0;
    double offsetY = 0;
};

// A drawing's view window W x H drawing units rendered at viewScaleX, viewScaleY pixels per unit,
// laid out on the page. A window of zero width or height takes the scale of its other axis (or
// 1 when both are zero), so that nothing divides by zero.
Placement PlaceDrawing(const PrintLayout &layout, double width, double height, double viewScaleX, double viewScaleY,
                       const PageGeometry &page);

// A raster picture whose natural size is naturalWidth x naturalHeight inches (its pixels over its
// resolution) laid out on the page.
Placement PlacePicture(const PrintLayout &layout, double naturalWidth, double naturalHeight, const PageGeometry &page);

// The natural printed size of a drawing in inches: the rendered picture at NaturalResolution.
double NaturalDrawingInches(double span, double viewScale);

// A picture too large for one page in the Default size mode is printed over several pages, one
// tile of a page's size each.
struct TileGrid {
    int columns = 1;
    int rows = 1;
    int Count() const { return columns * rows; }
};

// Columns and rows for a natural size in inches: round(size / page + 0.5) along each axis,
// halves away from zero, so a picture exactly two pages wide takes three columns. At least one
// and at most MaxTiles.
inline constexpr int MaxTiles = 1000;
TileGrid CountTiles(double naturalWidth, double naturalHeight, const PageGeometry &page);

// The layout of the tile in `column` and `row`: top-left, its left and top margins moved back
// by that many printable page widths and heights, so that the part of the picture that falls
// on that page is printed.
PrintLayout TileLayout(const PrintLayout &layout, int column, int row, const PageGeometry &page);

} // namespace corvane
