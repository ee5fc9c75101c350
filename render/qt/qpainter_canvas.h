#pragma once

#include "render/canvas.h"
#include "render/qt/pixel_stroke.h"
#include "render/qt/recently_made.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

class QPaintDevice;

namespace corvane {

// The Canvas back end that paints with QPainter on any paint device: images for the viewer and
// the raster exports, and PDF, SVG and printer devices. It keeps one QPainter active on the
// device for its whole lifetime, so the device holds the finished picture once the canvas is
// destroyed.
//
// With antialiasing off the output looks like a GDI device context: aliased 1-pixel lines that
// leave out their end point, GDI's dash patterns and hatch brushes, and text without grey edges.
// With antialiasing on, lines, curves, text and scaled bitmaps are smoothed.
//
// The background mode is not applied: an opaque background in GDI paints the text cell in the
// background colour, and the Canvas has no background colour, so Opaque draws like Transparent.
class QPainterCanvas : public Canvas {
public:
    enum class Antialiasing { Off, On };

    explicit QPainterCanvas(QPaintDevice *device, Antialiasing antialiasing = Antialiasing::Off);
    ~QPainterCanvas() override;
    QPainterCanvas(const QPainterCanvas &) = delete;
    QPainterCanvas &operator=(const QPainterCanvas &) = delete;

    // Draws dash patterns and hatch brushes `scale` times their size on a 96-dpi picture, for a
    // print that must look like the picture scaled to paper; 0, the default, keeps dashes at
    // their pixel lengths and grows hatches by whole multiples of the device's resolution.
    void SetPatternScale(double scale);

    // Leaves out the drawing calls that cannot touch device rows [top, bottom) and draws the
    // others whole, as they would be drawn without the limit: those rows come out the same,
    // pixel for pixel, the others are left incomplete (FillBackground leaves them alone). Several
    // canvases can so share the rows of one picture between threads.
    void SetDrawnRows(int top, int bottom);

protected:
    void DoPenChanged(const Pen &pen) override;
    void DoBrushChanged(const Brush &brush) override;
    void DoFontChanged(const FontDesc &font) override;

    void DoLineTo(DevicePoint from, DevicePoint to) override;
    void DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points) override;
    void DoEllipse(const DeviceRect &box) override;
    void DoPolygon(std::span<const DevicePoint> points) override;
    void DoFillPath(const DevicePath &path) override;
    void DoFillBackground(Rgb colour) override;
    void DoTextOut(DevicePoint p, std::string_view utf8) override;
    DeviceSize DoTextExtent(std::string_view utf8) override;
    bool DoIsFontAvailable(std::string_view face) override;
    void DoStretchBitmap(const RgbImageView &image, const DeviceRect &target) override;
    void DoSetClipRect(const std::optional<DeviceRect> &clip) override;
    int DoDpi() const override;
    std::optional<RowSpan> DoDrawnRows() const override { return m_drawnRows; }

private:
    void ApplyPen(const Pen &pen);
    // Makes m_qpen and m_cosmeticPen for `pen`.
    void MakePen(const Pen &pen);
    void ApplyBrush(const Brush &brush);
    void ApplyFont(const FontDesc &font);

    bool Smooth() const { return m_antialiasing == Antialiasing::On; }
    bool Active() const { return m_painter.isActive(); }
    // How far a stroke moves right and down so that a pen of odd width is centred on the pixels
    // of its device points when painting is smoothed; 0 when it is not.
    double StrokeOffset() const;
    QFontMetricsF Metrics(const QFont &font) const;
    // `text` as glyphs of the current face placed by their advances, one for each character, as
    // GDI's TextOut draws simple scripts; when the device rasterises, the face itself holds
    // every character and they are Latin or common to all scripts. Nothing otherwise: Qt shapes
    // such a text, with its fallback faces and ligatures.
    struct PlainText {
        QList<quint32> glyphs;
        QList<QPointF> advances;
        double advance = 0; // the width of the whole text
    };
    std::optional<PlainText> PlainGlyphs(const QString &text);
    // Draws `text` as QPainter::drawText would draw its glyphs at `origin`; false, drawing
    // nothing, when the glyphs are too large for that.
    // The glyph run is made here, not for texts only measured or left out.
    bool DrawPlainGlyphs(QPointF origin, const PlainText &text);
    // Draws the lines collected for a vector device as one polyline.
    void FlushPolyline();
    // The device rows this canvas draws: a band's own, or all.
    RowSpan DeviceRows() const;
    // Fills `path` with the brush a strip of columns at a time (see FillsInStrips).
    void FillInStrips(const QPainterPath &path);
    // Whether the outline of an ellipse in `ellipse` (device pixels) sets no pixel of the device.
    bool OutlineMissesDevice(const QRectF &ellipse) const;

