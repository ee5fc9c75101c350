#pragma once

#include "codecs/image_format.h"

#include <filesystem>

class QImage;

namespace corvane {

// Writes a picture in the format its file name's extension names, with the resolution recorded
// where the format has room for it.
CodecResult SaveImageFile(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                          const WriteOptions &options = {});

} // namespace corvane
