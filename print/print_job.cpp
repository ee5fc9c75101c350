/*
 * Drives a print run. It loads each page in turn, gives it a role in the device's document (whole
 * job, first, middle or last), and draws either a drawing as vectors or a raster picture, followed
 * by an optional caption. RunPrintJob repeats the page range for copies the device does not make
 * itself. With tiling on at natural size, it turns each page into its own document of tiles.
 * PrintInRole alone begins, advances and ends documents, so roles must arrive in order; a refusal
 * or cancel aborts the open document and ends the run with a result saying why.
 */
#include "print/print_job.h"

#include "print/caption.h"
#include "print/print_filters.h"
#include "print/qt_print_device.h"
#include "render/draw_context.h"
#include "render/render_driver.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The picture's width and height: a drawing's view window in drawing units (in single precision,
// as the view window has always been measured for printing), a raster picture's pixels.
struct PictureSpan {
    double width = 0;
    double height = 0;
};

PictureSpan SpanOf(const PrintPage &page)
{
    if (page.drawing) {
        const ViewTransform &view = page.view;
        return {static_cast<float>(view.viewRight - view.viewLeft), static_cast<float>(view.viewTop - view.viewBottom)};
    }
    return {static_cast<double>(page.picture.width()), static_cast<double>(page.picture.height())};
}

// A resolution the file did not record is taken as the settings' default of 96 dots per inch.
double PictureDpi(double dpi)
{
    // Any value not above 0, NaN included, becomes 96.
    return dpi > 0 ? dpi : 96.0;
}

// The natural printed size in inches, which the tiles divide.
PictureSpan NaturalInches(const PrintPage &page)
{
    const PictureSpan span = SpanOf(page);
    if (page.drawing)
        return {NaturalDrawingInches(span.width, page.view.viewScaleX),
                NaturalDrawingInches(span.height, page.view.viewScaleY)};
    // Example: 1920 x 1080 pixels at 96 dpi are 20 x 11.25 inches.
    return {span.width / PictureDpi(page.resolution.dpiX), span.height / PictureDpi(page.resolution.dpiY)};
}

void OrientFor(PrintDevice &device, const PrintJobOptions &options, const PrintPage &page)
{
    // Any other orientation setting leaves the device's orientation as it is.
    if (options.orientation != AutoOrientation::ByPicture)
        return;
    const PictureSpan span = SpanOf(page);
    // A square picture gets Portrait.
    device.SetOrientation(span.width > span.height ? PageOrientation::Landscape : PageOrientation::Portrait);
}

// The drawing replayed as vectors at the printer's resolution, placed by the view scales and
// device offsets of the layout.
void PrintDrawing(PrintDevice &device, Canvas &canvas, const PrintJobOptions &options, const PrintPage &page,
                  const PrintLayout &layout, const PageGeometry &geometry)
{
    const PictureSpan span = SpanOf(page);
    const Placement placement =
        PlaceDrawing(layout, span.width, span.height, page.view.viewScaleX, page.view.viewScaleY, geometry);
    ViewTransform view = page.view;
    view.viewScaleX = placement.scaleX;
    view.viewScaleY = placement.scaleY;
    view.deviceOffsetX = placement.offsetX;
    view.deviceOffsetY = placement.offsetY;
    // Dashes and hatches grow with the drawing, as in the rendered picture.
    device.SetPatternScale(page.view.viewScaleX > 0 ? placement.scaleX / page.view.viewScaleX : 0);
    DrawContext ctx{*page.drawing, page.renderOptions, view, canvas};
    // Line weights of the file come out in millimetres at the printer's resolution.
    ctx.screenDpi = static_cast<int>(std::lround(geometry.dpiX));
    ctx.cancel = options.cancel;
    DrawVectorPicture(ctx);
    // The scale is reset after drawing so the caption and later pages use the device's patterns;
    // the cancel path in PrintInRole resets it too, since a throw skips this line.
    device.SetPatternScale(0);
}

