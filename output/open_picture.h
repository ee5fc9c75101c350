#pragma once

#include "codecs/image_format.h"
#include "render/metafile_player.h"
#include "render/render_options.h"

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

// A picture that is not a drawing, opened and sized for showing or saving.
struct OpenedPicture {
    QImage image; // 24-bit; null when the file could not be opened
    ImageResolution resolution;
    std::optional<std::string> error; // one sentence, with the file's name
    std::optional<PlayReport> metafile; // what playing a metafile met
};

// The pixel size the size options give a picture of its own size `natural` (a raster image's
// pixels, a metafile's frame): the window from (0, 0) to its size scaled by the size mode.
DeviceSize PictureRenderSize(DeviceSize natural, const RenderOptions &options);

// Opens a metafile (".emf", ".wmf") or a raster image the codecs read, at the size the options
// ask: a metafile is drawn as vectors at that size onto the background colour; a raster image
// is resampled to it, except in size mode 5 (actual size), which keeps its pixels.
OpenedPicture OpenPicture(const std::filesystem::path &path, const RenderOptions &options);

} // namespace corvane
