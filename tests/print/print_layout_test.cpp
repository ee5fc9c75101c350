// The print layout as pure functions: settings to layout values, the scales and offsets of each
// size mode, the nine page positions, tiles, unit switching, paper codes and page roles.

#include "print/paper_size.h"
#include "print/print_job.h"
#include "print/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

PrintSettings Inches()
{
    PrintSettings settings;
    settings.unit = 1;
    return settings;
}

TEST(PrintLayout, SettingsBecomeInchesPositionsAndSizeModes)
{
    PrintSettings mm;
    mm.unit = 0;
    mm.marLeft = 25.4;
    mm.marTop = 12.7;
    mm.marRight = 50.8;
    mm.marBottom = 0;
    mm.imgSize = 3;
    mm.imgWidth = 76.2;
    mm.imgHeight = 50.8;
    mm.gammaCorr = 1.8;
    const PrintLayout layout = PrintLayoutFromSettings(mm);
    EXPECT_DOUBLE_EQ(layout.marginLeft, 1.0);
    EXPECT_DOUBLE_EQ(layout.marginTop, 0.5);
    EXPECT_DOUBLE_EQ(layout.marginRight, 2.0);
    EXPECT_DOUBLE_EQ(layout.marginBottom, 0.0);
    EXPECT_EQ(layout.sizeMode, PrintSizeMode::SpecifiedSize);
    EXPECT_DOUBLE_EQ(layout.specifiedWidth, 3.0);
    EXPECT_DOUBLE_EQ(layout.specifiedHeight, 2.0);
    EXPECT_DOUBLE_EQ(layout.gamma, 1.8);

    // Inches pass unchanged; the specified size is only passed on with Specify Size.
    PrintSettings inches = Inches();
    inches.marLeft = 1.5;
    inches.imgSize = 1;
    EXPECT_DOUBLE_EQ(PrintLayoutFromSettings(inches).marginLeft, 1.5);
    EXPECT_EQ(PrintLayoutFromSettings(inches).sizeMode, PrintSizeMode::Natural);
    EXPECT_EQ(PrintLayoutFromSettings(inches).specifiedWidth, 0);
    EXPECT_EQ(PrintLayoutFromSettings(inches).specifiedHeight, 0);
    inches.imgSize = 2;
    EXPECT_EQ(PrintLayoutFromSettings(inches).sizeMode, PrintSizeMode::FitToPage);
    EXPECT_EQ(PrintLayoutFromSettings(inches).specifiedWidth, 0);
    inches.imgRatio = false;
    EXPECT_EQ(PrintLayoutFromSettings(inches).sizeMode, PrintSizeMode::FitToPageStretch);
    EXPECT_EQ(PrintLayoutFromSettings(inches).aspectRatio, AspectRatio::Stretch);

    struct Case {
        int pagePos;
        VerticalPosition vertical;
        HorizontalPosition horizontal;
    };
    const Case cases[] = {
        {0, VerticalPosition::Top, HorizontalPosition::Left},
        {1, VerticalPosition::Top, HorizontalPosition::Center},
        {2, VerticalPosition::Top, HorizontalPosition::Right},
        {3, VerticalPosition::Center, HorizontalPosition::Left},
        {4, VerticalPosition::Center, HorizontalPosition::Center},
        {5, VerticalPosition::Center, HorizontalPosition::Right},
        {6, VerticalPosition::Bottom, HorizontalPosition::Left},
        {7, VerticalPosition::Bottom, HorizontalPosition::Center},
        {8, VerticalPosition::Bottom, HorizontalPosition::Right},
        {-3, VerticalPosition::Top, HorizontalPosition::Left},
        {12, VerticalPosition::Bottom, HorizontalPosition::Right},
    };
    for (const Case &c : cases) {
        PrintSettings settings = Inches();
        settings.pagePos = c.pagePos;
        const PrintLayout layout = PrintLayoutFromSettings(settings);
        EXPECT_EQ(layout.vertical, c.vertical) << c.pagePos;
        EXPECT_EQ(layout.horizontal, c.horizontal) << c.pagePos;
    }
}