// The raster picture placed by the layout, gamma corrected, and scaled down to the printer's
// pixels with the print filter when it has more pixels than the place it gets.
void PrintPicture(Canvas &canvas, const PrintJobOptions &options, const PrintPage &page, const PrintLayout &layout,
                  const PageGeometry &geometry)
{
    const QImage &picture = page.picture;
    if (picture.isNull())
        return;
    const Placement placement =
        PlacePicture(layout, picture.width() / PictureDpi(page.resolution.dpiX),
                     picture.height() / PictureDpi(page.resolution.dpiY), geometry);
    // The edges are rounded separately and the size is taken from the rounded edges, rather than
    // rounding the size itself.
    const DeviceRect target{DeviceRound(placement.offsetX), DeviceRound(placement.offsetY),
                            DeviceRound(placement.offsetX + placement.width),
                            DeviceRound(placement.offsetY + placement.height)};
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    // A placement that rounds to nothing draws nothing, yet the page still counts as printed.
    if (width <= 0 || height <= 0)
        return;
    const PrintFilter filter =
        ChoosePrintFilter(picture, options.settings.fastPrint ? FastPrint::On : FastPrint::Off);
    QImage printed = ApplyGamma(picture, layout.gamma);
    // Only a picture larger than its target on some side is resampled, each side capped at the
    // picture's own, and StretchBitmap does any enlargement. Example: 3000 x 2000 into a 1500 x
    // 2500 target is resampled to 1500 x 2000.
    if (width < printed.width() || height < printed.height())
        printed = ResampleForPrint(printed, QSize(std::min(width, printed.width()), std::min(height, printed.height())),
                                   filter);
    if (printed.isNull())
        return;
    canvas.StretchBitmap({printed.width(), printed.height(), static_cast<int>(printed.bytesPerLine()), printed.constBits()},
                         target);
}

enum class PageOutcome { Printed, Refused, Cancelled };

PageOutcome PrintInRole(PrintDevice &device, const PrintJobOptions &options, const PrintPage &page, PageRole role,
                        const PrintLayout &layout)
{
    OrientFor(device, options, page);
    const bool begins = role == PageRole::WholeJob || role == PageRole::FirstPage;
    if (begins) {
        DocumentSetup setup;
        setup.title = PrintJobTitle(page);
        // If the device makes copies, it is asked for them; otherwise the document asks for one
        // copy and RunPrintJob repeats the pages.
        setup.copies = device.MakesCopies() ? options.copies : 1;
        // Drawings follow the antialias option, while pictures are smoothed unless FastPrint is
        // set.
        const bool smooth = page.drawing ? page.renderOptions.antialias : !options.settings.fastPrint;
        setup.smoothing = smooth ? Smoothing::On : Smoothing::Off;
        if (!device.BeginDocument(setup))
            return PageOutcome::Refused;
    } else if (!device.NewPage()) {
        return PageOutcome::Refused;
    }
    Canvas *canvas = device.PageCanvas();
    // A missing canvas counts as refused; the caller then aborts the open document.
    if (!canvas)
        return PageOutcome::Refused;
    const PageGeometry geometry = device.Geometry();
    // Only a render cancellation is caught here; other exceptions pass to the caller.
    try {
        if (page.drawing)
            PrintDrawing(device, *canvas, options, page, layout, geometry);
        else
            PrintPicture(*canvas, options, page, layout, geometry);
    } catch (const RenderCancelled &) {
        device.SetPatternScale(0);
        device.AbortDocument();
        return PageOutcome::Cancelled;
    }
    if (options.settings.insertCaption)
        DrawCaption(*canvas, options.settings, CaptionFactsOf(page.file), geometry);
    // Only WholeJob and LastPage end the document; FirstPage and MiddlePage leave it open for the
    // next NewPage.
    if (role == PageRole::WholeJob || role == PageRole::LastPage) {
        if (!device.EndDocument())
            return PageOutcome::Refused;
    }
    return PageOutcome::Printed;
}

bool Cancelled(const PrintJobOptions &options)
{
    // A missing cancel flag means the run is never cancelled; a relaxed load is enough for a flag
    // read between pages.
    return options.cancel && options.cancel->load(std::memory_order_relaxed);
}

} // namespace

PageRole RoleOfPage(int position, int count)
{
    // Example with 3 pages: 0 is First, 1 Middle and 2 Last; one page, or none, is a whole job.
    if (count <= 1)
        return PageRole::WholeJob;
    if (position == 0)
        return PageRole::FirstPage;
    return position >= count - 1 ? PageRole::LastPage : PageRole::MiddlePage;
}

std::string PrintJobTitle(const PrintPage &page)
{
    std::string title = page.file.filename().string();
    // Page index 0 keeps the bare file name, while index 3 of plan.tif gives "plan.tif 3".
    if (page.pageIndex != 0) {
        title += ' ';
        title += std::to_string(page.pageIndex);
    }
    return title;
}

