#pragma once

#include "render/canvas.h"

#include <string>
#include <vector>

namespace corvane {

// What both metafile writers are told about the picture they record.
struct MetafileOptions {
    int width = 0;  // the picture in pixels: the metafile's frame
    int height = 0;
    // The picture's resolution, which turns pixels into the physical frame; a drawing has none
    // of its own and is saved at the settings' resolution, 96 dots per inch by default.
    double dpiX = 96;
    double dpiY = 96;
    std::string description; // the name of the file, stored beside the program's name
    // Measures text and answers which faces are installed. A metafile records text, not glyphs,
    // but the drawers wrap lines and the writers place characters by their widths, and those
    // come from the fonts of the device that will show the picture. The caller passes a canvas
    // of that kind (a raster one of the same resolution); without one every character is taken
    // as half the font's height wide and only "Arial" counts as installed.
    Canvas *measure = nullptr;
};

// What the enhanced and the plain metafile canvases share: the picture's options, text metrics
// through the measuring canvas, and the widths of single characters for placing them.
//
// Metafiles keep the background mode transparent throughout, as the raster canvas paints
// text: an opaque mode would paint text cells and the gaps of hatch brushes in a background
// colour the Canvas does not have.
class MetafileCanvas : public Canvas {
public:
    const MetafileOptions &Options() const { return m_options; }

protected:
    explicit MetafileCanvas(MetafileOptions options);

    void DoFontChanged(const FontDesc &font) override;
    DeviceSize DoTextExtent(std::string_view utf8) override;
    bool DoIsFontAvailable(std::string_view face) override;
    int DoDpi() const override;

    // The advance of each UTF-16 unit of the text in the current font, in whole pixels that add
    // up to the text's width; the second unit of a surrogate pair advances 0.
    std::vector<int> Advances(std::u16string_view utf16);

private:
    MetafileOptions m_options;
};

// The bounding box of points, right and bottom included.
DeviceRect PointBounds(std::span<const DevicePoint> points);

} // namespace corvane