TEST(PrintLayout, DrawingScalesOfEachSizeMode)
{
    const PageGeometry square{4000, 4000, 600, 600};
    PrintSettings settings = Inches();

    // Fit to Page, ratio kept: 200 x 100 units into 4000 x 4000 pixels.
    settings.imgSize = 2;
    Placement fit = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 100, 3, 3, square);
    EXPECT_DOUBLE_EQ(fit.scaleX, 20);
    EXPECT_DOUBLE_EQ(fit.scaleY, 20);
    EXPECT_DOUBLE_EQ(fit.width, 4000);
    EXPECT_DOUBLE_EQ(fit.height, 2000);
    // Stretched, each axis fills the page.
    settings.imgRatio = false;
    fit = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 100, 3, 3, square);
    EXPECT_DOUBLE_EQ(fit.scaleX, 20);
    EXPECT_DOUBLE_EQ(fit.scaleY, 40);
    EXPECT_DOUBLE_EQ(fit.height, 4000);
    // Margins take their room first: one inch each side leaves 2800 pixels.
    settings.imgRatio = true;
    settings.marLeft = settings.marRight = settings.marTop = settings.marBottom = 1;
    fit = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 100, 3, 3, square);
    EXPECT_DOUBLE_EQ(fit.scaleX, 14);
    EXPECT_DOUBLE_EQ(fit.offsetX, 600);
    EXPECT_DOUBLE_EQ(fit.offsetY, 600);

    // Default: the rendered picture (here 4 pixels a unit) at 300 dots per inch.
    settings = Inches();
    settings.imgSize = 1;
    const Placement natural = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 100, 4, 4, square);
    EXPECT_DOUBLE_EQ(natural.width, 1600);
    EXPECT_DOUBLE_EQ(natural.height, 800);
    EXPECT_DOUBLE_EQ(natural.scaleX, 8);

    // Specify Size 3 x 2 inches: the smaller scale of the two axes, the box stays 3 x 2.
    settings.imgSize = 3;
    settings.imgWidth = 3;
    settings.imgHeight = 2;
    Placement specified = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 100, 4, 4, square);
    EXPECT_DOUBLE_EQ(specified.width, 1800);
    EXPECT_DOUBLE_EQ(specified.height, 1200);
    EXPECT_DOUBLE_EQ(specified.scaleX, 9);
    EXPECT_DOUBLE_EQ(specified.scaleY, 9);
    settings.imgRatio = false;
    specified = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 100, 4, 4, square);
    EXPECT_DOUBLE_EQ(specified.scaleX, 9);
    EXPECT_DOUBLE_EQ(specified.scaleY, 12);

    // A window without height does not divide by zero.
    for (int mode : {1, 2, 3}) {
        settings.imgSize = mode;
        const Placement flat = PlaceDrawing(PrintLayoutFromSettings(settings), 200, 0, 4, 4, square);
        EXPECT_TRUE(std::isfinite(flat.scaleX) && flat.scaleX > 0) << mode;
        EXPECT_TRUE(std::isfinite(flat.scaleY) && flat.scaleY > 0) << mode;
        EXPECT_TRUE(std::isfinite(flat.offsetY)) << mode;
    }
}

TEST(PrintLayout, NinePositionsBetweenTheMargins)
{
    // A 2 x 1 inch box on a page of 6000 x 8000 pixels at 600 dpi with margins left 0.5, top 1,
    // right 0.25, bottom 0.75 inch.
    const PageGeometry page{6000, 8000, 600, 600};
    PrintSettings settings = Inches();
    settings.imgSize = 3;
    settings.imgWidth = 2;
    settings.imgHeight = 1;
    settings.marLeft = 0.5;
    settings.marTop = 1;
    settings.marRight = 0.25;
    settings.marBottom = 0.75;
    const double columns[] = {300, (6000 - 450 - 1200) * 0.5 + 300, 6000 - 150 - 1200};
    const double rows[] = {600, (8000 - 1050 - 600) * 0.5 + 600, 8000 - 450 - 600};
    for (int position = 0; position < 9; ++position) {
        settings.pagePos = position;
        const PrintLayout layout = PrintLayoutFromSettings(settings);
        const Placement drawing = PlaceDrawing(layout, 100, 50, 1, 1, page);
        EXPECT_DOUBLE_EQ(drawing.offsetX, columns[position % 3]) << position;
        EXPECT_DOUBLE_EQ(drawing.offsetY, rows[position / 3]) << position;
        // A raster picture is placed by the same rule.
        const Placement picture = PlacePicture(layout, 4, 4, page);
        EXPECT_DOUBLE_EQ(picture.offsetX, columns[position % 3]) << position;
        EXPECT_DOUBLE_EQ(picture.offsetY, rows[position / 3]) << position;
    }
}