bool PrintPageInRole(PrintDevice &device, const PrintJobOptions &options, const PrintPage &page, PageRole role,
                     const PrintLayout *layout)
{
    const PrintLayout settingsLayout = PrintLayoutFromSettings(options.settings);
    return PrintInRole(device, options, page, role, layout ? *layout : settingsLayout) == PageOutcome::Printed;
}

PrintRunResult RunPrintJob(PrintDevice &device, const PrintJobOptions &options, int firstPage, int lastPage,
                           const PageLoader &load)
{
    PrintRunResult result;
    const PrintLayout layout = PrintLayoutFromSettings(options.settings);
    // Tiles are made only at natural size, where the layout keeps the picture's own printed size.
    const bool tiles = options.tiling == Tiling::On && layout.sizeMode == PrintSizeMode::Natural;
    const int pageCount = std::max(0, lastPage - firstPage + 1);
    // Example: 2 pages and 3 copies on a device that makes no copies give 6 positions, loading
    // pages 0, 1, 0, 1, 0, 1 into one document.
    const int rounds = device.MakesCopies() ? 1 : std::max(1, options.copies);
    const int positions = pageCount * rounds;

    // Counts what a page printed; false when the run must stop.
    auto settle = [&](PageOutcome outcome, PageRole role) {
        switch (outcome) {
        case PageOutcome::Printed:
            ++result.pages;
            if (role == PageRole::WholeJob || role == PageRole::LastPage)
                ++result.documents;
            return true;
        case PageOutcome::Cancelled:
            result.cancelled = true;
            return false;
        case PageOutcome::Refused:
            result.error = device.Error();
            // A refusal can come after BeginDocument, so an open document is aborted here.
            if (device.InDocument())
                device.AbortDocument();
            return false;
        }
        return false;
    };

    for (int position = 0; position < positions; ++position) {
        if (Cancelled(options)) {
            result.cancelled = true;
            if (device.InDocument())
                device.AbortDocument();
            return result;
        }
        // The modulo repeats the range for each copy; the max keeps the divisor at 1 or more.
        const std::optional<PrintPage> page = load(firstPage + position % std::max(pageCount, 1));
        if (!page) {
            // What was printed before stays printed.
            result.pageMissing = true;
            // A document still open is ended, so the pages already sent print and count as one
            // document.
            if (device.InDocument() && device.EndDocument())
                ++result.documents;
            return result;
        }
        if (!tiles) {
            const PageRole role = RoleOfPage(position, positions);
            if (!settle(PrintInRole(device, options, *page, role, layout), role))
                return result;
            continue;
        }
        // A document of tiles for this page, column by column.
        OrientFor(device, options, *page);
        // Geometry is read after orienting so the tile count uses the page the tiles will actually
        // get.
        const PageGeometry geometry = device.Geometry();
        const PictureSpan natural = NaturalInches(*page);
        const TileGrid grid = CountTiles(natural.width, natural.height, geometry);
        int tile = 0;
        // Columns form the outer loop and rows the inner one, so tiles go down each column before
        // moving right.
        for (int column = 0; column < grid.columns; ++column) {
            for (int row = 0; row < grid.rows; ++row, ++tile) {
                // The first tile skips this check because the outer loop has just made it; a later
                // tile aborts the open tile document.
                if (tile > 0 && Cancelled(options)) {
                    result.cancelled = true;
                    device.AbortDocument();
                    return result;
                }
                const PrintLayout tileLayout = TileLayout(layout, column, row, geometry);
                // Roles count tiles, not positions, so each tiled page is its own document; 2 x 2
                // tiles give First, Middle, Middle, Last.
                const PageRole role = RoleOfPage(tile, grid.Count());
                if (!settle(PrintInRole(device, options, *page, role, tileLayout), role))
                    return result;
            }
        }
    }
    return result;
}

PrintRunResult PrintPages(const PrintDestination &destination, const std::optional<QPageSize> &paper,
                          const PrintJobOptions &options, int firstPage, int lastPage, const PageLoader &load,
                          std::vector<std::string> &notes)
{
    QtPrintDevice device(destination);
    // A refused paper is not an error: the printer's own paper is used and a note records it.
    if (paper && !device.SetPaper(*paper))
        notes.push_back("corvane: the printer does not take " + paper->name().toStdString() +
                        " paper; its own paper is used");
    PrintRunResult result = RunPrintJob(device, options, firstPage, lastPage, load);
    // Finish runs even after a failed run, and its error is kept only when the run has none.
    if (!device.Finish() && !result.error)
        result.error = device.Error();
    return result;
}

} // namespace corvane
