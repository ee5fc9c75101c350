/*
 * Opens a file as one of three document kinds and renders it to an image. LoadDocument chooses
 * drawing or picture by extension once the path is a regular file; LoadDrawing parses the DXF into
 * a DrawingDatabase and derives its shown size and aspect ratio, while LoadPicture sniffs for a
 * metafile or decodes a raster image and keeps its pixels. RenderDocument dispatches on the kind
 * recorded at load: drawings go through RenderDrawing with an optional fixed plan and region,
 * rasters are scaled from the kept original, metafiles are reopened from their path. Raster and
 * metafile results get their plan from PicturePlan and their watermark here.
 */
#include "app/ui/document.h"

#include "codecs/codec_support.h"
#include "common/text.h"
#include "dxf/drawing_database.h"
#include "dxf/load_dxf.h"
#include "render/bitmap_limits.h"
#include "render/metafile_player.h"
#include "render/qt/font_text_metrics.h"
#include "render/qt/qpainter_canvas.h"
#include "render/qt/render_image.h"
#include "render/watermark.h"

#include <cmath>
#include <thread>

namespace fs = std::filesystem;

namespace corvane {

Document::Document() = default;
Document::~Document() = default;

namespace {

// Only status and message are set, so a failed outcome carries no document to free.
LoadOutcome Failure(std::string message)
{
    LoadOutcome outcome;
    outcome.status = LoadStatus::Failed;
    outcome.message = std::move(message);
    return outcome;
}

// A header corner that the file does not give shows as 0 in the options.
int ActualExtent(double value)
{
    // Values that are not finite or whose magnitude reaches Box::Huge count as not given and show
    // as 0; any other value is rounded to a device integer.
    if (!std::isfinite(value) || std::abs(value) >= Box::Huge)
        return 0;
    return DeviceRound(value);
}

LoadOutcome LoadDrawing(const LoadRequest &request)
{
    auto document = std::make_unique<Document>();
    document->info.path = request.path;
    document->info.kind = DocumentKind::Drawing;
    document->db = std::make_unique<DrawingDatabase>();
    // Text metrics hold a painter of their own: one per load, on the thread that loads.
    FontTextMetrics metrics(request.fontName);
    LoadOptions options;
    options.progress = request.progress;
    options.cancel = request.cancel;
    options.textMetrics = &metrics;
    // hardware_concurrency may give 0 when the count is not known; the value is passed on as it
    // is.
    options.threads = static_cast<int>(std::thread::hardware_concurrency());
    const LoadReport report = LoadDxfFile(request.path.string(), *document->db, options);

    LoadOutcome outcome;
    outcome.warnings = report.warnings;
    outcome.unsupportedNames = report.unsupportedNames;
    if (report.error) {
        switch (report.error->kind) {
        case DxfErrorKind::Cancelled:
            // What was read goes back too, so the caller decides when to free it.
            outcome.status = LoadStatus::Cancelled;
            outcome.document = std::move(document);
            return outcome;
        case DxfErrorKind::Io:
        case DxfErrorKind::NotDxf:
            // Nothing usable was read, so the partly built document is dropped when this returns.
            return Failure(report.error->Message());
        case DxfErrorKind::Truncated:
        case DxfErrorKind::MalformedNumber:
            // The drawing shows what was read before the error, as a conversion writes it.
            outcome.status = LoadStatus::Partial;
            outcome.message = report.error->Message();
            break;
        }
    } else {
        outcome.status = LoadStatus::Loaded;
    }
    const DrawingDatabase &db = *document->db;
    // Only the header's maximum corner becomes the size shown in the options.
    document->info.actualSize = {ActualExtent(db.headerExtents.maxX), ActualExtent(db.headerExtents.maxY)};
    document->info.tileMode = db.tileMode;
    RenderOptions proportions;
    proportions.extents = request.extents;
    // Only the aspect ratio of this plan is kept; the extents mode from the request decides which
    // box it measures.
    document->info.aspectRatio = PlanRender(db, proportions, {}).view.aspectRatio;
    outcome.document = std::move(document);
    return outcome;
}

LoadOutcome LoadPicture(const LoadRequest &request)
{
    auto document = std::make_unique<Document>();
    document->info.path = request.path;
    // A metafile is told by its first bytes, whatever its name.
    if (SniffMetafile(ReadFileHeader(request.path))) {
        std::vector<uint8_t> bytes;
        // The whole file is read into memory so its header can be probed.
        if (const CodecResult read = ReadFileBytes(request.path, bytes); !read.Ok())
            return Failure(read.Message());
        const std::optional<MetafileInfo> info = ProbeMetafile(bytes);
        if (!info)
            return Failure(request.path.string() + ": the metafile's header cannot be read.");
        document->info.kind = DocumentKind::Metafile;
        document->info.actualSize = {info->width, info->height};
    } else {
        RasterPicture raster;
        // Page 0 is opened; the page count and chosen index are kept so a later load can ask for
        // another page.
        if (const CodecResult read = OpenRasterPicture(request.path, 0, raster, request.dpiAdjustment); !read.Ok())
            return Failure(read.Message());
        document->info.kind = DocumentKind::Raster;
        document->info.actualSize = {raster.image.width(), raster.image.height()};
        document->info.resolution = raster.resolution;
        document->info.pageCount = raster.pageCount;
        document->info.pageIndex = raster.pageIndex;
        document->original = std::move(raster.image);
    }
    // Cancellation is checked once, after decoding; unlike a cancelled drawing, the picture is
    // then dropped and no document comes back.
    if (request.cancel && request.cancel->load()) {
        LoadOutcome cancelled;
        cancelled.status = LoadStatus::Cancelled;
        return cancelled;
    }
    const DeviceSize size = document->info.actualSize;
    // A zero height gives ratio 1; an 800 x 600 picture gives about 1.333.
    document->info.aspectRatio = size.height > 0 ? float(double(size.width) / size.height) : 1.0f;
    LoadOutcome outcome;
    outcome.status = LoadStatus::Loaded;
    outcome.document = std::move(document);
    return outcome;
}

// The transform of a picture that is not a drawing: the window (0, 0) to its own size, scaled
// to the size it is shown at, so that the status bar reads its size like a drawing's.
RenderPlan PicturePlan(DeviceSize natural, QSize shown)
{
    RenderPlan plan;
    // Each side is at least 1, so neither scale divides by zero; a 400 x 300 picture shown at 800
    // x 600 gets scales 2 and 2.
    plan.view.viewRight = std::max(natural.width, 1);
    plan.view.viewTop = std::max(natural.height, 1);
    plan.view.viewScaleX = double(shown.width()) / plan.view.viewRight;
    plan.view.viewScaleY = double(shown.height()) / plan.view.viewTop;
    plan.view.aspectRatio = float(plan.view.viewRight / plan.view.viewTop);
    plan.width = shown.width();
    plan.height = shown.height();
    return plan;
}

void StampWatermark(QImage &image, const RenderOptions &options)
{
    // Does nothing when the watermark is off or the image is null.
    if (!options.watermark.enable || image.isNull())
        return;
    // Natural and shown sizes are both the image's own, so the scale is 1 and the watermark is
    // placed in the image's pixels.
    RenderPlan plan = PicturePlan({image.width(), image.height()}, image.size());
    QPainterCanvas canvas(&image, options.antialias ? QPainterCanvas::Antialiasing::On
                                                    : QPainterCanvas::Antialiasing::Off);
    DrawWatermark(canvas, options.watermark, plan.view);
}

RenderOutcome RenderRaster(const Document &document, const DocumentRenderRequest &request)
{
    RenderOutcome outcome;
    const DeviceSize natural = document.info.actualSize;
    QSize size(natural.width, natural.height);
    // Size mode 5 keeps the natural size; every other mode goes through PictureRenderSize.
    if (request.options.size != 5) {
        RenderOptions options = request.options;
        if (options.size == 0 && request.windowSize) {
            // Mode 0 fits the picture to the window, as mode 3 does to the width and height.
            options.size = 3;
            options.width = request.windowSize->width;
            options.height = request.windowSize->height;
        }
        const DeviceSize sized = PictureRenderSize(natural, options);
        size = QSize(sized.width, sized.height);
    }
    // The size is checked before scaling, so a refused size ends with a message before any large
    // image is made.
    if (const std::optional<std::string> refused = CheckBitmapSize(size.width(), size.height())) {
        outcome.error = document.info.path.string() + ": " + *refused;
        return outcome;
    }
    // The result is converted to 24-bit RGB, so any alpha channel is dropped.
    QImage image = ZoomFilterScaled(document.original, size, request.filter).convertToFormat(QImage::Format_RGB888);
    // A null image after scaling or conversion is reported as too little memory for that many
    // pixels.
    if (image.isNull()) {
        outcome.error = document.info.path.string() + ": there is not enough memory for a picture of " +
                        std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels.";
        return outcome;
    }
    StampWatermark(image, request.options);
    // The plan maps the natural size onto the scaled image, so positions read in the picture's own
    // pixels.
    outcome.plan = PicturePlan(natural, image.size());
    outcome.image = std::move(image);
    return outcome;
}

RenderOutcome RenderMetafile(const Document &document, const DocumentRenderRequest &request)
{
    RenderOutcome outcome;
    RenderOptions options = request.options;
    if (options.size == 0 && request.windowSize) {
        options.size = 3;
        options.width = request.windowSize->width;
        options.height = request.windowSize->height;
    }
    // The metafile is played again from its file at each render; the document keeps only its size.
    OpenedPicture opened = OpenPicture(document.info.path, options);
    if (opened.error) {
        outcome.error = *opened.error;
        return outcome;
    }
    StampWatermark(opened.image, request.options);
    outcome.plan = PicturePlan(document.info.actualSize, opened.image.size());
    outcome.image = std::move(opened.image);
    return outcome;
}

RenderOutcome RenderDrawingDocument(const Document &document, const DocumentRenderRequest &request)
{
    RenderOutcome outcome;
    ImageRenderOptions options;
    options.request.isDxf = true;
    options.request.windowSize = request.windowSize;
    options.screenDpi = request.screenDpi;
    options.progress = request.progress;
    options.cancel = request.cancel;
    if (request.plan) {
        RenderPlan plan = *request.plan;
        // A region renders only that part of the fixed plan: moving the device offset back by the
        // region's corner and taking its size makes that corner pixel (0, 0); region (100, 50,
        // 200, 200) gives a 200 x 200 image starting at the full view's (100, 50), which origin
        // records.
        if (request.region) {
            plan.view.deviceOffsetX -= request.region->x();
            plan.view.deviceOffsetY -= request.region->y();
            plan.width = request.region->width();
            plan.height = request.region->height();
            outcome.origin = request.region->topLeft();
        }
        options.plan = plan;
    }
    RenderedImage rendered = RenderDrawing(*document.db, request.options, options);
    outcome.cancelled = rendered.cancelled;
    outcome.error = rendered.error;
    if (outcome.error)
        outcome.error = document.info.path.string() + ": " + *outcome.error;
    outcome.image = std::move(rendered.image);
    // The caller's full plan comes back rather than the region-adjusted copy, so a region result
    // stays in the full view's coordinates.
    if (request.plan) {
        outcome.plan = *request.plan;
    } else {
        outcome.plan = rendered.plan;
    }
    return outcome;
}

} // namespace

LoadOutcome LoadDocument(const LoadRequest &request)
{
    std::error_code error;
    // With an error_code this does not throw; a missing path, a folder and an unreadable entry all
    // end here.
    if (!fs::is_regular_file(request.path, error))
        return Failure(request.path.string() + ": The file doesn't exist.");
    // Only a .dxf extension, in any letter case, makes a drawing; every other file is a picture
    // whose content LoadPicture examines.
    if (AsciiLower(request.path.extension().string()) == ".dxf")
        return LoadDrawing(request);
    return LoadPicture(request);
}

RenderOutcome RenderDocument(const Document &document, const DocumentRenderRequest &request)
{
    switch (document.info.kind) {
    case DocumentKind::Drawing:
        return RenderDrawingDocument(document, request);
    case DocumentKind::Raster:
        return RenderRaster(document, request);
    case DocumentKind::Metafile:
        return RenderMetafile(document, request);
    }
    // Reached only for a kind outside the three handled; a default outcome comes back.
    return {};
}

} // namespace corvane
