#pragma once

#include "common/rgb.h"

#include <string>

namespace corvane {

// A watermark text stamped onto every picture, with its colour already resolved.
struct WatermarkOptions {
    bool enable = false;
    int placement = 0; // 0..8, top-left to bottom-right by rows
    Rgb colour{192, 192, 192};
    std::string fontName = "Arial";
    int fontSize = 8; // character height in pixels
    // Bold, italic, underline and strike-out, in this order: '1' when on, anything else off.
    std::string fontStyle = "0000";
    std::string text = "Test";
    double angle = 0.0; // degrees, counter-clockwise
};

// Everything a render is told from outside the drawing: size, view window, colours, pens, which
// kinds are drawn. The program fills it from its settings; the renderer knows nothing else of
// them. Member names follow the settings they come from.
struct RenderOptions {
    int colorMode = 1; // 0 black and white, 1 colour
    int size = 0;      // 0 window (or width and height), 1 by width, 2 by height, 3 fit, 4 stretch, 5 actual
    int width = 800;
    int height = 600;
    int extents = 0; // 0 file header, 1 entities, 2 their union, 3 their intersection
    std::string fontName = "Arial";
    int splineSegment = 4;    // segments per spline span
    int lineWeight = 1;       // user pen width in pixels
    int lineWeightSelect = 1; // 1 the user value, 0 the weights of the file
    bool lineWeightZoom = false;
    double lineWeightScaleFactor = 1.0;
    bool antialias = false;
    Rgb background{255, 255, 255};
    // The kernel raster pictures are resized with to the size asked for ("Zoom filter").
    std::string zoomFilter = "None";

    // Which kinds are drawn.
    bool onLine = true;
    bool onCircle = true;
    bool onArc = true;
    bool onText = true;
    bool onLwpolyline = true;
    bool onPolyline = true;
    bool onHatch = true;
    bool on3Dface = true;
    bool onSolid = true;
    bool onTrace = true;
    bool onMtext = true;
    bool onEllipse = true;
    bool onDimension = false;
    bool onDimensionBlock = true; // blocks whose names begin "*D"
    bool onSpline = true;
    bool onPoint = true;
    bool onLeader = true;
    bool onViewport = true;

    WatermarkOptions watermark;
};

} // namespace corvane
