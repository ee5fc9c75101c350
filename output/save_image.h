#pragma once

#include "codecs/image_format.h"
#include "codecs/write_parameters.h"

#include <filesystem>

class QImage;

namespace corvane {

// The text written into the formats that carry a description: the product name and its web
// address.
inline constexpr std::string_view kDescriptionText = "Corvane - https://corvane.org";

// Fills in what the file about to be written carries beside its pixels: the description text
// for TIFF (".tif", ".tiff", ".fax", ".g3n", ".g3f"), TGA (".tga", ".targa", ".vda", ".icb",
// ".vst", ".pix"), GIF and the portable any-maps (".pxm", ".ppm", ".pgm", ".pbm"); other
// extensions are left as they are.
void PrepareFormatParameters(WriteParameters &parameters, const std::filesystem::path &path);

// Whether SaveImageFile makes a new file or adds a page to an existing one.
enum class SaveMode { NewFile, AppendPage };

// Writes a picture in the format its file name's extension names, with the parameters of that
// format and the resolution `parameters.resolution` gives, or else the picture's own.
// PrepareFormatParameters is applied to a copy of `parameters` first. With AppendPage, a
// format that holds pages (TIFF) gets the picture as a new last page of an existing file; a
// missing file is made. Every file appears complete or not at all.
CodecResult SaveImageFile(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                          const WriteParameters &parameters = {}, SaveMode mode = SaveMode::NewFile);

} // namespace corvane
