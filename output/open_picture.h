#pragma once

#include "codecs/image_format.h"

#include <QImage>

#include <filesystem>
#include <string>

namespace corvane {

// A raster file opened as the picture to show and convert.
struct RasterPicture {
    QImage image;
    ImageResolution resolution; // as the file records it (96 dpi when it records none)
    int pageCount = 1;          // pages in the file; 1 for formats without pages
    int pageIndex = 0;          // the page read, zero-based
    std::string format;         // the name of the codec that read it, such as "TIFF"
};

// "/adjustdpi": whether a picture whose horizontal and vertical resolutions differ (a fax at
// 204 x 98 dpi) is stretched along the coarser axis so that both become the finer one and the
// picture keeps its proportions on screen and in files that hold one resolution.
enum class DpiAdjustment { Keep, EqualiseAxes };

// Opens page `pageIndex` of a raster file. The format is the one the extension names when the
// file's first bytes agree, otherwise the one the content shows. A file that has no pages (or
// one) is read at page 0 whatever index is asked, and reports pageCount 1 and pageIndex 0; a
// multi-page file refuses an index beyond its last page. On failure `picture` is unchanged and
// the error names the file.
CodecResult OpenRasterPicture(const std::filesystem::path &path, int pageIndex, RasterPicture &picture,
                              DpiAdjustment adjustment = DpiAdjustment::Keep);

// The number of pages of a raster file: its page count for formats with pages, 1 for the others
// and for files that cannot be read.
int CountRasterPages(const std::filesystem::path &path);

} // namespace corvane
