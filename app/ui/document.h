#pragma once

#include "app/ui/zoom_filter.h"
#include "codecs/image_format.h"
#include "dxf/dxf_reader.h"
#include "output/open_picture.h"
#include "render/render_driver.h"
#include "render/render_options.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class DrawingDatabase;

enum class DocumentKind { Drawing, Raster, Metafile };

// What the window knows of an open file without touching its contents, which belong to the
// worker thread.
struct DocumentInfo {
    std::filesystem::path path;
    DocumentKind kind = DocumentKind::Drawing;
    // What "Use actual size" shows: the header extents' maximum corner of a drawing, the pixel
    // size of an image, the frame of a metafile.
    DeviceSize actualSize;
    ImageResolution resolution; // of an image as the file records it; 96 dpi for the others
    int pageCount = 1;
    int pageIndex = 0;
    int tileMode = 1; // of a drawing: 0 shows paper space through viewports
    // Width over height of what is shown: the view window of a drawing (margins included), the
    // pixels of an image. The options dialog links width and height by it.
    float aspectRatio = 1;

    bool IsDrawing() const { return kind == DocumentKind::Drawing; }
};

// A file opened for showing: a drawing's database, or an image as read, kept so that every
// render starts from the file's own pixels. Owned and used by one thread at a time.
struct Document {
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    DocumentInfo info;
    std::unique_ptr<DrawingDatabase> db; // a drawing
    QImage original;                     // an image, at its own size
};

// How an open ended.
enum class LoadStatus {
    Loaded,
    Partial,   // a drawing read up to an error: what was read is shown, and the user is told why
    Failed,    // nothing usable: the message says which file and why
    Cancelled,
};

struct LoadOutcome {
    LoadStatus status = LoadStatus::Failed;
    std::string message; // one sentence naming the file, for Partial and Failed
    std::vector<std::string> unsupportedNames; // entity kinds the reader does not draw
    std::vector<std::string> warnings;
    // Set for Loaded and Partial; a cancelled drawing hands back what it read, so that the caller
    // chooses when and on which thread to free it.
    std::unique_ptr<Document> document;
};

// Load progress: the phase ("File Reading ..." and "Data Parsing ..." for a drawing) and the
// percentage done.
using LoadProgress = std::function<void(LoadPhase phase, int percent)>;

struct LoadRequest {
    std::filesystem::path path;
    std::string fontName = "Arial"; // texts are measured in it for the drawing's extents
    int extents = 0;                // the "Extents" setting, for the drawing's proportions
    DpiAdjustment dpiAdjustment = DpiAdjustment::Keep;
    const std::atomic<bool> *cancel = nullptr;
    LoadProgress progress;
};

// Reads a drawing, an image or a metafile, by the extension as the open command does: ".dxf"
// is a drawing, anything else goes to the image readers (which tell metafiles by content).
LoadOutcome LoadDocument(const LoadRequest &request);

// One render of a document.
struct DocumentRenderRequest {
    RenderOptions options;
    std::optional<DeviceSize> windowSize; // the view's client size, for size mode 0
    int screenDpi = 96;
    ZoomFilter filter = ZoomFilter::None; // resizes images
    // A drawing at a view transform of the caller's instead of the options' plan: `plan` gives
    // the whole picture's transform and size, and `region`, when set, the part of it to render.
    std::optional<RenderPlan> plan;
    std::optional<QRect> region;
    const std::atomic<bool> *cancel = nullptr;
    std::function<void(int percent)> progress;
};

struct RenderOutcome {
    QImage image;     // 24-bit; null when refused or cancelled
    RenderPlan plan;  // the whole picture's transform and size, without device offsets
    QPoint origin;    // where the image sits in the whole picture (a region's corner)
    std::optional<std::string> error;
    bool cancelled = false;
};

RenderOutcome RenderDocument(const Document &document, const DocumentRenderRequest &request);

} // namespace corvane