    QPaintDevice *m_device;
    Antialiasing m_antialiasing;
    QPainter m_painter;

    // The current canvas state in Qt terms; every draw call applies what it uses.
    Pen m_appliedPen;     // what m_qpen was made from
    Brush m_appliedBrush; // what m_qbrush was made from
    QPen m_qpen{Qt::NoPen};
    QPen m_curvePen{Qt::NoPen}; // m_qpen as curves are stroked with it
    bool m_cosmeticPen = true; // 1 pixel wide, drawn with the end-point rule of DoLineTo
    // What PixelStroke needs of m_qpen and m_curvePen, when their lines and curves are set
    // straight into m_pixels (aliased, 1 pixel wide, no dash offset) while nothing clips and
    // nothing transforms.
    struct DirectPen {
        QRgb colour = 0;
        DashSteps dashes;
        bool squareCurveCaps = false;
    };
    std::optional<DirectPen> m_directPen;
    // The pen lines and curves are set straight into the pixels with now (PixelStroke), if
    // they are.
    const DirectPen *DirectPixels() const;
    // A stroke of `pen` into m_pixels.
    PixelStroke DirectStroke(const DirectPen &pen) const;
    // The Qt pens and brushes made lately.
    struct MadePen {
        QPen qpen;
        QPen curvePen;
        bool cosmetic = false;
        std::optional<DirectPen> direct;
    };
    RecentlyMade<Pen, MadePen, 32> m_madePens;
    RecentlyMade<Brush, QBrush, 32> m_madeBrushes;
    // The pen text is drawn with, and the colour it has.
    QPen m_textPen;
    std::optional<Rgb> m_textPenColour;
    QBrush m_qbrush;
    QFont m_qfont;
    std::optional<QRawFont> m_rawFont; // m_qfont's own face, found when a plain text needs it
    double m_textScaleX = 1.0; // horizontal stretch that gives the requested average width
    double m_patternScale = 0;
    // The rows that must come out whole, when a band of the picture is drawn; calls wholly
    // outside them are left out.
    std::optional<RowSpan> m_drawnRows;
    // Whether a call whose device points are `points` and `more`, painting at most `reach` pixels
    // beyond the rows they span, leaves the drawn rows untouched; never when every row is drawn.
    bool MissesDrawnRows(std::span<const DevicePoint> points, int reach, std::span<const DevicePoint> more = {}) const;
    // How far beyond its points the current pen paints.
    int StrokeReach() const;

    std::optional<QStringList> m_families; // the installed families, read on first use
    std::unordered_map<std::string, bool> m_faceAvailable; // the answers of DoIsFontAvailable

    // On devices that keep vectors (PDF, SVG, printers) lines that follow one another with one
    // pen become one polyline, which keeps the file small; pixel rules do not apply there.
    bool m_vectorDevice = false;
    // The pixels of a 32-bit picture, which 1-pixel lines and curves are set into directly, and
    // its size (kept here: every direct line needs it); null for other devices and formats.
    QRgb *m_pixels = nullptr;
    qsizetype m_pixelsPerLine = 0;
    int m_pixelsWidth = 0;
    int m_pixelsHeight = 0;
    QPolygonF m_polyline;
};

} // namespace corvane
