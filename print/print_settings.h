#pragma once

#include <string>

namespace corvane {

// How a picture is laid out on the printed page and what is printed with it: the settings file's
// section "Print", which the command line may override. Lengths are in the measurement unit.
// Member names follow the INI keys.
struct PrintSettings {
    int imgSize = 1; // 1 default, 2 fit to page, 3 specified size
    int pagePos = 0; // 0..8, top-left to bottom-right by rows
    int unit = 1;    // 0 millimetres, 1 inches
    double marTop = 0.0;
    double marBottom = 0.0;
    double marLeft = 0.0;
    double marRight = 0.0;
    double imgWidth = 5.0;
    double imgHeight = 4.0;
    bool imgRatio = true; // keep the aspect ratio
    double gammaCorr = 1.0;
    bool fastPrint = false; // raster pictures are scaled without a smoothing filter
    bool insertCaption = false;
    std::string fontName = "Arial"; // caption font
    int fontSize = 8;               // caption size in points
    std::string caption;

    friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

// The measurement units of the margins and the specified size.
enum class PrintUnit { Millimetres = 0, Inches = 1 };

// The settings with their margins and specified size converted to `unit`, as the print dialog
// converts them when its units change: margins exactly; the width and height rounded to whole
// millimetres when going to millimetres, unrounded when going to inches. Settings already in
// `unit` come back unchanged.
PrintSettings WithPrintUnit(const PrintSettings &settings, PrintUnit unit);

} // namespace corvane
