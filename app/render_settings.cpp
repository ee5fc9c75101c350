/*
 * Builds the render options from the settings, copying the "Options" section, the zoom filter of
 * the "Main" section and the watermark fields across unchanged. The only values transformed are
 * the two colours, the background and the watermark colour, which ResolveWindowsColour works out
 * against the given system colours.
 */
#include "app/render_settings.h"

namespace corvane {

RenderOptions RenderOptionsFromSettings(const Settings &settings, const SystemColours &systemColours)
{
    const OptionsSettings &o = settings.options;
    RenderOptions r;
    r.colorMode = o.colorMode;
    r.size = o.size;
    r.width = o.width;
    r.height = o.height;
    r.extents = o.extents;
    r.fontName = o.fontName;
    r.splineSegment = o.splineSegment;
    r.lineWeight = o.lineWeight;
    r.lineWeightSelect = o.lineWeightSelect;
    r.lineWeightZoom = o.lineWeightZoom;
    r.lineWeightScaleFactor = o.lineWeightScaleFactor;
    r.antialias = o.antialias;
    // The stored colour can refer to a system colour, so it is resolved against systemColours here
    // rather than copied.
    r.background = ResolveWindowsColour(settings.main.bgColor, systemColours);
    r.zoomFilter = settings.main.zoomFilter;

    r.onLine = o.onLine;
    r.onCircle = o.onCircle;
    r.onArc = o.onArc;
    r.onText = o.onText;
    r.onLwpolyline = o.onLwpolyline;
    r.onPolyline = o.onPolyline;
    r.onHatch = o.onHatch;
    r.on3Dface = o.on3Dface;
    r.onSolid = o.onSolid;
    r.onTrace = o.onTrace;
    r.onMtext = o.onMtext;
    r.onEllipse = o.onEllipse;
    r.onDimension = o.onDimension;
    r.onDimensionBlock = o.onDimensionBlock;
    r.onSpline = o.onSpline;
    r.onPoint = o.onPoint;
    r.onLeader = o.onLeader;
    r.onViewport = o.onViewport;

    const WatermarkSettings &w = settings.watermark;
    r.watermark.enable = w.enable;
    r.watermark.placement = w.placement;
    r.watermark.colour = ResolveWindowsColour(w.color, systemColours);
    r.watermark.fontName = w.fontName;
    r.watermark.fontSize = w.fontSize;
    r.watermark.fontStyle = w.fontStyle;
    r.watermark.text = w.text;
    r.watermark.angle = w.angle;
    return r;
}

} // namespace corvane