TEST(PrintLayout, PictureSizes)
{
    const PageGeometry page{6000, 6000, 600, 600}; // 10 x 10 inches
    PrintSettings settings = Inches();
    // Default: the picture's own size, its pixels over its resolution.
    settings.imgSize = 1;
    Placement placed = PlacePicture(PrintLayoutFromSettings(settings), 2, 1, page);
    EXPECT_DOUBLE_EQ(placed.width, 1200);
    EXPECT_DOUBLE_EQ(placed.height, 600);
    // Specify Size 3 x 2 inches prints 3 x 2 inches whatever the picture's proportions.
    settings.imgSize = 3;
    settings.imgWidth = 3;
    settings.imgHeight = 2;
    placed = PlacePicture(PrintLayoutFromSettings(settings), 2, 2, page);
    EXPECT_DOUBLE_EQ(placed.width, 1800);
    EXPECT_DOUBLE_EQ(placed.height, 1200);
    // Fit to Page fills one direction, or both when stretched.
    settings.imgSize = 2;
    placed = PlacePicture(PrintLayoutFromSettings(settings), 2, 1, page);
    EXPECT_DOUBLE_EQ(placed.width, 6000);
    EXPECT_DOUBLE_EQ(placed.height, 3000);
    settings.imgRatio = false;
    placed = PlacePicture(PrintLayoutFromSettings(settings), 2, 1, page);
    EXPECT_DOUBLE_EQ(placed.height, 6000);
}

