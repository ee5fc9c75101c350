#pragma once

#include "codecs/image_format.h"
#include "dxf/drawing_database.h"
#include "print/print_device.h"
#include "print/print_layout.h"
#include "print/print_settings.h"
#include "render/render_options.h"
#include "render/view_transform.h"

#include <QImage>
#include <QPageSize>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct PrintDestination;

// Where a page stands in its document: the whole job, or its first, a middle or its last page.
enum class PageRole { WholeJob = 0, FirstPage = 1, MiddlePage = 2, LastPage = 3 };

// The role of the page at `position` (from 0) of a document of `count` pages.
PageRole RoleOfPage(int position, int count);

// One page to print: a drawing, printed as vectors, or a raster picture.
struct PrintPage {
    // A drawing with the options it is drawn with and the view window and scales of its rendered
    // picture (the render plan's view transform).
    std::shared_ptr<const DrawingDatabase> drawing;
    RenderOptions renderOptions;
    ViewTransform view;
    // Or a raster picture and its resolution, which gives its natural size.
    QImage picture;
    ImageResolution resolution;

    std::filesystem::path file; // the file the page comes from: the caption's facts and the job title
    int pageIndex = 0;          // from 0
};

// Opens page `pageIndex`; nothing when it cannot be opened (the loader reports why).
using PageLoader = std::function<std::optional<PrintPage>(int pageIndex)>;

// Switches the page to landscape for a picture wider than tall ("/autorot").
enum class AutoOrientation { Off, ByPicture };
// Prints a picture larger than a page in the Default size over several pages ("Print tiled pages").
enum class Tiling { Off, On };

struct PrintJobOptions {
    PrintSettings settings;
    int copies = 1;
    AutoOrientation orientation = AutoOrientation::Off;
    Tiling tiling = Tiling::Off;
    const std::atomic<bool> *cancel = nullptr; // tested before every page and while drawing
};

// The job's name in the queue: the file's name, and the page index after a space when it is not 0.
std::string PrintJobTitle(const PrintPage &page);

// Prints one page in its role: BeginDocument for WholeJob and FirstPage, NewPage for the others,
// the page itself, then EndDocument for WholeJob and LastPage. `layout` replaces the one of the
// settings (tiles pass theirs). False when the device refused (its Error() says why) or the cancel
// flag stopped the drawing (the document is then dropped).
bool PrintPageInRole(PrintDevice &device, const PrintJobOptions &options, const PrintPage &page, PageRole role,
                     const PrintLayout *layout = nullptr);

struct PrintRunResult {
    int documents = 0; // documents ended
    int pages = 0;     // pages printed, every tile and copy counted
    bool cancelled = false;
    std::optional<std::string> error; // the device refused; the pages before it were printed
    bool pageMissing = false;         // the loader could not open a page; the pages before it were printed
};

// Prints pages firstPage to lastPage in one document, each in its role, or each page of a picture
// larger than a page as a document of tiles when tiling is on and the size is Default. The cancel
// flag ends the run before the next page and drops the document begun. When the device makes no
// copies itself, the pages are printed as many times as there are copies.
PrintRunResult RunPrintJob(PrintDevice &device, const PrintJobOptions &options, int firstPage, int lastPage,
                           const PageLoader &load);

// The pages of one input on a destination, in one job: the device for the destination with the
// paper (when given), then RunPrintJob. Notes for stderr go to `notes`.
PrintRunResult PrintPages(const PrintDestination &destination, const std::optional<QPageSize> &paper,
                          const PrintJobOptions &options, int firstPage, int lastPage, const PageLoader &load,
                          std::vector<std::string> &notes);

} // namespace corvane
