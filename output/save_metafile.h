#pragma once

#include "codecs/image_format.h"
#include "render/render_driver.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace corvane {

enum class MetafileKind { Wmf, Emf };

// The metafile kind a file name's extension asks for (".wmf", ".emf", any case), if any.
std::optional<MetafileKind> MetafileKindOf(const std::filesystem::path &path);

// The outcome of saving a metafile: success or one error, and notes on what the file could not
// hold (text characters no code page of a plain metafile has).
struct MetafileSaveResult {
    std::optional<CodecError> error;
    std::vector<std::string> warnings;
    bool Ok() const { return !error.has_value(); }
    std::string Message() const { return error ? error->Message() : std::string(); }
};

// A result that failed with `cause`, naming the file.
MetafileSaveResult SaveFailure(const std::filesystem::path &path, std::string cause);
// Writes the bytes to a temporary file beside `path` and renames it into place.
MetafileSaveResult WriteWholeFile(std::string_view bytes, const std::filesystem::path &path);

// What a drawing's metafile is made from.
struct DrawingMetafileRequest {
    const RenderPlan &plan;     // the view transform and picture size of the render
    double rotationDegrees = 0; // counter-clockwise; the frame is the turned picture's box
    ImageResolution resolution; // the frame's physical size; 96 dpi unless the settings say
    int screenDpi = 96;         // line weights are sized for it, as on the raster picture
};

// Writes the drawing as a metafile of vectors: every entity through the metafile canvas in the
// pixels of the raster picture, without the background, and a paper-space drawing's viewports
// as vectors clipped to each viewport. The file is written to a temporary file beside the
// target and renamed into place, so it appears whole or not at all.
MetafileSaveResult SaveDrawingMetafile(const DrawingDatabase &db, const RenderOptions &renderOptions,
                                       const DrawingMetafileRequest &request, const std::filesystem::path &path,
                                       MetafileKind kind);

// Writes a raster picture as a metafile holding it as one embedded bitmap, framed at its size.
MetafileSaveResult SavePictureMetafile(const QImage &picture, const ImageResolution &resolution,
                                       const std::filesystem::path &path, MetafileKind kind);

} // namespace corvane