TEST(PrintLayout, TilesCoverThePicture)
{
    const PageGeometry page{4800, 6600, 600, 600}; // 8 x 11 inches printable
    struct Case {
        double width, height; // natural size, inches
        int columns, rows;
    };
    const Case cases[] = {
        {16, 5, 3, 1},  // exactly two page widths: three columns
        {8, 11, 2, 2},  // exactly one page: round(1.5) is 2
        {2.4, 3, 1, 1}, // under half a page
        {20, 30, 3, 3},
        {0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const TileGrid grid = CountTiles(c.width, c.height, page);
        EXPECT_EQ(grid.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << " x " << c.height;
    }
    EXPECT_EQ(CountTiles(1e12, 1, page).columns, MaxTiles);

    PrintSettings settings = Inches();
    settings.pagePos = 8;
    settings.marLeft = 1;
    const PrintLayout tile = TileLayout(PrintLayoutFromSettings(settings), 2, 1, page);
    EXPECT_EQ(tile.horizontal, HorizontalPosition::Left);
    EXPECT_EQ(tile.vertical, VerticalPosition::Top);
    EXPECT_DOUBLE_EQ(tile.marginLeft, -16);
    EXPECT_DOUBLE_EQ(tile.marginTop, -11);
    // The third column shows the picture from two page widths on.
    const Placement placed = PlaceDrawing(tile, 100, 100, 1, 1, page);
    EXPECT_DOUBLE_EQ(placed.offsetX, -9600);
    EXPECT_DOUBLE_EQ(placed.offsetY, -6600);
}

TEST(PrintLayout, SwitchingUnits)
{
    PrintSettings inches = Inches();
    inches.marTop = 1;
    inches.marBottom = 0.5;
    inches.marLeft = 0.25;
    inches.marRight = 2;
    inches.imgWidth = 5;
    inches.imgHeight = 4;
    const PrintSettings mm = WithPrintUnit(inches, PrintUnit::Millimetres);
    EXPECT_EQ(mm.unit, 0);
    EXPECT_DOUBLE_EQ(mm.marTop, 25.4);
    EXPECT_DOUBLE_EQ(mm.marBottom, 12.7);
    EXPECT_DOUBLE_EQ(mm.marLeft, 6.35);
    EXPECT_DOUBLE_EQ(mm.marRight, 50.8);
    EXPECT_EQ(mm.imgWidth, 127);  // whole millimetres
    EXPECT_EQ(mm.imgHeight, 102); // 101.6 rounded
    // The layout is the same page in either unit, but for the rounded size.
    EXPECT_NEAR(PrintLayoutFromSettings(mm).marginTop, 1.0, 1e-12);

    const PrintSettings back = WithPrintUnit(mm, PrintUnit::Inches);
    EXPECT_EQ(back.unit, 1);
    EXPECT_NEAR(back.marTop, 1, 1e-12);
    EXPECT_NEAR(back.marRight, 2, 1e-12);
    EXPECT_DOUBLE_EQ(back.imgWidth, 5);
    EXPECT_DOUBLE_EQ(back.imgHeight, 102 / 25.4); // not rounded going to inches
    EXPECT_EQ(WithPrintUnit(mm, PrintUnit::Millimetres), mm);
}

TEST(PrintLayout, PaperCodes)
{
    struct Case {
        int code;
        double width, height; // millimetres
    };
    const Case cases[] = {
        {1, 215.9, 279.4},  // Letter
        {2, 215.9, 355.6},  // Legal
        {3, 210, 297},      // A4
        {12, 297, 420},     // A3
        {14, 148, 210},     // A5 (paper number 11)
        {17, 215.9, 330.2}, // Folio, 8.5 x 13 inches (paper number 14)
        {20, 279.4, 431.8}, // 11 x 17 (paper number 17)
        {27, 110, 220},     // envelope DL, from here the code is the number
        {41, 215.9, 330.2}, // German legal fanfold
    };
    for (const Case &c : cases) {
        const std::optional<QPageSize> paper = PaperSizeOfCode(c.code, 1, 1);
        ASSERT_TRUE(paper) << c.code;
        const QSizeF size = paper->size(QPageSize::Millimeter);
        EXPECT_NEAR(size.width(), c.width, 0.5) << c.code << " " << paper->name().toStdString();
        EXPECT_NEAR(size.height(), c.height, 0.5) << c.code << " " << paper->name().toStdString();
    }
    // Code 0: length 2970 and width 2100 tenths of a millimetre make a portrait A4 sheet.
    const std::optional<QPageSize> custom = PaperSizeOfCode(0, 2970, 2100);
    ASSERT_TRUE(custom);
    EXPECT_NEAR(custom->size(QPageSize::Millimeter).width(), 210, 0.01);
    EXPECT_NEAR(custom->size(QPageSize::Millimeter).height(), 297, 0.01);
    EXPECT_FALSE(PaperSizeOfCode(0, 1, 1)) << "the defaults of length and width are no paper";
    EXPECT_FALSE(PaperSizeOfCode(42, 0, 0));
    EXPECT_FALSE(PaperSizeOfCode(-1, 0, 0));
    EXPECT_EQ(PaperNumberOfCode(3), 9);
    EXPECT_EQ(PaperNumberOfCode(26), 23);
}

TEST(PrintLayout, PageRoles)
{
    EXPECT_EQ(RoleOfPage(0, 1), PageRole::WholeJob);
    EXPECT_EQ(RoleOfPage(0, 2), PageRole::FirstPage);
    EXPECT_EQ(RoleOfPage(1, 2), PageRole::LastPage);
    EXPECT_EQ(RoleOfPage(0, 3), PageRole::FirstPage);
    EXPECT_EQ(RoleOfPage(1, 3), PageRole::MiddlePage);
    EXPECT_EQ(RoleOfPage(2, 3), PageRole::LastPage);
}

} // namespace
} // namespace corvane
