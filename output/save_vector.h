#pragma once

#include "codecs/image_format.h"
#include "output/save_metafile.h"
#include "render/render_driver.h"

#include <filesystem>
#include <optional>

class QImage;

namespace corvane {

enum class VectorKind { Pdf, Svg };

// The vector format a file name's extension asks for (".pdf", ".svg", any case), if any.
std::optional<VectorKind> VectorKindOf(const std::filesystem::path &path);

// Writes the drawing as a PDF page or an SVG picture that keep it as vectors: every entity drawn
// through the QPainter canvas in the pixels of the raster picture, on a page the size of that
// picture at its resolution (2000 x 1333 pixels at 96 dpi is a page of 20.83 x 13.89 inches),
// texts as real text in embedded fonts, a paper-space drawing's viewports as vectors clipped to
// each viewport, turned by the request's rotation. The background is a filled rectangle unless it
// is white. The file appears whole or not at all.
MetafileSaveResult SaveDrawingVector(const DrawingDatabase &db, const RenderOptions &renderOptions,
                                     const DrawingMetafileRequest &request, const std::filesystem::path &path,
                                     VectorKind kind);

// Writes a raster picture as an SVG holding it as one embedded PNG image, at its size and
// resolution. (A raster picture's PDF is the raster page of the PDF codec.)
MetafileSaveResult SavePictureSvg(const QImage &picture, const ImageResolution &resolution,
                                  const std::filesystem::path &path);

} // namespace corvane
